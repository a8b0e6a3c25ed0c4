#pragma once

// Registration of the operations that need the application's settings, logs or documents, one
// function per area, all in the same form; a subsystem's own operations are registered by the
// subsystem (plan/operations.h, vmix/operations.h). App calls each once, after it has built every
// service; a registration creates no service of its own. A later registration replaces the "not
// available" placeholder of the same name.

#include "app/config.h"
#include "app/logging.h"
#include "bridge/bridge.h"
#include "platform/clock.h"
#include "platform/shell.h"

namespace cuvelo::app {

class Documents;

// What the operations may use. Everything in it is owned by App and outlives the bridge's calls.
struct OperationContext {
  bridge::Bridge& bridge;
  ConfigStore& config;
  Logging& logging;
  platform::Shell& shell;
  platform::Clock& clock;
  Documents& documents;
};

void registerShellOperations(OperationContext& context);    // opening URLs
void registerConfigOperations(OperationContext& context);   // config.yaml
void registerLoggingOperations(OperationContext& context);  // session and command logs
void registerPlanOperations(OperationContext& context);     // documents, cues, ExecuteCue

}  // namespace cuvelo::app
