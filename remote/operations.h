#pragma once

// The web controller's operations, registered with the bridge.

#include "bridge/bridge.h"
#include "remote/webcontroller.h"

namespace cuvelo::remote {

void registerOperations(bridge::Bridge& bridge, WebController& controller);

}  // namespace cuvelo::remote
