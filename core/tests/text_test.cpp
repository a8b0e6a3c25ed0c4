#include "core/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace cuvelo::core {
namespace {

struct TrimCase {
  const char* name;
  std::string text;
  std::string blanks;
  std::string both;  // trim
  std::string end;   // trimEnd
};

const TrimCase kTrimCases[] = {
    {"empty", "", std::string(kBlanks), "", ""},
    {"only_blanks", " \t\r\n\v\f", std::string(kBlanks), "", ""},
    {"inner_blanks_stay", "  Input 1 \t", std::string(kBlanks), "Input 1", "  Input 1"},
    {"vertical_tab_and_form_feed", "\v\fx\f\v", std::string(kBlanks), "x", "\v\fx"},
    {"nbsp_is_not_a_blank", "\xc2\xa0x\xc2\xa0", std::string(kBlanks), "\xc2\xa0x\xc2\xa0",
     "\xc2\xa0x\xc2\xa0"},
    {"line_end_only", " ACTS OK\r\n", "\r\n", " ACTS OK", " ACTS OK"},
    {"spaces_only_keep_tabs", "\t key  ", " ", "\t key", "\t key"},
    {"own_set_keeps_vertical_tab", "\vyes \n", " \t\r\n", "\vyes", "\vyes"},
};

void PrintTo(const TrimCase& c, std::ostream* os) {
  *os << c.name;
}

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesOnlyTheGivenBlanksAtTheEnds) {
  const auto& c = GetParam();
  EXPECT_EQ(trim(c.text, c.blanks), c.both);
  EXPECT_EQ(trimEnd(c.text, c.blanks), c.end);
}

INSTANTIATE_TEST_SUITE_P(All, Trim, ::testing::ValuesIn(kTrimCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Trim, DefaultsToTheBlanksOfIsspace) {
  EXPECT_EQ(trim(" \t\r\n\v\fx\f\v\n\r\t "), "x");
  EXPECT_EQ(trimEnd("x \f"), "x");
}

TEST(TrimEnd, LeavesAViewIntoTheText) {
  // The YAML reader measures columns from the start of its views.
  const std::string_view line = "key:   ";
  EXPECT_EQ(trimEnd(line, " ").data(), line.data());
  EXPECT_EQ(trimEnd(line.substr(4), " ").data(), line.data() + 4);
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(toLowerAscii("Show.CUVELO"), "show.cuvelo");
  EXPECT_EQ(toLowerAscii("@[`{ 09"), "@[`{ 09");
  // Latin-1 "À" and the UTF-8 bytes of "É" stay as they are in every locale.
  EXPECT_EQ(toLowerAscii("\xc0\xc3\x89"), "\xc0\xc3\x89");
  EXPECT_EQ(toLowerAscii(""), "");
  EXPECT_EQ(toUpperAscii("con.\xc3\xa9"), "CON.\xc3\xa9");
}

TEST(EqualsIgnoringAsciiCase, ComparesLettersWithoutCase) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("True", "true"));
  EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(equalsIgnoringAsciiCase("true ", "true"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));
}

struct BaseNameCase {
  const char* name;
  std::string path;
  std::string base;
};

const BaseNameCase kBaseNameCases[] = {
    {"plain", "clip.mp4", "clip.mp4"},
    {"unix", "/home/show/clip.mp4", "clip.mp4"},
    {"windows", "C:\\Videos\\Intro\\clip.mp4", "clip.mp4"},
    {"mixed", "C:\\Videos/Intro\\clip.mp4", "clip.mp4"},
    {"trailing_slash", "/home/show/", ""},
    {"empty", "", ""},
};

void PrintTo(const BaseNameCase& c, std::ostream* os) {
  *os << c.name;
}

class BaseName : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseName, IsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(baseName(GetParam().path), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(All, BaseName, ::testing::ValuesIn(kBaseNameCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cuvelo::core
