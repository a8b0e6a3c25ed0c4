#pragma once

// Where the backend reads the time: the wall clock (what time it is, for names, logs and the
// plan's dates, turned into local time by the caller) and a monotonic clock (how long something
// took, for periods and deadlines: it never jumps with a time-zone or NTP correction). Tests
// hand in a fake and move it by hand instead of sleeping.

#include <chrono>
#include <ctime>

namespace cuvelo::platform {

class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using MonotonicTime = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual WallTime now() const = 0;
  virtual MonotonicTime monotonic() const = 0;
};

// The operating system's clocks.
Clock& systemClock();

// `time` in the machine's time zone (localtime_r: thread-safe, unlike localtime).
std::tm localTime(Clock::WallTime time);

}  // namespace cuvelo::platform
