#pragma once

// Registration of the bridge operations of one area each; a later registration replaces the
// "not available" placeholder of the same name.

#include "app/bridge/bridge.h"
#include "app/config.h"
#include "app/logging.h"

namespace cuvelo::app {

void registerConfigOperations(bridge::Bridge& bridge, ConfigStore& config);
void registerLoggingOperations(bridge::Bridge& bridge, Logging& logging, ConfigStore& config);

}  // namespace cuvelo::app
