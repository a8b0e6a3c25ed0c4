/*
 * Pins that the main target is matched case-sensitively, and that an empty or blank host becomes
 * localhost in the base URL.
 */
#include "vmix/vmix_address.h"

#include <gtest/gtest.h>

namespace cuvelo::vmix {
namespace {

TEST(VmixAddress, TargetAndHostRules) {
  EXPECT_TRUE(isMainTarget("main"));
  EXPECT_FALSE(isMainTarget("Main"));
  EXPECT_FALSE(isMainTarget("ads"));
  EXPECT_EQ(baseUrl("", 8088), "http://localhost:8088");
  EXPECT_EQ(baseUrl(" \t", 8088), "http://localhost:8088");
  EXPECT_EQ(baseUrl("192.168.1.100", 8088), "http://192.168.1.100:8088");
}

}  // namespace
}  // namespace cuvelo::vmix
