// The vMix subsystem's own operations: sending vMix functions and the activity feed (the state
// and web operations are in operations_state.cpp and operations_web.cpp). The feed
// itself is a service App builds at start-up and hands in here.

#include "vmix/operations.h"

#include <string>

#include "vmix/acts_feed.h"
#include "vmix/command_sink.h"

namespace cuvelo::vmix {

void registerCommandOperations(bridge::Bridge& bridge, CommandSink& sink) {
  // SendVmixCommand(target, function, params) -> nothing. "main" selects vmix_main, any other
  // text vmix_ads. One GET of /api/?Function=<function>&<key>=<value>… with keys and values
  // verbatim (the UI hands over percent-encoded values), 5 s for the whole exchange. Succeeds
  // exactly when vMix answers 200. Errors: "config load failed: %w", "vMix <target> is
  // disabled", "invalid URL %q: blanks and control characters cannot be part of a URL", the
  // transport's own message ("Failed to connect to …", "Operation timed out after …"),
  // "vMix command failed with status <status>: <body>". Every call writes one command line to
  // the session log, whatever its outcome; every answered call adds a command-log entry (target,
  // function, "HTTP <status>").
  bridge.addWaiting(
      "SendVmixCommand",
      [&sink](const std::string& target, const std::string& function, const CommandParams& params) {
        return sink.send(target, function, params);
      });

  // SwitchToCamera(index) -> nothing: SendVmixCommand("main", "Cut", {Input: "Camera<index>"}),
  // with its errors.
  bridge.addWaiting("SwitchToCamera", [&sink](int index) {
    return sink.send("main", "Cut", {{"Input", "Camera" + std::to_string(index)}});
  });
}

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
