#include "remote/mixer_operations.h"

namespace cuvelo::remote {

void registerMixerOperations(bridge::Bridge& bridge, Mixer& mixer) {
  // A stale cache reads vMix (up to 1.5 s), so it runs beside the plan and settings calls.
  bridge.addWaiting("MixerMeters", [&mixer]() { return mixer.meters(); });
}

}  // namespace cuvelo::remote
