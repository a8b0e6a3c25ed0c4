/*
 * Keeps the embedded thumbnail server and the stored thumbnail host in step with the saved
 * settings. followSettings loads the config, starts or stops the server and then has
 * applyThumbHost write the host through an update of its own. Retrieval keeps no settings from
 * here: it gets callbacks that load the config and ask the server whether it runs.
 */
#include "app/thumb_services.h"

#include <cstdlib>
#include <string_view>

#include "core/text.h"
#include "thumbs/operations.h"

namespace cuvelo::app {

std::string embeddedListenAddress() {
  // A variable that is set but empty counts as unset, so no empty address comes from here.
  if (const char* address = std::getenv("CUVELO_THUMBNAIL_LISTEN"); address && *address) {
    return address;
  }
  const char* e2e = std::getenv("CUVELO_E2E");
  if (e2e != nullptr && std::string_view(e2e) == "1") return "127.0.0.1";
  return "0.0.0.0";
}

thumbs::RetrievalSettings retrievalSettings(const Config& config) {
  return {config.snapshot_proxy_enabled, config.vmix_main.ip, config.snapshot_proxy_port};
}

// The callbacks hold references to config, logging and this object, so config and logging must
// outlive the service. server_ is declared before retrieval_, so it is built before the callback
// that asks it and destroyed after it.
ThumbServerService::ThumbServerService(ConfigStore& config, Logging& logging,
                                       const platform::Folders& folders,
                                       platform::ProcessRunner& runner,
                                       const platform::NetworkInterfaces& interfaces)
    : config_(config),
      folders_(folders),
      interfaces_(interfaces),
      server_(runner, [&logging](const std::string& category,
                                 const std::string& message) { logging.log(category, message); }),
      retrieval_(
          [&config]() -> Result<thumbs::RetrievalSettings> {
            auto loaded = config.load();
            if (!loaded) return std::unexpected(loaded.error());
            return retrievalSettings(*loaded);
          },
          [this] { return server_.running(); }, interfaces) {}

void ThumbServerService::followSettings() {
  // Held from the load to the start or stop, so two callers cannot interleave and let the older
  // settings decide last.
  std::lock_guard lock(follow_mutex_);
  auto loaded = config_.load();
  // An unreadable config leaves the server as it is and the stored host untouched.
  if (!loaded) return;
  const VmixConfig& main = loaded->vmix_main;
  const thumbs::EmbeddedSettings settings{main.enabled, main.use_mock_file, main.ip, main.port,
                                          loaded->snapshot_proxy_port};
  if (auto options = thumbs::embeddedServerOptions(settings, interfaces_,
                                                   thumbs::thumbServerFolder(folders_))) {
    options->listen_address = embeddedListenAddress();
    // A taken port (a standalone server on this machine answers there) leaves it stopped.
    (void)server_.start(*options);
  } else {
    server_.stop();
  }
  // Runs after either branch, as the host is stored even when no embedded server is wanted.
  applyThumbHost();
}

void ThumbServerService::applyThumbHost() {
  (void)config_.update([](Config& c) {
    if (c.vmix_main.use_mock_file) return false;
    const std::string ip(core::trim(c.vmix_main.ip));
    if (ip.empty()) return false;
    if (c.snapshot_proxy_host == ip && c.snapshot_proxy_port != 0 && c.snapshot_proxy_enabled) {
      return false;
    }
    c.snapshot_proxy_host = ip;
    if (c.snapshot_proxy_port == 0) c.snapshot_proxy_port = thumbs::kDefaultServerPort;
    c.snapshot_proxy_enabled = true;
    return true;
  });
}

}  // namespace cuvelo::app
