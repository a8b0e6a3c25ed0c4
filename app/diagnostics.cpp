#include "app/diagnostics.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iostream>
#include <mutex>
#include <string>

namespace cuvelo::app {
namespace {

// Lines the console did not take since the last one it did.
size_t g_dropped = 0;

// Writes `text` to standard output only as far as it goes without waiting: a pipe nobody reads
// (a launcher, a test harness) or a terminal stopped with Ctrl-S would otherwise hold every
// operation that logs, vMix sends included, for as long as it stays full. A pipe that polls
// writable takes PIPE_BUF bytes at once, so each piece is written whole or not at all.
bool writeWithoutWaiting(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return false;
    const size_t piece = std::min<size_t>(PIPE_BUF, text.size() - done);
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::mutex& printMutex() {
  static std::mutex mutex;
  return mutex;
}

void printLine(std::ostream& out, std::string_view line) {
  std::lock_guard lock(printMutex());
  if (&out != &std::cout) {
    out << line << '\n';
    out.flush();
    return;
  }
  std::string text;
  if (g_dropped > 0) {
    text = "(" + std::to_string(g_dropped) + " lines not shown: the console did not take them)\n";
  }
  text.append(line);
  text += '\n';
  // Whatever else went through std::cout stays in order before this line.
  std::cout.flush();
  if (writeWithoutWaiting(text)) {
    g_dropped = 0;
  } else {
    ++g_dropped;
  }
}

}  // namespace cuvelo::app
