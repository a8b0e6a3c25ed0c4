#pragma once

// Local wall-clock time as the log files, mock file names and dates of new plans write it: the
// time zone of the process (TZ, else /etc/localtime), read with localtime_r, so that the
// formatting is safe from any thread.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace cuvelo::core {

using SystemTime = std::chrono::system_clock::time_point;

// The broken-down local time of `at` (whole seconds; tm_gmtoff holds the offset from UTC).
std::tm localTm(SystemTime at);

// `at` as strftime writes `pattern` in local time; at most 63 bytes.
std::string formatLocal(SystemTime at, const char* pattern);

// The offset of local time from UTC at `at`, in seconds (+7200 for CEST).
std::int32_t localUtcOffsetSeconds(SystemTime at);

enum class Fraction { none, millis };

// RFC 3339 in local time with its offset: "2026-12-15T14:03:07+01:00", or with
// Fraction::millis "2026-12-15T14:03:07.042+01:00" (milliseconds cut, not rounded).
std::string localRfc3339(SystemTime at, Fraction fraction = Fraction::none);

// The milliseconds within the second of `at` (0-999, also before 1970).
int millisOfSecond(SystemTime at);

}  // namespace cuvelo::core
