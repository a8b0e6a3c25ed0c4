// The activator values vMix pushes over TCP ("ACTS OK <Name> <args> <value>"), derived from the
// document. Comparing the values before and after a change gives the lines to push, so every
// change — a function, playback moving on, a new scenario — reports itself the same way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/vmix-sim/vmix_document.h"

namespace cuvelo::vmixsim {

struct ActsSnapshot {
  // "<Name> <args>" → value, e.g. "Input 3" → "1", "MasterVolume" → "0.5". A missing key reads
  // as "0": only the program, preview and overlay inputs are listed for Input, InputPreview
  // and Overlay<n>.
  std::map<std::string, std::string> values;
  // List inputs that play: number → selected item. A new item starting is another
  // "InputPlaying <n> 1" although the input never stopped.
  std::map<long, long> playing_items;
  std::string tally;  // the TALLY digits
};

ActsSnapshot takeActs(const VmixDocument& doc);

// The "ACTS OK …" lines (without line ends) from `before` to `after`: inputs and channels that
// went off first, then everything that came on or changed.
std::vector<std::string> actsChanges(const ActsSnapshot& before, const ActsSnapshot& after);

// One activator asked for with "ACTS <Name> [<input>]": the whole answer line.
std::string actsQuery(const ActsSnapshot& snapshot, const std::string& name,
                      const std::string& arg);

}  // namespace cuvelo::vmixsim
