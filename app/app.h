#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "app/config.h"
#include "app/delayed_tasks.h"
#include "app/logging.h"
#include "app/service.h"
#include "app/stay_awake.h"
#include "app/vmix_link.h"
#include "bridge/bridge.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "remote/mixer.h"

namespace cuvelo::vmix {
class ActsFeed;
}  // namespace cuvelo::vmix

namespace cuvelo::app {

inline constexpr const char* kInstanceId = "io.moravin.cuvelo";

struct AppDeps {
  bridge::Bridge& bridge;
  platform::Folders& folders;
  platform::Dialogs& dialogs;
  platform::Shell& shell;
  std::ostream& out;  // diagnostics ("standard output")
  // Where the backend reads the time (plan dates, cue IDs); tests hand in a fake.
  platform::Clock& clock = platform::systemClock();
};

// The application object and the one composition root of the backend: it builds the settings,
// the logs, the plan documents, the vMix sender and the long-lived services in start-up order,
// owns them, registers every area's operations once they all exist, and stops the services in
// reverse order at shutdown.
class Documents;
class ActsFeedService;
class PlaybackMonitorService;
class ThumbServerService;
class WebControllerService;

class App {
 public:
  explicit App(AppDeps deps);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void setStartupFile(const std::string& path);

  // Lifecycle hooks, called by the host.
  void onStartup();
  void onDomReady();
  // True prevents the window from closing.
  bool onBeforeClose();
  void onShutdown();
  void onSecondStart(const platform::SecondStart& start);
  void onFileOpenRequest(const std::string& path);

  void setStayAwakeActive(bool active);
  bool stayAwakeActive() const { return stay_awake_.load(); }

  // When Stay Awake is on: shows the guard's warning and answers true (the caller refuses).
  bool blockedByStayAwake(StayAwakeGuard guard);

  bool started() const { return started_.load(); }

  // The settings file and the logs, for the subsystems that read settings or write log lines.
  ConfigStore& config() { return config_; }
  Logging& logging() { return logging_; }
  // The activity feed, for tests and hosts that ask whether it runs.
  const vmix::ActsFeed& actsFeed() const;
  // The open plan, the recent files and the plan operations.
  Documents& documents() { return *documents_; }
  // The one vMix sender, for every subsystem that fires vMix functions.
  VmixLink& vmixLink() { return vmix_link_; }
  // The mixer view of the main vMix that the web controller's mixer routes and MixerMeters share,
  // so that all their pollers share one cache.
  remote::Mixer& mixer() { return mixer_; }

 private:
  void registerOperations();
  void stopServices();
  void stopInOrder();
  bool quitWithUnsavedChanges();
  void log(const std::string& category, const std::string& message);
  void say(const std::string& line);
  void openFromEvent(const bridge::EventBus::Value& value);

  AppDeps deps_;

  // In start-up order; destroyed in reverse.
  ConfigStore config_;
  Logging logging_;
  VmixLink vmix_link_;
  VmixSettings vmix_settings_;  // what the vMix operations read and log through
  VmixLog vmix_log_;
  remote::Mixer mixer_;  // reads the settings afresh per vMix read, sends through vmix_link_
  std::unique_ptr<Documents> documents_;
  // Shared with the callbacks Logging keeps, which may still run during a late bridge call.
  std::shared_ptr<ActsFeedService> acts_;
  std::shared_ptr<PlaybackMonitorService> playback_;
  std::shared_ptr<ThumbServerService> thumbs_;
  std::shared_ptr<WebControllerService> webctrl_;
  std::vector<std::shared_ptr<Service>> services_;  // start-up order; stopped in reverse

  std::atomic<bool> started_{false};
  std::atomic<bool> shut_down_{false};
  std::atomic<bool> stay_awake_{false};
  std::once_flag open_file_listener_once_;

  std::mutex startup_file_mutex_;
  std::string startup_file_;

  DelayedTasks tasks_;
};

// Every operation the UI can call, by name.
const std::vector<std::string>& operationNames();

}  // namespace cuvelo::app
