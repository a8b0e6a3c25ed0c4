#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace cuvelo::core {
namespace {

#define R "\xef\xbf\xbd"  // U+FFFD

struct Case {
  const char* name;
  std::string in;
  std::string out;  // == in when valid
};

const Case kCases[] = {
    {"empty", "", ""},
    {"ascii", "Input 1", "Input 1"},
    {"long_ascii_then_latin1", "ACTS OK InputPlaying 12345678\xe9",
     "ACTS OK InputPlaying 12345678" R},
    {"two_to_four_bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac",
     "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xac"},
    {"edges", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
     "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
    {"latin1_byte", "Input\xe9 1", "Input" R " 1"},
    {"raw_nel",
     "b\x85"
     "c",
     "b" R "c"},
    {"lone_continuations", "\x80\xbf", R R},
    {"overlong_two_bytes", "\xc0\xaf", R R},
    {"overlong_three_bytes", "\xe0\x80\xaf", R R R},
    {"overlong_four_bytes", "\xf0\x8f\xbf\xbf", R R R R},
    {"surrogate", "\xed\xa0\x80", R R R},
    {"past_10ffff", "\xf4\x90\x80\x80", R R R R},
    {"f5_and_ff", "\xf5\xff", R R},
    {"truncated_three_at_end", "a\xe2\x82", "a" R},
    {"truncated_four_then_ascii",
     "\xf0\x9f\x8e"
     "x",
     R "x"},
    {"truncated_then_valid", "\xe2\x82\xc3\xa9", R "\xc3\xa9"},
    {"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
};

class Utf8 : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8, RepairsEachMaximalSubpartOnce) {
  const Case& c = GetParam();
  EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
  EXPECT_EQ(toValidUtf8(c.in), c.out);
  EXPECT_TRUE(isValidUtf8(toValidUtf8(c.in)));
  std::string in_place = c.in;
  EXPECT_EQ(makeValidUtf8(in_place), c.in != c.out);
  EXPECT_EQ(in_place, c.out);
}

INSTANTIATE_TEST_SUITE_P(All, Utf8, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AppendUtf8, EncodesScalarsAndReplacesTheRest) {
  std::string out;
  for (const char32_t code :
       {U'A', U'\u0085', U'\u2028', U'\U0001F3AC', char32_t{0xd800}, char32_t{0x110000}}) {
    appendUtf8(out, code);
  }
  EXPECT_EQ(out, "A\xc2\x85\xe2\x80\xa8\xf0\x9f\x8e\xac" R R);
}

}  // namespace
}  // namespace cuvelo::core
