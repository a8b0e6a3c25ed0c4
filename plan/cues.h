#pragma once

// The cue list operations behind AddCue, UpdateCue, DeleteCue and ReorderCues. Each takes the
// plan the UI sent and returns the whole new plan with positions and times recomputed
// (recalculateTimeline); a failure returns only the error, so the caller keeps its plan.
// Marking the document as changed, the "plan-modified" event and the log lines belong to the
// operations that call these.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "plan/plan.h"
#include "platform/error.h"

namespace cuvelo::plan {

// The first cue with this ID, or null. A plan read from a file has unique IDs (see
// renewDuplicateCueIds); one the UI sends may not, and then the first cue counts.
const CueItem* findCue(const Plan& plan, std::string_view cue_id);

// Gives every cue whose ID an earlier cue already has a new one, in addCue's form ("cue_" +
// Unix seconds + "_" + its index, counting up until free); the first of each keeps its ID.
// Returns how many were renewed. Files written by hand or by copying cues between plans carry
// duplicates, and an edit of the third "same" would otherwise replace the first.
std::size_t renewDuplicateCueIds(Plan& plan, std::chrono::sys_seconds now);

// Appends `cue` whatever its `pos` says, under the ID "cue_" + Unix seconds + "_" + the number
// of cues before adding. Should that ID already be in the plan (a second add within the same
// second after a delete), the number counts up until the ID is free. Never fails.
Result<Plan> addCue(Plan plan, CueItem cue, std::chrono::sys_seconds now);

// Replaces the first cue with `cue_id` by `cue` as a whole, keeping `cue_id` as its ID.
// Fails with "cue not found".
Result<Plan> updateCue(Plan plan, std::string_view cue_id, CueItem cue);

// Removes the first cue with `cue_id`, keeping the order of the others. Fails with
// "cue not found".
Result<Plan> deleteCue(Plan plan, std::string_view cue_id);

// Moves the cue at index `from` so that it stands at index `to` (both 0-based). Fails with
// "invalid indices" unless 0 ≤ from, to < number of cues.
Result<Plan> reorderCues(Plan plan, std::int64_t from, std::int64_t to);

}  // namespace cuvelo::plan
