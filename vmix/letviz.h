#pragma once

// LEDViz, the LED-wall and video-wall playback system, through its REST interface (default port
// 12400): one GET per command, GET /status to test the connection, and the catalogue of the
// commands the cue editor offers.

#include <chrono>
#include <string>
#include <vector>

#include "platform/error.h"
#include "vmix/command_client.h"

namespace cuvelo::vmix {

inline constexpr std::chrono::milliseconds kLetVizCommandTimeout{5000};
inline constexpr std::chrono::milliseconds kLetVizStatusTimeout{2000};

// One command of the catalogue: `command` is a path template whose {name} places take the
// user's values; `params` names them (an empty list when there are none).
struct LetVizCatalogueCommand {
  std::string name;
  std::string command;
  std::string description;
  std::vector<std::string> params;
};

struct LetVizCategory {
  std::string category;
  std::vector<LetVizCatalogueCommand> commands;
};

template <class V>
void visitFields(V& v, LetVizCatalogueCommand& c) {
  v("name", c.name);
  v("command", c.command);
  v("description", c.description);
  v("params", c.params);
}

template <class V>
void visitFields(V& v, LetVizCategory& c) {
  v("category", c.category);
  v("commands", c.commands);
}

// Transport, Control, Shortcuts and Advanced, in this order.
const std::vector<LetVizCategory>& letVizCatalogue();

// "http://<ip>:<port><path>", then "?<key>=<value>&…" when there are parameters. The address is
// used as stored (no host rule: an empty one stays empty and the request fails); path, keys and
// values go in verbatim, as the cue stores them. Errors: checkUrlText.
Result<std::string> letVizCommandUrl(const std::string& ip, int port, const std::string& path,
                                     const CommandParams& params);

// "http://<ip>:<port>/status", the address as stored.
std::string letVizStatusUrl(const std::string& ip, int port);

}  // namespace cuvelo::vmix
