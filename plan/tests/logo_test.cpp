/*
 * Checks how an uploaded SVG is reduced to a view box and its inner markup for the export, and
 * when the built-in artwork takes its place. A table covers the extraction rules; separate tests
 * cover the log line and the tag detection.
 */
#include "plan/logo.h"

#include <gtest/gtest.h>

namespace cuvelo::plan {
namespace {

struct LogoCase {
  const char* name;
  std::string svg;
  std::string view_box;
  std::string content;  // "" means the built-in artwork
};
// GoogleTest finds this by the type's namespace and prints the case name instead of the whole
// record.
void PrintTo(const LogoCase& c, std::ostream* os) {
  *os << c.name;
}

// Without a viewBox the size comes from width and height, e.g. 400 and 200 give 0 0 400 200, and
// 100 by 100 if both are absent. Missing or blank content discards even a view box that was found,
// so the artwork is never paired with a foreign one.
const LogoCase kCases[] = {
    {"view_box_attribute",
     R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox = '0 0 50 20'>)"
     "\n  <circle r=\"5\"/>\n</svg>\n",
     "0 0 50 20", R"(<circle r="5"/>)"},
    {"width_and_height", R"(<svg width="400" height=200 stroke-width="3"><rect/></svg>)",
     "0 0 400 200", "<rect/>"},
    {"size_absent", R"(<SVG><g/></SVG>)", "0 0 100 100", "<g/>"},
    {"last_end_tag", R"(<svg viewBox="0 0 1 1"><svg><a/></svg><b/></svg>)", "0 0 1 1",
     "<svg><a/></svg><b/>"},
    {"no_end_tag_keeps_defaults", R"(<svg width="400" height="200"><rect/>)", kDefaultLogoViewBox,
     ""},
    {"empty_content_keeps_defaults", R"(<svg viewBox="0 0 9 9">   </svg>)", kDefaultLogoViewBox,
     ""},
    {"not_svg", "<html></html>", kDefaultLogoViewBox, ""},
    {"empty", "", kDefaultLogoViewBox, ""},
};

class ProcessLogo : public ::testing::TestWithParam<LogoCase> {};

TEST_P(ProcessLogo, YieldsViewBoxAndContent) {
  const auto& c = GetParam();
  const auto out = processLogoForExport(c.svg);
  EXPECT_EQ(out.at("viewBox"), c.view_box);
  EXPECT_EQ(out.at("content"), c.content.empty() ? defaultAppLogo() : c.content);
}

INSTANTIATE_TEST_SUITE_P(All, ProcessLogo, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Logo, ExtractionLogsWhatItFound) {
  std::vector<std::string> lines;
  extractSVGContentWithViewBox(
      R"(<svg width="400" height="200"><rect/></svg>)",
      [&](const std::string& c, const std::string& m) { lines.push_back(c + " " + m); });
  // The length counts the characters of the inner markup: <rect/> has 7.
  EXPECT_EQ(lines,
            std::vector<std::string>{"SVG_PROCESS Extracted SVG: viewBox=0 0 400 200, content "
                                     "length=7"});
}

TEST(Logo, BuiltInArtworkIsInnerContent) {
  EXPECT_FALSE(containsSvgTag(defaultAppLogo()));
  EXPECT_TRUE(containsSvgTag("x <SVG y"));
  // The tag is matched in capitals but not in mixed case.
  EXPECT_FALSE(containsSvgTag("<Svg"));
}

}  // namespace
}  // namespace cuvelo::plan
