#pragma once

// The mixer's backend operation: App calls this once it has built the mixer, which outlives the
// bridge's calls.

#include "bridge/bridge.h"
#include "remote/mixer.h"

namespace cuvelo::remote {

// MixerMeters() -> {channel: [m1, m2]}: the controller panel's meters, from the same cached
// snapshot the tablets poll.
void registerMixerOperations(bridge::Bridge& bridge, Mixer& mixer);

}  // namespace cuvelo::remote
