#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/service.h"
#include "vmix/acts_feed.h"
#include "vmix/playback_monitor.h"
#include "vmix/vmix_address.h"

namespace cuvelo::app {
namespace {

// vMix's TCP interface is on port 8099, always. End-to-end runs (CUVELO_E2E=1) start vmix-sim on
// a free port, possibly beside other runs on the same machine, and name it in
// CUVELO_VMIX_TCP_PORT; nothing else moves the feed off 8099.
vmix::ActsFeedOptions feedOptions() {
  vmix::ActsFeedOptions options;
  const char* e2e = std::getenv("CUVELO_E2E");
  const char* port = std::getenv("CUVELO_VMIX_TCP_PORT");
  if (e2e == nullptr || std::string_view(e2e) != "1" || port == nullptr) return options;
  const std::string_view text(port);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && value > 0 && value < 65536) {
    options.port = value;
  }
  return options;
}

class ActsFeedService final : public Service {
 public:
  ActsFeedService(bridge::EventBus& events, Logging& logging)
      : feed_(
            [&events](const vmix::ActsMap& values) {
              bridge::json payload = bridge::json::object();
              for (const auto& [key, value] : values) payload[key] = value;
              events.emit("vmix-acts", std::move(payload));
            },
            [&logging](const std::string& category, const std::string& message) {
              logging.log(category, message);
            },
            feedOptions(),
            // The page shows the main instance as disconnected as soon as this says lost,
            // instead of after three failed refreshes (up to 15 minutes at the default period).
            [&events](const std::string& host, bool linked) {
              events.emit("vmix-acts-link", bridge::json{{"host", host}, {"connected", linked}});
            }) {}

  void stop() override { feed_.stop(); }
  vmix::ActsFeed& feed() { return feed_; }

 private:
  vmix::ActsFeed feed_;
};

class PlaybackMonitorService final : public Service {
 public:
  PlaybackMonitorService(ConfigStore& config, Logging& logging)
      : monitor_(
            [&config]() -> std::optional<std::string> {
              const auto settings = config.load();
              if (!settings || !settings->vmix_main.enabled) return std::nullopt;
              return vmix::baseUrl(settings->vmix_main.ip, settings->vmix_main.port) + "/api";
            },
            // Logging writes only while the playback log is open.
            [&logging](const std::string& name) { logging.logPlayback(name); }) {}

  void stop() override { monitor_.stop(); }
  vmix::PlaybackMonitor& monitor() { return monitor_; }

 private:
  vmix::PlaybackMonitor monitor_;
};

}  // namespace

void registerVmixActsOperations(OperationContext& context) {
  auto acts = std::make_shared<ActsFeedService>(context.bridge.events(), context.logging);
  auto playback = std::make_shared<PlaybackMonitorService>(context.config, context.logging);
  context.services.push_back(acts);
  context.services.push_back(playback);

  // StartVmixActs(host) -> nothing. Subscribes to the vMix at host:8099 and sends its activity as
  // "vmix-acts"; the same host again keeps the subscription and its map. Error: "no host".
  context.bridge.add("StartVmixActs",
                     [acts](const std::string& host) { return acts->feed().start(host); });

  // StopVmixActs() -> nothing. Ends the subscription; the map keeps its values.
  context.bridge.add("StopVmixActs", [acts]() { acts->feed().stop(); });

  // Event "vmix-acts-link" {host, connected}: the feed started (true) or stopped (false) hearing
  // vMix at host: false as soon as its subscription closes or stays silent for 3 s. Not sent for
  // StopVmixActs or a restart for another host.

  // RefreshVmixActs() -> nothing. Reads tally and levels afresh in the background.
  context.bridge.add("RefreshVmixActs", [acts]() { acts->feed().refresh(); });

  // The playback monitor runs while the playback log is open. Logging keeps the service alive
  // for as long as it may call it.
  context.logging.setPlaybackMonitor([playback] { playback->monitor().start(); },
                                     [playback] { playback->monitor().stop(); },
                                     [playback] { return playback->monitor().running(); });
}

}  // namespace cuvelo::app
