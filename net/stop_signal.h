#pragma once

// A stop request that every wait of a background loop also watches (sockets, sleeps), so that a
// loop sitting in a read or a sleep for minutes still stops at once.

#include <atomic>
#include <chrono>

namespace cuvelo::net {

using SteadyTime = std::chrono::steady_clock::time_point;

// Set once, never cleared. Every wait given this signal returns as soon as it is set.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void request();
  bool requested() const { return requested_.load(); }
  // Waits up to `timeout`; true when the stop was requested (before or during the wait).
  bool waitFor(std::chrono::milliseconds timeout) const;
  bool waitUntil(SteadyTime deadline) const;

  // Becomes readable once the stop is requested; for poll().
  int fd() const { return fd_; }

 private:
  int fd_ = -1;  // eventfd
  std::atomic<bool> requested_{false};
};

inline constexpr SteadyTime kNoDeadline = SteadyTime::max();

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits until `fd` reports `events` (poll(2) flags), the stop or the deadline (kNoDeadline:
// none). A stop wins over readiness.
Wait waitForDescriptor(int fd, short events, SteadyTime deadline, const StopSignal& stop);

}  // namespace cuvelo::net
