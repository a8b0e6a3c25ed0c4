// The vMix subsystem's own operations: those of the activity feed. The feed itself is a service
// App builds at start-up and hands in here.

#include "vmix/operations.h"

#include "vmix/acts_feed.h"

namespace cuvelo::vmix {

void registerActsOperations(bridge::Bridge& bridge, ActsFeed& acts) {
  // StartVmixActs(host) -> nothing. Subscribes to the vMix at host:8099 and sends its activity as
  // "vmix-acts"; the same host again keeps the subscription and its map. Error: "no host".
  bridge.add("StartVmixActs", [&acts](const std::string& host) { return acts.start(host); });

  // StopVmixActs() -> nothing. Ends the subscription; the map keeps its values.
  bridge.add("StopVmixActs", [&acts]() { acts.stop(); });

  // Event "vmix-acts-link" {host, connected}: the feed started (true) or stopped (false) hearing
  // vMix at host: false as soon as its subscription closes or stays silent for 3 s. Not sent for
  // StopVmixActs or a restart for another host.

  // RefreshVmixActs() -> nothing. Reads tally and levels afresh in the background.
  bridge.add("RefreshVmixActs", [&acts]() { acts.refresh(); });
}

}  // namespace cuvelo::vmix
