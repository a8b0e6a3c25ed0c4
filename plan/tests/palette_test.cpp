/*
 * Checks the colour lookups by name. An unknown cue colour falls back to Standard, while an
 * unknown category yields an empty text, so callers can tell the two apart.
 */
#include "plan/palette.h"

#include <gtest/gtest.h>

namespace cuvelo::plan {
namespace {

TEST(CueColor, MapsAliasesAndFallsBackToStandard) {
  EXPECT_EQ(cueColor("Purple", Theme::kDark).name, "Violett");
  EXPECT_EQ(cueColor("Purple", Theme::kDark).background, "#7c3aed");
  EXPECT_EQ(cueColor("Weiss", Theme::kDark).background, "#e5e7eb");
  // Only the spelling with ss is an alias; with ß the name is unknown and gives Standard.
  EXPECT_EQ(cueColor("Weiß", Theme::kLight).name, "Standard");
  EXPECT_EQ(cueColor("Black", Theme::kLight).background, "#374151");
  EXPECT_EQ(cueColor("Schwarz", Theme::kDark).name, "Standard");
  EXPECT_EQ(cueColor("", Theme::kLight).text, "#333333");
  EXPECT_EQ(cueColor("Magenta", Theme::kDark).text, "#ffffff");
  EXPECT_EQ(cuePalette(Theme::kLight).size(), 17u);
}

TEST(CategoryColor, KnowsTheStandardAndSixteenCustomCategories) {
  EXPECT_EQ(categoryColor("Aqua"), "#0891b2");
  EXPECT_EQ(categoryColor("Custom1"), "#64748b");
  EXPECT_EQ(categoryColor("Custom16"), "#64748b");
  EXPECT_EQ(categoryColor("Custom17"), "");
  // The number must be written without a leading zero and end at 16.
  EXPECT_EQ(categoryColor("Custom01"), "");
  EXPECT_EQ(categoryColor("aqua"), "");
}

}  // namespace
}  // namespace cuvelo::plan
