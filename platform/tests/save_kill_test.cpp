// The plan file survives a save loop killed at random moments: afterwards it is the old or the
// new plan byte for byte, and the next save leaves no temporary file behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/file_util.h"
#include "tests/support/fakes.h"

namespace cuvelo::platform {
namespace {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child startSaveLoop(const fs::path& plan, const fs::path& refs) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::execl(CUVELO_SAVE_LOOP, CUVELO_SAVE_LOOP, plan.c_str(), refs.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// Waits up to 5 s for the loop's "ready" line.
bool waitReady(const Child& child) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.find("ready\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{child.out, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[64];
    const ssize_t n = ::read(child.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto name = e.path().filename().string();
    if (name.starts_with(".show.cuvelo.")) names.push_back(name);
  }
  return names;
}

TEST(SaveKillProcess, KilledSavesLeaveTheOldOrNewPlanAndTheNextSaveCleansUp) {
  cuvelo::testing::TempDir dir;
  const fs::path plan = dir.path() / "show.cuvelo";
  const fs::path refs = dir.path() / "refs";
  fs::create_directories(refs);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Up to 20 ms: a few saves of the 500-cue plan, so most kills land inside one.
  std::uniform_int_distribution<int> pause_us(0, 20000);

  // 30 kills, then more (bounded) until the last one left a temporary file: otherwise the final
  // check would prove nothing.
  constexpr int kKills = 30;
  constexpr int kMaxKills = 200;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string a;
  std::string b;
  int kills = 0;
  int left_behind = 0;
  bool last_left_one = false;
  while (kills < kKills ||
         (!last_left_one && kills < kMaxKills && std::chrono::steady_clock::now() < give_up)) {
    const Child child = startSaveLoop(plan, refs);
    ASSERT_GT(child.pid, 0);
    const bool ready = waitReady(child);
    if (ready) ::usleep(static_cast<useconds_t>(pause_us(rng)));
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.out);
    ASSERT_TRUE(ready) << "the save loop did not start";
    ++kills;
    if (a.empty()) {
      a = *readWholeFile(refs / "a");
      b = *readWholeFile(refs / "b");
      ASSERT_NE(a.size(), b.size());
    }

    const auto now = readWholeFile(plan);
    ASSERT_TRUE(now) << now.error().message();
    ASSERT_TRUE(*now == a || *now == b)
        << "kill " << kills << " left " << now->size() << " bytes; the plan has " << a.size()
        << " or " << b.size();
    last_left_one = !temporaries(dir.path()).empty();
    if (last_left_one) ++left_behind;
  }
  RecordProperty("kills", kills);
  RecordProperty("kills_inside_a_save", left_behind);
  ASSERT_TRUE(last_left_one) << "no kill in " << kills << " landed inside a save";

  ASSERT_TRUE(writeFileAtomically(plan, b));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(*readWholeFile(plan), b);
}

}  // namespace
}  // namespace cuvelo::platform
