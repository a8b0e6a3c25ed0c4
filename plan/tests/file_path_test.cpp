/*
 * Checks how a path is prepared for saving a plan: the extension is completed, then the file name
 * is tested for forbidden characters and reserved device names. Two tables cover the steps one by
 * one, and the last test runs them together, where their order decides the outcome.
 */
#include "plan/file_path.h"

#include <gtest/gtest.h>

#include <string>

namespace cuvelo::plan {
namespace {

struct CompleteCase {
  const char* path;
  const char* completed;
};

// A repeated .cuvelo shrinks to one, and a name ending in .cuvelo or .yaml stays as it is. The
// comparison respects case, so show.YAML counts as having no known extension and becomes
// show.YAML.cuvelo.
const CompleteCase kCompletions[] = {
    {"show.cuvelo.cuvelo", "show.cuvelo"},
    {"dir/show.cuvelo.cuvelo.cuvelo", "dir/show.cuvelo"},
    {"show", "show.cuvelo"},
    {"show.yaml", "show.yaml"},
    {"show.YAML", "show.YAML.cuvelo"},
    {"show.Cuvelo", "show.Cuvelo.cuvelo"},
    {"show.yaml.cuvelo", "show.yaml.cuvelo"},
    {"show.txt", "show.txt.cuvelo"},
};

TEST(CompletePlanPath, RepairsAndAppendsTheExtension) {
  for (const auto& c : kCompletions) EXPECT_EQ(completePlanPath(c.path), c.completed) << c.path;
}

struct ValidateCase {
  const char* path;
  const char* error;  // empty: valid
};

// The last element starts after the last slash of either kind. Reserved names are compared without
// regard to case and reported in capitals: Com1 is refused as COM1.
const ValidateCase kValidations[] = {
    {"C:\\Shows\\morning.cuvelo", ""},
    {"/home/a/show.cuvelo", ""},
    {"aux.cuvelo", "filename uses reserved name: AUX"},
    {"Com1", "filename uses reserved name: COM1"},
    {"/shows/nul.yaml", "filename uses reserved name: NUL"},
    {"lPt1.txt", "filename uses reserved name: LPT1"},
    {"com3.cuvelo", ""},     // only the seven names
    {"con.tar.cuvelo", ""},  // only the last extension is removed
    {"console.cuvelo", ""},
    {"a?b.cuvelo", "filename contains forbidden character: ?"},
    {"a*b|c.cuvelo", "filename contains forbidden character: |"},  // checked in list order
    {"<a>.cuvelo", "filename contains forbidden character: <"},
    {"say \"hi\".cuvelo", "filename contains forbidden character: \""},
    {"C:\\dir\\x:y.cuvelo", "filename contains forbidden character: :"},
    {"C:\\dir/a:b\\c.cuvelo", ""},  // only the last element counts
};

TEST(ValidateFilePath, ChecksTheLastElement) {
  for (const auto& c : kValidations) {
    const auto checked = validateFilePath(c.path);
    if (std::string(c.error).empty()) {
      // The message is evaluated only when the check fails, so error() is not called on a valid
      // result.
      EXPECT_TRUE(checked) << c.path << ": " << checked.error().message();
    } else {
      // A wrongly accepted path ends the whole test here, because the next line needs an error to
      // read.
      ASSERT_FALSE(checked) << c.path;
      EXPECT_EQ(checked.error().message(), c.error) << c.path;
    }
  }
}

TEST(PlanPathForWriting, CompletesThenChecks) {
  EXPECT_EQ(planPathForWriting("/shows/morning"), "/shows/morning.cuvelo");

  const auto forbidden = planPathForWriting("/shows/a?b.cuvelo");
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error().message(),
            "invalid file path: filename contains forbidden character: ?");
  // The prefixed error keeps the original one as its cause, so callers can still get at the plain
  // message.
  ASSERT_NE(forbidden.error().cause(), nullptr);
  EXPECT_EQ(forbidden.error().cause()->message(), "filename contains forbidden character: ?");

  // The name as given passes; completed it would be the device AUX.
  const auto reserved = planPathForWriting("/shows/aux.cuvelo.cuvelo");
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().message(), "invalid file path: filename uses reserved name: AUX");
}

}  // namespace
}  // namespace cuvelo::plan
