#include "plan/cues.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "plan/timeline.h"

namespace cuvelo::plan {
namespace {

std::vector<CueItem>::iterator firstWithId(Plan& plan, std::string_view cue_id) {
  return std::find_if(plan.cues.begin(), plan.cues.end(),
                      [&](const CueItem& c) { return c.id == cue_id; });
}

}  // namespace

const CueItem* findCue(const Plan& plan, std::string_view cue_id) {
  for (const CueItem& cue : plan.cues) {
    if (cue.id == cue_id) return &cue;
  }
  return nullptr;
}

std::size_t renewDuplicateCueIds(Plan& plan, std::chrono::sys_seconds now) {
  std::unordered_set<std::string> all;
  for (const CueItem& cue : plan.cues) all.insert(cue.id);
  if (all.size() == plan.cues.size()) return 0;
  const std::string prefix = "cue_" + std::to_string(now.time_since_epoch().count()) + "_";
  std::unordered_set<std::string_view> seen;
  std::vector<std::size_t> renew;
  for (std::size_t i = 0; i < plan.cues.size(); ++i) {
    if (!seen.insert(plan.cues[i].id).second) renew.push_back(i);
  }
  for (const std::size_t i : renew) {
    std::size_t number = i;
    while (all.contains(prefix + std::to_string(number))) ++number;
    plan.cues[i].id = prefix + std::to_string(number);
    all.insert(plan.cues[i].id);
  }
  return renew.size();
}

Result<Plan> addCue(Plan plan, CueItem cue, std::chrono::sys_seconds now) {
  // Two adds in the same second with the same count before them (an add, a delete, an add)
  // would otherwise share an ID, and the next update or delete would hit the older cue.
  const std::string prefix = "cue_" + std::to_string(now.time_since_epoch().count()) + "_";
  std::size_t number = plan.cues.size();
  while (findCue(plan, prefix + std::to_string(number)) != nullptr) ++number;
  cue.id = prefix + std::to_string(number);
  plan.cues.push_back(std::move(cue));
  return recalculateTimeline(std::move(plan));
}

Result<Plan> updateCue(Plan plan, std::string_view cue_id, CueItem cue) {
  const auto it = firstWithId(plan, cue_id);
  if (it == plan.cues.end()) return fail("cue not found");
  cue.id = std::string(cue_id);
  *it = std::move(cue);
  return recalculateTimeline(std::move(plan));
}

Result<Plan> deleteCue(Plan plan, std::string_view cue_id) {
  const auto it = firstWithId(plan, cue_id);
  if (it == plan.cues.end()) return fail("cue not found");
  plan.cues.erase(it);
  return recalculateTimeline(std::move(plan));
}

Result<Plan> reorderCues(Plan plan, std::int64_t from, std::int64_t to) {
  const auto count = static_cast<std::int64_t>(plan.cues.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return fail("invalid indices");
  auto& cues = plan.cues;
  const auto first = cues.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  return recalculateTimeline(std::move(plan));
}

}  // namespace cuvelo::plan
