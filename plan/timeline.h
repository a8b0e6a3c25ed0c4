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

// A cue length in seconds: two or three parts separated by ":" or "'" (minutes and seconds,
// or hours, minutes and seconds), each a decimal integer with an optional sign and blanks
// around it, folded as r = r × 60 + part. Anything else, or a result beyond 64 bits, is 0.
// "05:00" → 300, "60'00" → 3600, "1:90" → 150, "-1:00" → −60, "5" → 0.
std::int64_t parseDuration(std::string_view length);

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
