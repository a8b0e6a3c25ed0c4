#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "app/bridge/bridge.h"
#include "app/config.h"
#include "app/delayed_tasks.h"
#include "app/logging.h"
#include "app/service.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "platform/single_instance.h"

namespace cuvelo::app {

inline constexpr const char* kInstanceId = "io.moravin.cuvelo";

// The open plan as the lifecycle needs it: whether quitting would lose work, the save that quit
// offers, and opening a file handed over by the system or a second start. The plan documents
// provide it; until they exist the application runs without a plan.
class DocumentSession {
 public:
  virtual ~DocumentSession() = default;
  // A plan is open and has changes that are not on disk.
  virtual bool hasUnsavedChanges() = 0;
  // Saves the open plan the way the "save" command does (asking for a path when it has none;
  // a cancelled dialog saves nothing and is no error).
  virtual Result<> quickSave() = 0;
  virtual Result<> openFileFromOS(const std::string& path) = 0;
};

// The operations that Stay Awake blocks while a show runs.
enum class StayAwakeGuard { Quit, CreatePlan, OpenFile, LoadPlan, ClosePlan };

struct StayAwakeRefusal {
  const char* title;
  const char* message;
  const char* error;  // empty: the operation answers "not done" instead of an error
};
const StayAwakeRefusal& stayAwakeRefusal(StayAwakeGuard guard);

struct AppDeps {
  bridge::Bridge& bridge;
  platform::Folders& folders;
  platform::Dialogs& dialogs;
  platform::Shell& shell;
  std::ostream& out;  // diagnostics ("standard output")
};

// The application object: session state, lifecycle hooks, and the operations of the shell.
class Documents;

class App {
 public:
  explicit App(AppDeps deps);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void setDocuments(DocumentSession* documents);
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
  Documents& documents() { return *plan_documents_; }

 private:
  void registerOperations();
  void stopServices();
  bool quitWithUnsavedChanges();
  void log(const std::string& category, const std::string& message);
  void say(const std::string& line);
  void openFromEvent(const bridge::EventBus::Value& value);

  AppDeps deps_;

  ConfigStore config_;
  Logging logging_;
  std::unique_ptr<Documents> plan_documents_;
  DocumentSession* documents_ = nullptr;
  std::vector<std::shared_ptr<Service>> services_;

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
