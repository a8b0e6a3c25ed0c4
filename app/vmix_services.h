#pragma once

// The vMix link's long-lived parts as App builds them: the activity feed and the playback
// monitor, wired to the event bus, the settings and the logs.

#include <functional>
#include <mutex>
#include <optional>

#include "app/config.h"
#include "app/logging.h"
#include "app/service.h"
#include "bridge/event_bus.h"
#include "vmix/acts_feed.h"
#include "vmix/playback_monitor.h"

namespace cuvelo::app {

// vMix's TCP interface is on port 8099, always. End-to-end runs (CUVELO_E2E=1) start vmix-sim on
// a free port, possibly beside other runs on the same machine, and name it in
// CUVELO_VMIX_TCP_PORT; nothing else moves the feed off 8099.
vmix::ActsFeedOptions actsFeedOptions();

class ActsFeedService final : public Service {
 public:
  ActsFeedService(bridge::EventBus& events, Logging& logging);
  void stop() override { feed_.stop(); }
  vmix::ActsFeed& feed() { return feed_; }
  // Runs the feed as the saved settings say, whatever page is open: for the main instance's
  // host while that instance is on and not served from a file, else not at all. The same host
  // keeps its subscription and map; another one restarts it. Called at start-up and after every
  // save; saves are followed on threads of their own, so each call reads the file afresh and
  // calls apply one at a time, and the last one to run follows the last save.
  void followSettings(const ConfigStore& config);
  // Called after every event of the feed; set once, before the feed starts.
  void setAfterEmit(std::function<void()> after_emit) { after_emit_ = std::move(after_emit); }

 private:
  std::function<void()> after_emit_;
  std::mutex follow_mutex_;
  vmix::ActsFeed feed_;  // last: its threads use after_emit_
};

// Runs while the playback log is open: Logging starts and stops it (App wires the two). It
// follows the program from `feed` while the feed runs for the main instance.
class PlaybackMonitorService final : public Service {
 public:
  PlaybackMonitorService(ConfigStore& config, Logging& logging, const vmix::ActsFeed& feed);
  void stop() override { monitor_.stop(); }
  vmix::PlaybackMonitor& monitor() { return monitor_; }

 private:
  vmix::PlaybackMonitor monitor_;
};

}  // namespace cuvelo::app
