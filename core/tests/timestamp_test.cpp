/*
 * Checks that timestamp text parses to the right instant and offset and is written back in its
 * shortest form. A table of cases drives one parameterised test through the lenient parser and
 * then the writer. Separate tests cover the stricter parser and the default value.
 */
#include "core/timestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace cuvelo::core {
namespace {

// The cases state their expected instants as distances from this midnight: 00:30 at -05:30 is
// 06:00 UTC, so kDec1 + 6 * 3600.
constexpr std::int64_t kDec1 = 1764547200;  // 2025-12-01T00:00:00Z

struct YamlCase {
  const char* name;
  const char* text;
  // Empty when the parser must refuse the text; `written` is then not looked at.
  std::optional<Timestamp> expected;
  const char* written;  // RFC 3339 form written back
};

const YamlCase kYamlCases[] = {
    {"rfc3339_offset", "2025-12-01T09:15:02.5+01:00",
     Timestamp(kDec1 + 8 * 3600 + 15 * 60 + 2, 500'000'000, 3600), "2025-12-01T09:15:02.5+01:00"},
    {"utc_nanos", "2025-12-01T00:00:00.000000001Z", Timestamp(kDec1, 1, 0),
     "2025-12-01T00:00:00.000000001Z"},
    {"negative_offset", "2025-12-01T00:30:00-05:30", Timestamp(kDec1 + 6 * 3600, 0, -19800),
     "2025-12-01T00:30:00-05:30"},
    {"date_only", "2025-12-01", Timestamp(kDec1, 0, 0), "2025-12-01T00:00:00Z"},
    {"space_short_zone", "2025-12-1 9:00:00.10 -5",
     Timestamp(kDec1 + 14 * 3600, 100'000'000, -18000), "2025-12-01T09:00:00.1-05:00"},
    {"no_zone_is_utc", "2025-12-01t10:00:00", Timestamp(kDec1 + 36000, 0, 0),
     "2025-12-01T10:00:00Z"},
    {"plus_zero_is_z", "2025-12-01T10:00:00+00:00", Timestamp(kDec1 + 36000, 0, 0),
     "2025-12-01T10:00:00Z"},
    {"zero_time", "0001-01-01T00:00:00Z", Timestamp(), "0001-01-01T00:00:00Z"},
    {"before_1970", "1969-12-31T23:59:59.5+01:00", Timestamp(-3601, 500'000'000, 3600),
     "1969-12-31T23:59:59.5+01:00"},
    {"day_out_of_month", "2025-02-29T00:00:00Z", std::nullopt, ""},
    {"hour_24", "2025-12-01T24:00:00Z", std::nullopt, ""},
    {"trailing_text", "2025-12-01T10:00:00Z later", std::nullopt, ""},
    {"time_only", "10:00:00", std::nullopt, ""},
};

class YamlTimestamp : public ::testing::TestWithParam<YamlCase> {};

TEST_P(YamlTimestamp, ParsesAndWritesBack) {
  const auto parsed = Timestamp::parseYaml(GetParam().text);
  EXPECT_EQ(parsed, GetParam().expected);
  if (parsed) {
    EXPECT_EQ(parsed->toRfc3339(), GetParam().written);
  }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, YamlTimestamp, ::testing::ValuesIn(kYamlCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Timestamp, Rfc3339IsStricterThanYaml) {
  EXPECT_TRUE(Timestamp::parseRfc3339("2025-12-01T09:15:02.5+01:00"));
  EXPECT_TRUE(Timestamp::parseRfc3339("2025-12-01t09:15:02z"));
  // parseYaml takes every one of these: a date alone, a blank for the T, a one-digit day, no zone,
  // a point without digits, an offset without minutes.
  for (const char* text :
       {"2025-12-01", "2025-12-01 09:15:02Z", "2025-12-1T09:15:02Z", "2025-12-01T09:15:02",
        "2025-12-01T09:15:02.Z", "2025-12-01T09:15:02+1"}) {
    EXPECT_FALSE(Timestamp::parseRfc3339(text)) << text;
  }
}

TEST(Timestamp, DefaultIsTheZeroTime) {
  EXPECT_TRUE(Timestamp().isZero());
  EXPECT_EQ(Timestamp().toRfc3339(), "0001-01-01T00:00:00Z");
  EXPECT_FALSE(Timestamp::now().isZero());
}

}  // namespace
}  // namespace cuvelo::core
