#include "net/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace cuvelo::net {
namespace {

// poll() timeout for `deadline`, rounded up so a wait never ends early; -1 for none.
int pollTimeout(SteadyTime deadline) {
  if (deadline == kNoDeadline) return -1;
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= SteadyTime::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 24LL * 3600 * 1000));
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignal::request() {
  if (requested_.exchange(true)) return;
  const uint64_t one = 1;
  // The counter stays non-zero: every later poll sees the descriptor readable.
  [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

bool StopSignal::waitFor(std::chrono::milliseconds timeout) const {
  return waitUntil(std::chrono::steady_clock::now() + timeout);
}

bool StopSignal::waitUntil(SteadyTime deadline) const {
  while (!requested()) {
    pollfd p{fd_, POLLIN, 0};
    const int timeout = pollTimeout(deadline);
    const int n = ::poll(&p, 1, timeout);
    if (n < 0 && errno != EINTR) return requested();
    if (n == 0 && (timeout == 0 || std::chrono::steady_clock::now() >= deadline)) break;
  }
  return requested();
}

Wait waitForDescriptor(int fd, short events, SteadyTime deadline, const StopSignal& stop) {
  while (true) {
    if (stop.requested()) return Wait::Stopped;
    pollfd fds[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
    const int timeout = pollTimeout(deadline);
    const int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (stop.requested()) return Wait::Stopped;
    if (n == 0) {
      if (timeout == 0 || std::chrono::steady_clock::now() >= deadline) return Wait::TimedOut;
      continue;
    }
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

}  // namespace cuvelo::net
