#pragma once

// Registration of the bridge operations, one function per area, all in the same form. App calls
// each once, after it has built every service; a registration creates no service of its own. A
// later registration replaces the "not available" placeholder of the same name.

#include <ostream>

#include "app/config.h"
#include "app/logging.h"
#include "bridge/bridge.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"

namespace cuvelo::app {

class App;
class Documents;
class VmixLink;

// What the operations may use. Everything in it is owned by App and outlives the bridge's calls.
struct OperationContext {
  bridge::Bridge& bridge;
  ConfigStore& config;
  Logging& logging;
  platform::Dialogs& dialogs;
  platform::Folders& folders;
  platform::Shell& shell;
  platform::Clock& clock;
  std::ostream& out;
  App& app;
  Documents& documents;
  VmixLink& vmix;
};

void registerShellOperations(OperationContext& context);        // Stay Awake, opening URLs
void registerConfigOperations(OperationContext& context);       // config.yaml
void registerLoggingOperations(OperationContext& context);      // session and command logs
void registerPlanOperations(OperationContext& context);         // documents, cues, logo
void registerVmixCommandOperations(OperationContext& context);  // commands, HTTP, LED wall
void registerVmixStateOperations(OperationContext& context);    // inputs, status, mock mode

}  // namespace cuvelo::app
