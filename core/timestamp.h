#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cuvelo::core {

// A point in time together with the UTC offset it was given in, so that a plan read from a file
// writes its `created`/`modified` back with the same offset. The default value is the zero time,
// 0001-01-01T00:00:00Z, which is what a plan without those keys holds.
class Timestamp {
 public:
  // Seconds from 1970-01-01T00:00:00Z to 0001-01-01T00:00:00Z.
  static constexpr std::int64_t kZeroUnixSeconds = -62135596800;

  Timestamp() = default;
  // `offset_seconds` is the zone's offset east of UTC; it is kept to whole minutes, as RFC 3339
  // cannot express more. `nanos` must be in 0 … 999'999'999.
  Timestamp(std::int64_t unix_seconds, std::int32_t nanos, std::int32_t offset_seconds);

  // Now, in the local zone's offset.
  static Timestamp now();
  // `time`, in the local zone's offset at that time.
  static Timestamp at(std::chrono::system_clock::time_point time);

  // RFC 3339 with or without fractional seconds: "2025-12-01T09:15:02.5+01:00", "…Z".
  static std::optional<Timestamp> parseRfc3339(std::string_view text);
  // Every form of a YAML timestamp: RFC 3339, a space instead of "T", one-digit month, day and
  // hour, a zone like " -5" or none (UTC), or a date alone (its midnight, UTC).
  static std::optional<Timestamp> parseYaml(std::string_view text);

  // RFC 3339 with as many fractional digits as needed and "Z" for a zero offset.
  std::string toRfc3339() const;

  bool isZero() const {
    return unix_seconds_ == kZeroUnixSeconds && nanos_ == 0 && offset_seconds_ == 0;
  }
  std::int64_t unixSeconds() const { return unix_seconds_; }
  std::int32_t nanos() const { return nanos_; }
  std::int32_t offsetSeconds() const { return offset_seconds_; }

  bool operator==(const Timestamp&) const = default;

 private:
  std::int64_t unix_seconds_ = kZeroUnixSeconds;
  std::int32_t nanos_ = 0;
  std::int32_t offset_seconds_ = 0;
};

}  // namespace cuvelo::core
