/*
 * Supplies the commands offered for LEDViz and builds the URLs that run them or ask for the
 * system's status. A catalogue entry's command is a template; letVizCommandUrl fills in no {name}
 * places, so its path must arrive with the values already inserted. What it does add is the
 * address in front and the parameters as a query, and it checks the finished text as a whole.
 */
#include "vmix/letviz.h"

#include "vmix/http_request.h"

namespace cuvelo::vmix {

const std::vector<LetVizCategory>& letVizCatalogue() {
  // Built once, at the first call, and kept until the program ends, so callers may hold the
  // returned reference. An entry's params can name more than its path has places for: "Set
  // LiveText" lists tag and value, but only {tag} occurs in the path.
  static const std::vector<LetVizCategory> kCatalogue = {
      {"Transport",
       {
           {"Play", "/play", "Play current sequence", {}},
           {"Play Sequence", "/play/{id}", "Play specific sequence", {"id"}},
           {"Pause", "/pause", "Pause playback", {}},
           {"Stop", "/stop", "Stop playback", {}},
           {"Continue", "/continue", "Continue playback", {}},
           {"Resume", "/resume", "Resume to original playlist", {}},
           {"Next", "/next", "Next sequence", {}},
           {"Previous", "/prev", "Previous sequence", {}},
       }},
      {"Control",
       {
           {"Fade to Black", "/ftb", "Fade output to black", {}},
           {"Set Brightness", "/brightness/{value}", "Set global brightness (0-100)", {"value"}},
           {"Lock Sequence", "/sequence/lock/{id}", "Lock sequence", {"id"}},
           {"Unlock Sequence", "/sequence/unlock/{id}", "Unlock sequence", {"id"}},
       }},
      {"Shortcuts",
       {
           {"Function Key", "/key/{key}", "Trigger function key (F1-F20, 0-9)", {"key"}},
       }},
      {"Advanced",
       {
           {"Play DMX", "/play/dmx/{id}", "Play sequence by DMX ID", {"id"}},
           {"Play MIDI", "/play/midi/{id}", "Play sequence by MIDI ID", {"id"}},
           {"Set LiveText", "/tags/{tag}", "Set LiveText tag value", {"tag", "value"}},
           {"Set CuePoint", "/cue/set/{name}", "Set cue point", {"name"}},
           {"Go to CuePoint", "/cue/{name}", "Jump to cue point", {"name"}},
       }},
  };
  return kCatalogue;
}

Result<std::string> letVizCommandUrl(const std::string& ip, int port, const std::string& path,
                                     const CommandParams& params) {
  std::string url = "http://" + ip + ":" + std::to_string(port) + path;
  // The first parameter opens the query and later ones extend it: a=1 and b=2 give "?a=1&b=2", and
  // no parameters leave the path bare.
  char separator = '?';
  for (const auto& [key, value] : params) {
    url += separator + key + "=" + value;
    separator = '&';
  }
  if (auto checked = checkUrlText(url); !checked) return std::unexpected(checked.error());
  return url;
}

std::string letVizStatusUrl(const std::string& ip, int port) {
  return "http://" + ip + ":" + std::to_string(port) + "/status";
}

}  // namespace cuvelo::vmix
