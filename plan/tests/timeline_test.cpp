#include "plan/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuvelo::plan {
namespace {

struct DurationCase {
  const char* name;
  const char* length;
  std::int64_t seconds;
};

const DurationCase kDurations[] = {
    {"minutes_seconds", "05:00", 300},
    {"hours", "1:00:00", 3600},
    {"apostrophe", "60'00", 3600},
    {"blanks", " 2 : 30 ", 150},
    {"seconds_overflow_minute", "1:90", 150},
    {"one_part", "5", 0},
    {"four_parts", "1:2:3:4", 0},
    {"not_a_number", "1:xx", 0},
    {"negative", "-1:00", -60},
    {"plus_sign", "+1:30", 90},
    {"empty_part", "5:", 0},
    {"empty", "", 0},
    {"mixed_separators", "1'02:03", 3723},
    {"huge_overflows_to_zero", "9223372036854775807:00", 0},
};

class ParseDuration : public ::testing::TestWithParam<DurationCase> {};
TEST_P(ParseDuration, Seconds) {
  EXPECT_EQ(parseDuration(GetParam().length), GetParam().seconds);
}
INSTANTIATE_TEST_SUITE_P(All, ParseDuration, ::testing::ValuesIn(kDurations),
                         [](const auto& i) { return std::string(i.param.name); });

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
    {"negative_length_goes_back_past_midnight",
     "0:05",
     {"-10:00", "05:00"},
     {"00:05:00", "23:55:00", "23:55:00", "00:00:00"}},
    {"unreadable_length_counts_zero",
     "10:00:00",
     {"soon", "01:00"},
     {"10:00:00", "10:00:00", "10:00:00", "10:01:00"}},
    {"lengths_of_several_days",
     "12:00",
     {"48:00:30", "1:00"},
     {"12:00:00", "12:00:30", "12:00:30", "12:01:30"}},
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
