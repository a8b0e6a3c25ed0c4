#include "vmix/letviz.h"

#include <gtest/gtest.h>

namespace cuvelo::vmix {
namespace {

TEST(LetVizUrl, PathThenParamsVerbatim) {
  EXPECT_EQ(letVizCommandUrl("10.0.0.9", 12400, "/api/play/3", {}).value(),
            "http://10.0.0.9:12400/api/play/3");
  EXPECT_EQ(
      letVizCommandUrl("10.0.0.9", 12400, "/tags/title", {{"a", "1"}, {"value", "x%20y"}}).value(),
      "http://10.0.0.9:12400/tags/title?a=1&value=x%20y");
  // The stored address is used as it is, without the vMix host rule.
  EXPECT_EQ(letVizStatusUrl("", 12400), "http://:12400/status");
  EXPECT_FALSE(letVizCommandUrl("10.0.0.9", 12400, "/tags/title", {{"value", "x y"}}));
}

}  // namespace
}  // namespace cuvelo::vmix
