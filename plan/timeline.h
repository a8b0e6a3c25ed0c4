#pragma once

// Running order of a plan: positions and the start and end time of every cue, computed from
// the show's start time (header `von`) and the cues' lengths (`laenge`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plan/plan.h"

namespace cuvelo::plan {

// 16:30:00, where the timeline starts when `von` cannot be read.
inline constexpr std::int64_t kDefaultStartSeconds = 16 * 3600 + 30 * 60;

// The longest cue length there is: 23:59:59. No show has a cue of a day or more, and a bound
// keeps a typo ("99:99:99", "2147483648") from holding a run for days.
inline constexpr std::int64_t kMaxCueLengthSeconds = 24 * 3600 - 1;

// A cue length in seconds, by the one rule the UI shares (the cases both sides test are in
// plan/tests/data/cue_lengths.json). Blanks around the text and around each part are dropped and
// an apostrophe is a colon; then one part is minutes ("230" → 3:50:00), two are minutes and
// seconds ("90:00", "60'00"), three hours, minutes and seconds. Every part is ASCII digits only,
// seconds and the minutes of three parts stay below 60, and the whole stays within
// kMaxCueLengthSeconds. Empty is 0. Anything else is nullopt: no length ("1:60", "0:-3",
// "1e9", "1:00:00:00", "99:99:99").
std::optional<std::int64_t> parseDuration(std::string_view length);

// A length that cannot be read counts as 0:00, in the stored times as in the timeline's and
// playback's reading.
inline std::int64_t durationOrZero(std::string_view length) {
  return parseDuration(length).value_or(0);
}

// The show start `von` in seconds after midnight: H:MM:SS, HH:MM:SS, H:MM or HH:MM with hours
// 0–23 and minutes and seconds 00–59, blanks around allowed, nothing else ("16:30 Uhr" is not).
std::optional<std::int64_t> parseStartTime(std::string_view von);

// A time of day as HH:MM:SS; wraps at midnight in both directions (86'400 + 600 → 00:10:00,
// −60 → 23:59:00).
std::string formatTimeOfDay(std::int64_t seconds);

// Sets every cue's `pos` to its index + 1 and its `zeit`/`zeit_bis` to its start and end, the
// first cue starting at `von` (or 16:30:00). All other fields stay as they came.
Plan recalculateTimeline(Plan plan);

}  // namespace cuvelo::plan
