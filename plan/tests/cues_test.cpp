/*
 * Checks adding, updating, deleting and reordering cues on small plans built in the tests. Each
 * operation takes a plan and returns either the changed plan, with positions and times worked out
 * anew, or an error. The tests compare the order of the cue names first or the outcome, then an
 * ID, position or time that would be wrong if the recalculation were skipped.
 */
#include "plan/cues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuvelo::plan {
namespace {

using std::chrono::sys_seconds;

// A fixed time makes new IDs predictable: they combine these seconds with a number, as in
// cue_1764580502_0.
constexpr sys_seconds kNow{std::chrono::seconds{1764580502}};

// The length is in minutes and seconds, so a cue lasts five minutes unless a test passes another.
// The ID follows from the name, e.g. id_A for A, so tests can address a cue without looking it up.
CueItem cueNamed(const std::string& name, const std::string& length = "05:00") {
  CueItem cue;
  cue.id = "id_" + name;
  cue.live_grafik = name;
  cue.laenge = length;
  return cue;
}

// Four cues back to back from 10:00:00: once recalculated they start at 10:00, 10:05, 10:10 and
// 10:15. No times are set here, the operation under test has to fill them in.
Plan abcd() {
  Plan plan;
  plan.header.von = "10:00:00";
  for (const char* name : {"A", "B", "C", "D"}) plan.cues.push_back(cueNamed(name));
  return plan;
}

std::vector<std::string> names(const Plan& plan) {
  std::vector<std::string> out;
  for (const auto& cue : plan.cues) out.push_back(cue.live_grafik);
  return out;
}

TEST(AddCue, AppendsUnderANewIdAndRecalculates) {
  Plan plan;
  plan.header.von = "09:00";
  CueItem cue = cueNamed("Cue 1");
  // The ID and position sent in must both give way: in an empty plan the cue becomes position 1
  // with the suffix 0.
  cue.id = "sent_by_the_ui";
  cue.pos = 7;
  const auto added = addCue(plan, cue, kNow);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->cues.size(), 1u);
  EXPECT_EQ(added->cues[0].id, "cue_1764580502_0");
  EXPECT_EQ(added->cues[0].pos, 1);
  EXPECT_EQ(added->cues[0].zeit, "09:00:00");
  EXPECT_EQ(added->cues[0].zeit_bis, "09:05:00");

  const auto second = addCue(abcd(), cueNamed("E"), kNow);
  ASSERT_TRUE(second);
  EXPECT_EQ(names(*second), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(second->cues[4].id, "cue_1764580502_4");
  EXPECT_EQ(second->cues[4].zeit, "10:20:00");
}

// Add, delete, add within one second: the count before both adds is the same. Sharing the ID
// would make the next update or delete of the new cue hit the older one.
TEST(AddCue, NeverReusesAnIdInThePlan) {
  Plan plan = abcd();
  plan = *addCue(plan, cueNamed("E"), kNow);
  plan = *deleteCue(plan, "id_A");
  // Four cues are left after the delete, but the suffix 4 still belongs to E, so F must get 5.
  plan = *addCue(plan, cueNamed("F"), kNow);
  ASSERT_EQ(names(plan), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
  EXPECT_EQ(plan.cues[3].id, "cue_1764580502_4");
  EXPECT_EQ(plan.cues[4].id, "cue_1764580502_5");

  plan = *updateCue(plan, "cue_1764580502_5", cueNamed("F2"));
  EXPECT_EQ(names(plan), (std::vector<std::string>{"B", "C", "D", "E", "F2"}));
}

TEST(UpdateCue, ReplacesTheFirstMatchUnderTheGivenId) {
  Plan plan = abcd();
  plan.cues[3].id = plan.cues[1].id;  // a stored plan may hold an ID twice
  // The replacement's own ID is dropped. It lasts ten minutes instead of five, which moves C from
  // 10:10 to 10:15.
  CueItem replacement = cueNamed("B2", "10:00");
  replacement.id = "other";
  const auto updated = updateCue(plan, "id_B", replacement);
  ASSERT_TRUE(updated);
  EXPECT_EQ(names(*updated), (std::vector<std::string>{"A", "B2", "C", "D"}));
  EXPECT_EQ(updated->cues[1].id, "id_B");
  EXPECT_EQ(updated->cues[2].zeit, "10:15:00");
}

TEST(DeleteCue, RemovesTheFirstMatchAndKeepsTheOrder) {
  Plan plan = abcd();
  // D now shares B's ID and must survive the delete; it moves up from 10:15 to 10:10.
  plan.cues[3].id = "id_B";
  const auto deleted = deleteCue(plan, "id_B");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(names(*deleted), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(deleted->cues[2].pos, 3);
  EXPECT_EQ(deleted->cues[2].zeit, "10:10:00");
}

TEST(CueOperations, FailWhenTheCueIsMissing) {
  const auto updated = updateCue(abcd(), "nope", cueNamed("X"));
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message(), "cue not found");
  const auto deleted = deleteCue(abcd(), "nope");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().message(), "cue not found");
}

// Indices count from 0, and the target is the place the cue has after the move: 0 to 2 turns A B C
// D into B C A D. With four cues the last valid target is therefore 3.
struct ReorderCase {
  const char* name;
  std::int64_t from;
  std::int64_t to;
  std::vector<std::string> order;  // empty: "invalid indices"
};

const ReorderCase kReorders[] = {
    {"down", 0, 2, {"B", "C", "A", "D"}}, {"to_the_end", 0, 3, {"B", "C", "D", "A"}},
    {"up", 3, 1, {"A", "D", "B", "C"}},   {"in_place", 2, 2, {"A", "B", "C", "D"}},
    {"negative_from", -1, 0, {}},         {"to_past_end", 0, 4, {}},
    {"from_past_end", 4, 0, {}},
};

class ReorderCues : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderCues, MovesOneCue) {
  const auto& c = GetParam();
  const auto moved = reorderCues(abcd(), c.from, c.to);
  if (c.order.empty()) {
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), "invalid indices");
    return;
  }
  ASSERT_TRUE(moved);
  EXPECT_EQ(names(*moved), c.order);
  // Positions and times go with the place, not with the cue. Index 2 gives 10 minutes, split into
  // the digits 1 and 0, so 10:10:00.
  for (std::size_t i = 0; i < moved->cues.size(); ++i) {
    EXPECT_EQ(moved->cues[i].pos, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(moved->cues[i].zeit,
              "10:" + std::to_string(i * 5 / 10) + std::to_string(i * 5 % 10) + ":00");
  }
}

INSTANTIATE_TEST_SUITE_P(All, ReorderCues, ::testing::ValuesIn(kReorders),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cuvelo::plan
