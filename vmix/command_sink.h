#pragma once

// Where a vMix function goes. Everything that fires vMix functions besides the page itself (the
// UI's fallback, MIDI, PTZ through vMix, the mixer routes, SwitchToCamera) depends on this
// interface alone; the application supplies the one implementation that reads the settings,
// picks the instance and keeps the logs.

#include <string>

#include "platform/error.h"
#include "vmix/command_client.h"

namespace cuvelo::vmix {

class CommandSink {
 public:
  virtual ~CommandSink() = default;
  // Sends `function` with `params` (already URL-safe) to the instance `target` names: "main" the
  // main one, any other text the second one. Succeeds exactly when vMix accepted the call.
  virtual Result<> send(const std::string& target, const std::string& function,
                        const CommandParams& params) = 0;
};

}  // namespace cuvelo::vmix
