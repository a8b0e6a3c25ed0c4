#include "core/local_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

namespace cuvelo::core {
namespace {

using namespace std::chrono;

// Runs a test in a fixed zone given as a POSIX TZ rule (no tzdata needed): Central European
// time, +01:00 in winter and +02:00 from the last Sunday of March.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// 2026-12-15 13:03:07.042 UTC and 2026-07-01 16:30:00.999 UTC.
const SystemTime kWinter = SystemTime(seconds(1797339787) + milliseconds(42));
const SystemTime kSummer = SystemTime(seconds(1782923400) + milliseconds(999));

TEST_F(LocalTime, FormatsInTheZoneOfTheProcess) {
  EXPECT_EQ(formatLocal(kWinter, "%Y-%m-%d_%H-%M-%S"), "2026-12-15_14-03-07");
  EXPECT_EQ(formatLocal(kWinter, "%d.%m.%Y"), "15.12.2026");
  EXPECT_EQ(formatLocal(kSummer, "%d/%m/%y %H:%M:%S"), "01/07/26 18:30:00");
  EXPECT_EQ(localUtcOffsetSeconds(kWinter), 3600);
  EXPECT_EQ(localUtcOffsetSeconds(kSummer), 7200);
}

TEST_F(LocalTime, Rfc3339HasAColonInTheOffsetAndCutsMilliseconds) {
  EXPECT_EQ(localRfc3339(kWinter), "2026-12-15T14:03:07+01:00");
  EXPECT_EQ(localRfc3339(kWinter, Fraction::millis), "2026-12-15T14:03:07.042+01:00");
  EXPECT_EQ(localRfc3339(kSummer, Fraction::millis), "2026-07-01T18:30:00.999+02:00");
}

TEST(MillisOfSecond, StaysInRangeBefore1970) {
  EXPECT_EQ(millisOfSecond(kWinter), 42);
  EXPECT_EQ(millisOfSecond(SystemTime(milliseconds(-1))), 999);
  EXPECT_EQ(millisOfSecond(SystemTime()), 0);
}

}  // namespace
}  // namespace cuvelo::core
