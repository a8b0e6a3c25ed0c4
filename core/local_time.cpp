#include "core/local_time.h"

#include <cstdio>

namespace cuvelo::core {

std::tm localTm(SystemTime at) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&secs, &local);
  return local;
}

std::string formatLocal(SystemTime at, const char* pattern) {
  const std::tm local = localTm(at);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, n);
}

std::int32_t localUtcOffsetSeconds(SystemTime at) {
  return static_cast<std::int32_t>(localTm(at).tm_gmtoff);
}

int millisOfSecond(SystemTime at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
  const int millis = static_cast<int>(ms.count() % 1000);
  return millis < 0 ? millis + 1000 : millis;
}

std::string localRfc3339(SystemTime at, Fraction fraction) {
  const std::tm local = localTm(at);
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (fraction == Fraction::millis) {
    n += static_cast<std::size_t>(
        std::snprintf(text + n, sizeof text - n, ".%03d", millisOfSecond(at)));
  }
  std::string out(text, n);
  // strftime's %z gives +0200; RFC 3339 wants +02:00.
  char zone[16];
  const std::size_t zone_size = std::strftime(zone, sizeof zone, "%z", &local);
  if (zone_size == 5) {
    out.append(zone, 3).append(":").append(zone + 3, 2);
  } else {
    out.append(zone, zone_size);
  }
  return out;
}

}  // namespace cuvelo::core
