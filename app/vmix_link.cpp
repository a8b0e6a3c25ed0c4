#include "app/vmix_link.h"

#include "net/http_client.h"
#include "vmix/vmix_address.h"

namespace cuvelo::app {

namespace {

// The one place the target picks the instance.
VmixConfig Config::*instanceField(const std::string& target) {
  return vmix::isMainTarget(target) ? &Config::vmix_main : &Config::vmix_ads;
}

}  // namespace

VmixConfig& vmixInstance(Config& config, const std::string& target) {
  return config.*instanceField(target);
}

const VmixConfig& vmixInstance(const Config& config, const std::string& target) {
  return config.*instanceField(target);
}

Result<vmix::InstanceSettings> VmixSettings::instance(const std::string& target) {
  auto config = config_.load();
  if (!config) return std::unexpected(config.error());
  return vmixInstance(*config, target);
}

vmix::BothInstances VmixSettings::instancesOrFallback() {
  const Config config = config_.loadSafe();
  return {config.vmix_main, config.vmix_ads};
}

Result<vmix::LetVizSettings> VmixSettings::letViz() {
  auto config = config_.load();
  if (!config) return std::unexpected(config.error());
  return config->letviz;
}

Result<> VmixSettings::changeInstance(const std::string& target,
                                      const std::function<void(vmix::InstanceSettings&)>& change) {
  auto config = config_.load();
  if (!config) return std::unexpected(config.error());
  change(vmixInstance(*config, target));
  return config_.save(*config);
}

void VmixLink::trace(const std::string& category, const std::string& message) {
  if (logging_.sessionOpen()) logging_.log(category, message);
}

Result<> VmixLink::send(const std::string& target, const std::string& function,
                        const vmix::CommandParams& params) {
  std::string response;
  Result<> sent = deliver(target, function, params, response);
  // The command line: the page's road writes the same form (frontend/src/vmix/send.ts), so the
  // session log reads one way whichever road a function took.
  const std::string pairs = params.empty() ? "none" : vmix::pairsText(params);
  trace("VMIX_" + vmix::targetTag(target) + (sent ? "_OK" : "_FAIL"),
        "Command: " + function + " | Params: " + pairs + " | Response: " + response);
  return sent;
}

Result<> VmixLink::deliver(const std::string& target, const std::string& function,
                           const vmix::CommandParams& params, std::string& response) {
  const auto failed = [&response](Error error, std::string said) -> Result<> {
    response = std::move(said);
    return std::unexpected(std::move(error));
  };

  auto config = config_.load();
  if (!config) {
    Error error = Error::wrap("config load failed", config.error());
    return failed(error, error.message());
  }
  const VmixConfig& instance = vmixInstance(*config, target);
  if (!instance.enabled) {
    const std::string message = "vMix " + target + " is disabled";
    return failed(Error(message), message);
  }

  auto url = vmix::functionUrl(instance.ip, instance.port, function, params);
  if (!url) return failed(url.error(), url.error().message());
  trace("VMIX_URL", *url);

  auto http = net::httpGet(*url, vmix::kFunctionTimeout);
  if (!http) return failed(http.error(), "Network error: " + http.error().message());

  const std::string status = std::to_string(http->status);
  const bool accepted = http->status == 200;
  logging_.addCommandEntry(target, function, "", accepted, "HTTP " + status);
  if (!accepted) {
    return failed(Error("vMix command failed with status " + status + ": " + http->body),
                  "HTTP " + status + ": " + http->body);
  }
  response = "HTTP " + status;
  return {};
}

}  // namespace cuvelo::app
