#pragma once

// A long-lived part of the backend that a subsystem's operations keep running (a feed, a
// monitor, a server). App holds every one and stops them in reverse order at shutdown.

#include <memory>
#include <ostream>
#include <vector>

#include "app/bridge/bridge.h"
#include "app/config.h"
#include "app/logging.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

namespace cuvelo::app {

class Service {
 public:
  virtual ~Service() = default;
  // Ends every background task; called at shutdown before the logs close, and again when the
  // application object goes (so it must be idempotent).
  virtual void stop() {}
};

// What a subsystem's operations may use.
struct OperationContext {
  bridge::Bridge& bridge;
  ConfigStore& config;
  Logging& logging;
  platform::Dialogs& dialogs;
  platform::Folders& folders;
  std::ostream& out;
  // Services created by the registration live here until shutdown.
  std::vector<std::shared_ptr<Service>>& services;
};

// The vMix link, in three areas. Each registers its operations on the bridge.
void registerVmixCommandOperations(OperationContext& context);  // commands, HTTP, LED wall
void registerVmixStateOperations(OperationContext& context);    // inputs, status, mock mode
void registerVmixActsOperations(OperationContext& context);     // activity feed, playback monitor

}  // namespace cuvelo::app
