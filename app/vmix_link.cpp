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
  const std::string tag = "VMIX_" + vmix::targetTag(target);
  trace(tag + "_TRY", "Command: " + function + " | Params: " + vmix::pairsText(params));

  auto config = config_.load();
  if (!config) {
    trace("VMIX_ERROR", "Config load failed: " + config.error().message());
    return std::unexpected(Error::wrap("config load failed", config.error()));
  }
  const VmixConfig& instance = vmixInstance(*config, target);
  if (!instance.enabled) {
    const std::string message = "vMix " + target + " is disabled";
    trace("VMIX_ERROR", message);
    return fail(message);
  }

  auto url = vmix::functionUrl(instance.ip, instance.port, function, params);
  if (!url) {
    trace("VMIX_ERROR", url.error().message());
    return std::unexpected(url.error());
  }
  trace("VMIX_URL", *url);

  auto response = net::httpGet(*url, vmix::kFunctionTimeout);
  if (!response) {
    logging_.logCommand(tag, function, params, false,
                        "Network error: " + response.error().message());
    return std::unexpected(response.error());
  }

  const long status = response->status;
  const bool accepted = status == 200;
  if (accepted) {
    trace(tag + "_OK", "Command: " + function + " | Status: " + std::to_string(status));
  } else {
    trace(tag + "_FAIL", "Command: " + function + " | Status: " + std::to_string(status) +
                             " | Response: " + response->body);
  }
  logging_.addCommandEntry(target, function, "", accepted, "HTTP " + std::to_string(status));
  if (!accepted) {
    return fail("vMix command failed with status " + std::to_string(status) + ": " +
                response->body);
  }
  return {};
}

}  // namespace cuvelo::app
