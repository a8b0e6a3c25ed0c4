// What vMix does over time and around program changes: playing inputs move on, lists advance,
// volume fades run, Auto Play inputs start on program. Shared by the functions and the ticker.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "tools/vmix-sim/scenario.h"
#include "tools/vmix-sim/vmix_document.h"

namespace cuvelo::vmixsim {

using Clock = std::chrono::steady_clock;

struct VolumeFade {
  double from = 0;
  double to = 0;
  Clock::time_point start;
  long duration_ms = 0;
};

// The simulator's state beside the document.
struct SideState {
  std::map<std::string, InputExtras> extras;  // by input key
  std::map<std::string, VolumeFade> fades;    // by input key
};

// The input's key, or its number when a captured document has no key.
std::string inputId(pugi::xml_node input);

bool isPlayable(pugi::xml_node input);
bool isList(pugi::xml_node input);
size_t listSize(pugi::xml_node input);

void startPlaying(pugi::xml_node input);
void pausePlaying(pugi::xml_node input);
// Selects list item `index` (from 1): marks it, and sets title, duration and position as vMix
// shows the newly loaded item. The caller checks the range.
void selectItem(pugi::xml_node input, long index, const SideState& side);

// Moves every playing input on by `elapsed`, advances lists at the end of an item and runs the
// volume fades up to `now`.
void advancePlayback(VmixDocument& doc, SideState& side, Clock::time_point now,
                     std::chrono::milliseconds elapsed);

// Auto Play: the input taken to program starts, the one taken off pauses.
void applyAutoPlay(VmixDocument& doc, const SideState& side, long old_active, long new_active);

}  // namespace cuvelo::vmixsim
