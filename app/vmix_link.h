#pragma once

// The vMix link's side in the application: the one vMix sender of the backend, the one place
// that turns a target into an instance, and the settings and logs as the vMix subsystem's
// operations see them.

#include <functional>
#include <string>

#include "app/config.h"
#include "app/logging.h"
#include "vmix/command_sink.h"
#include "vmix/log_sink.h"
#include "vmix/settings.h"

namespace cuvelo::app {

// The target rule: exactly "main" is vmix_main, any other text (also "Main" or "") vmix_ads.
VmixConfig& vmixInstance(Config& config, const std::string& target);
const VmixConfig& vmixInstance(const Config& config, const std::string& target);

// config.yaml as the vMix operations read it: every call reads the file afresh.
class VmixSettings final : public vmix::SettingsReader {
 public:
  explicit VmixSettings(ConfigStore& config) : config_(config) {}
  Result<vmix::InstanceSettings> instance(const std::string& target) override;
  vmix::BothInstances instancesOrFallback() override;
  Result<vmix::LetVizSettings> letViz() override;
  Result<> changeInstance(const std::string& target,
                          const std::function<void(vmix::InstanceSettings&)>& change) override;

 private:
  ConfigStore& config_;
};

// The session log and the in-memory command list, for the vMix operations.
class VmixLog final : public vmix::LogSink {
 public:
  explicit VmixLog(Logging& logging) : logging_(logging) {}
  void line(const std::string& category, const std::string& message) override {
    logging_.log(category, message);
  }
  void trace(const std::string& category, const std::string& message) override {
    if (logging_.sessionOpen()) logging_.log(category, message);
  }
  void command(const std::string& type, const std::string& command,
               const vmix::CommandParams& params, bool success,
               const std::string& response) override {
    logging_.logCommand(type, command, params, success, response);
  }
  void listEntry(const std::string& type, const std::string& command,
                 const std::string& params_text, bool success,
                 const std::string& response) override {
    logging_.addCommandEntry(type, command, params_text, success, response);
  }

 private:
  Logging& logging_;
};

// Sends vMix functions as SendVmixCommand documents them: config.yaml read afresh for every call,
// one GET without retry within 5 s. Every call, whatever its outcome, writes one command line to
// the session log: "VMIX_<TARGET>_OK" or "_FAIL", "Command: <function> | Params: <k=v, …> |
// Response: <result>" (the result: "HTTP <status>", "HTTP <status>: <body>", "Network error: …"
// or the error text of a call that was not sent). The URL sent is traced before it goes
// ("VMIX_URL"); an answered call also adds an entry to the in-memory command list. Holds no lock:
// calls from the UI, MIDI, the web controller and PTZ run side by side.
class VmixLink final : public vmix::CommandSink {
 public:
  VmixLink(ConfigStore& config, Logging& logging) : config_(config), logging_(logging) {}

  // Errors: "config load failed: %w", "vMix <target> is disabled", "invalid URL %q: …", the
  // transport's message, "vMix command failed with status <status>: <body>".
  Result<> send(const std::string& target, const std::string& function,
                const vmix::CommandParams& params) override;

 private:
  // The send without its command line; `response` gets the line's result.
  Result<> deliver(const std::string& target, const std::string& function,
                   const vmix::CommandParams& params, std::string& response);
  // Session log lines are left out, without a warning, while the session log is closed; the
  // call itself goes on.
  void trace(const std::string& category, const std::string& message);

  ConfigStore& config_;
  Logging& logging_;
};

}  // namespace cuvelo::app
