#pragma once

// The activity feed's reading of what vMix sends, apart from its connections and threads: the
// "ACTS OK" lines of a subscription folded into a flat map, and the tally and levels of an "XML"
// snapshot. Pure functions of their text, so they can be fed any bytes (the fuzz targets do).
// Key rules: see acts_feed.h.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cuvelo::vmix {

using ActsMap = std::map<std::string, std::string, std::less<>>;

// Folds one line (without its line end) into `values`. Only "ACTS OK <Name> [<arg>...] <value>"
// lines count; anything else is ignored. Bytes that are not UTF-8 arrive as U+FFFD. True when
// `values` changed.
bool actsParseLine(std::string_view line, ActsMap& values);

// What an "XML" snapshot says about tally and levels, found by pattern search in the document
// text (the document may be 20 MiB; no tree is built).
struct ActsSnapshot {
  // "MasterVolume", "Bus<A-G>Volume", "InputVolume:<n>" with the level 0..1 as shortest text.
  std::vector<std::pair<std::string, std::string>> levels;
  std::optional<std::string> program;  // input number of the first <active> holding digits
  std::optional<std::string> preview;  // same for <preview>
  // Input number -> the name the playback log gives it (playbackInputName), first input of a
  // number only.
  std::map<std::string, std::string, std::less<>> names;
};
ActsSnapshot actsReadSnapshot(std::string_view document);
// Levels first, then tally: every "Input:<n>" and "InputPreview:<n>" at "1" drops to "0", then the
// snapshot's program and preview inputs are set. True when the map is to be sent again.
bool actsApplySnapshot(const ActsSnapshot& snapshot, ActsMap& values);

// A vMix level in percent ("37.5") as the feed writes levels: value / 100 limited to 0..1, in the
// shortest text that reads back as the same number ("0.375"). nullopt when it is not a number.
std::optional<std::string> actsLevelText(std::string_view percent);

}  // namespace cuvelo::vmix
