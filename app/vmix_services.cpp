#include "app/vmix_services.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "vmix/vmix_address.h"

namespace cuvelo::app {

vmix::ActsFeedOptions actsFeedOptions() {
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

ActsFeedService::ActsFeedService(bridge::EventBus& events, Logging& logging)
    : feed_(
          [this, &events](const vmix::ActsMap& values) {
            bridge::json payload = bridge::json::object();
            for (const auto& [key, value] : values) payload[key] = value;
            events.emit("vmix-acts", std::move(payload));
            if (after_emit_) after_emit_();
          },
          [&logging](const std::string& category, const std::string& message) {
            logging.log(category, message);
          },
          actsFeedOptions(),
          // The page shows the main instance as disconnected as soon as this says lost,
          // instead of after three failed refreshes (up to 15 minutes at the default period).
          [&events](const std::string& host, bool linked) {
            events.emit("vmix-acts-link", bridge::json{{"host", host}, {"connected", linked}});
          }) {}

void ActsFeedService::followSettings(const ConfigStore& config) {
  std::lock_guard lock(follow_mutex_);
  const auto settings = config.load();
  if (!settings) return;  // an unreadable file changes nothing; the page may still start it
  const VmixConfig& main = settings->vmix_main;
  if (!main.enabled || main.use_mock_file) {
    feed_.stop();
    return;
  }
  (void)feed_.start(vmix::effectiveHost(main.ip));  // never empty, so never "no host"
}

PlaybackMonitorService::PlaybackMonitorService(ConfigStore& config, Logging& logging,
                                               const vmix::ActsFeed& feed)
    : monitor_(
          [&config]() -> std::optional<std::string> {
            const auto settings = config.load();
            if (!settings || !settings->vmix_main.enabled) return std::nullopt;
            return vmix::baseUrl(settings->vmix_main.ip, settings->vmix_main.port) + "/api";
          },
          // Logging writes only while the playback log is open.
          [&logging](const std::string& name) { logging.logPlayback(name); },
          vmix::PlaybackMonitor::kPeriod,
          [&config, &feed]() -> std::optional<std::string> {
            const auto settings = config.load();
            if (!settings || !settings->vmix_main.enabled) return std::nullopt;
            return feed.programName(settings->vmix_main.ip);
          }) {}

}  // namespace cuvelo::app
