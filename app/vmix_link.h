#pragma once

// The one vMix sender of the backend, and the one place that turns a target into an instance.

#include <string>

#include "app/config.h"
#include "app/logging.h"
#include "vmix/command_sink.h"

namespace cuvelo::app {

// The target rule: exactly "main" is vmix_main, any other text (also "Main" or "") vmix_ads.
VmixConfig& vmixInstance(Config& config, const std::string& target);
const VmixConfig& vmixInstance(const Config& config, const std::string& target);

// Sends vMix functions as SendVmixCommand documents them: config.yaml read afresh for every call,
// one GET without retry within 5 s, a trace in the session log ("VMIX_<TARGET>_TRY", "_OK",
// "_FAIL", "VMIX_URL", "VMIX_ERROR") and a command-log entry for every answered call. Holds no
// lock: calls from the UI, MIDI, the web controller and PTZ run side by side.
class VmixLink final : public vmix::CommandSink {
 public:
  VmixLink(ConfigStore& config, Logging& logging) : config_(config), logging_(logging) {}

  // Errors: "config load failed: %w", "vMix <target> is disabled", "invalid URL %q: …", the
  // transport's message, "vMix command failed with status <status>: <body>".
  Result<> send(const std::string& target, const std::string& function,
                const vmix::CommandParams& params) override;

 private:
  // Session log lines are left out, without a warning, while the session log is closed; the
  // call itself goes on.
  void trace(const std::string& category, const std::string& message);

  ConfigStore& config_;
  Logging& logging_;
};

}  // namespace cuvelo::app
