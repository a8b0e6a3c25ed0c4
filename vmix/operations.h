#pragma once

// Registration of the vMix subsystem's operations with the bridge. Each takes only what its
// operations use; App calls them once it has built the services they act on.

#include "bridge/bridge.h"

namespace cuvelo::vmix {

class ActsFeed;
class CommandSink;

// SendVmixCommand, SwitchToCamera: through `sink`, the one vMix sender.
void registerCommandOperations(bridge::Bridge& bridge, CommandSink& sink);

// StartVmixActs, StopVmixActs, RefreshVmixActs; `acts` outlives the bridge's calls.
void registerActsOperations(bridge::Bridge& bridge, ActsFeed& acts);

}  // namespace cuvelo::vmix
