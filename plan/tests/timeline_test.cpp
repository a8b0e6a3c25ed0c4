#include "plan/timeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cuvelo::plan {
namespace {

using nlohmann::json;

json lengthTable() {
  std::ifstream in(std::string(CUVELO_PLAN_TEST_DATA) + "/cue_lengths.json", std::ios::binary);
  return json::parse(in);
}

// The table the UI's tests read too, so that the two readings of a length cannot drift apart.
TEST(ParseDuration, FollowsTheSharedTable) {
  const json table = lengthTable();
  EXPECT_EQ(table["maxSeconds"].get<std::int64_t>(), kMaxCueLengthSeconds);
  ASSERT_FALSE(table["valid"].empty());
  for (const auto& row : table["valid"]) {
    const auto text = row[0].get<std::string>();
    EXPECT_EQ(parseDuration(text), row[1].get<std::int64_t>()) << '"' << text << '"';
  }
  ASSERT_FALSE(table["invalid"].empty());
  for (const auto& row : table["invalid"]) {
    const auto text = row.get<std::string>();
    EXPECT_EQ(parseDuration(text), std::nullopt) << '"' << text << '"';
    EXPECT_EQ(durationOrZero(text), 0) << '"' << text << '"';
  }
}

TEST(ParseStartTime, AcceptsOnlyClockForms) {
  EXPECT_EQ(parseStartTime("16:30:00"), 59400);
  EXPECT_EQ(parseStartTime(" 9:05 "), 9 * 3600 + 300);
  EXPECT_EQ(parseStartTime("0:00:59"), 59);
  for (const char* bad : {"16:30 Uhr", "24:00", "7:5", "123:00", "16:60", "16:30:5", "", "16",
                          "16:30:00:00", "-1:00"}) {
    EXPECT_EQ(parseStartTime(bad), std::nullopt) << bad;
  }
}

Plan planOf(const std::string& von, const std::vector<std::string>& lengths) {
  Plan plan;
  plan.header.von = von;
  for (const auto& length : lengths) {
    CueItem cue;
    cue.id = "cue" + std::to_string(plan.cues.size());
    cue.laenge = length;
    cue.pos = 99;
    plan.cues.push_back(cue);
  }
  return plan;
}

struct TimelineCase {
  const char* name;
  const char* von;
  std::vector<std::string> lengths;
  std::vector<std::string> times;  // zeit and zeit_bis of each cue
};

const TimelineCase kTimelines[] = {
    {"from_von", "09:00", {"05:00", "1:00:00"}, {"09:00:00", "09:05:00", "09:05:00", "10:05:00"}},
    {"wraps_at_midnight",
     "23:30:00",
     {"30:00", "30:00"},
     {"23:30:00", "00:00:00", "00:00:00", "00:30:00"}},
    {"unreadable_von_starts_at_1630", "16:30 Uhr", {"10:00"}, {"16:30:00", "16:40:00"}},
    {"empty_von", "", {"10:00"}, {"16:30:00", "16:40:00"}},
    // No length moves a cue before the one it follows, or past a day: such a text counts 0:00.
    {"unreadable_lengths_count_zero",
     "10:00:00",
     {"soon", "-10:00", "48:00:30", "0:-3", "01:00"},
     {"10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:00",
      "10:00:00", "10:00:00", "10:01:00"}},
    {"bare_number_is_minutes",
     "16:00",
     {"230", "5"},
     {"16:00:00", "19:50:00", "19:50:00", "19:55:00"}},
    {"a_day_of_cues_wraps",
     "12:00",
     {"23:59:59", "1"},
     {"12:00:00", "11:59:59", "11:59:59", "12:00:59"}},
};

class Recalculate : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Recalculate, SetsPositionsAndTimes) {
  const auto& c = GetParam();
  const Plan before = planOf(c.von, c.lengths);
  const Plan after = recalculateTimeline(before);
  ASSERT_EQ(after.cues.size(), c.lengths.size());
  for (std::size_t i = 0; i < after.cues.size(); ++i) {
    EXPECT_EQ(after.cues[i].pos, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(after.cues[i].zeit, c.times[2 * i]) << "cue " << i;
    EXPECT_EQ(after.cues[i].zeit_bis, c.times[2 * i + 1]) << "cue " << i;
    // Nothing else changes.
    CueItem rest = after.cues[i];
    rest.pos = before.cues[i].pos;
    rest.zeit = before.cues[i].zeit;
    rest.zeit_bis = before.cues[i].zeit_bis;
    EXPECT_EQ(rest, before.cues[i]);
  }
  EXPECT_EQ(after.header, before.header);
}

INSTANTIATE_TEST_SUITE_P(All, Recalculate, ::testing::ValuesIn(kTimelines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Recalculate, LeavesAPlanWithoutCuesAlone) {
  Plan plan = planOf("", {});
  plan.name = "Empty";
  EXPECT_EQ(recalculateTimeline(plan), plan);
}

}  // namespace
}  // namespace cuvelo::plan
