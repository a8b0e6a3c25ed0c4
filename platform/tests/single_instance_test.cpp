/*
 * Plays several program starts inside one process: the first call to acquireOrHandOver with an id
 * and a temporary folder becomes the instance, and a later call with the same id and folder hands
 * its arguments to that instance's handler. The handler stores them in a Received, where the test
 * waits for them. The first result has to stay alive while later starts run, since it is what
 * receives them.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tests/support/fakes.h"

namespace cuvelo::platform {
namespace {

// The handler keeps a pointer to this object, so the tests declare it before the instance: locals
// are destroyed in reverse order and the instance goes first.
struct Received {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<SecondStart> starts;

  SingleInstance::Handler handler() {
    return [this](const SecondStart& s) {
      std::lock_guard lock(mutex);
      starts.push_back(s);
      cv.notify_all();
    };
  }
  std::vector<SecondStart> wait(size_t count) {
    std::unique_lock lock(mutex);
    // The predicate is checked under the lock before sleeping, so a start that arrived earlier is
    // not missed. After 3 s the list is returned as it is, even too short, so callers check its
    // size.
    cv.wait_for(lock, std::chrono::seconds(3), [&] { return starts.size() >= count; });
    return starts;
  }
};

TEST(SingleInstance, ASecondStartHandsOverItsArgumentsAndWorkingDirectory) {
  cuvelo::testing::TempDir dir;
  Received received;
  auto first =
      SingleInstance::acquireOrHandOver("io.test.app", {{}, "/"}, received.handler(), dir.path());
  ASSERT_TRUE(first.has_value()) << first.error().message();
  ASSERT_NE(*first, nullptr);

  auto second = SingleInstance::acquireOrHandOver(
      "io.test.app", {{"show.cuvelo", "--x"}, "/home/op/plans"}, {}, dir.path());
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(*second, nullptr) << "the second start must not become an instance";

  const auto starts = received.wait(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"show.cuvelo", "--x"}));
  EXPECT_EQ(starts[0].working_directory, "/home/op/plans");

  // Once the first instance ends, the next start becomes the instance despite the old files.
  first->reset();
  auto third = SingleInstance::acquireOrHandOver("io.test.app", {{}, "/"}, {}, dir.path());
  ASSERT_TRUE(third.has_value()) << third.error().message();
  EXPECT_NE(*third, nullptr);
}

TEST(SingleInstance, IgnoresGarbageOnTheSocket) {
  cuvelo::testing::TempDir dir;
  Received received;
  auto first =
      SingleInstance::acquireOrHandOver("io.test.app", {{}, "/"}, received.handler(), dir.path());
  ASSERT_TRUE(first.has_value() && *first);

  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The test relies on the socket being named after the id, with ".sock" added, in the folder
  // passed to acquireOrHandOver.
  const std::string path = (dir.path() / "io.test.app.sock").string();
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_GT(::write(fd, "not json", 8), 0);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);

  // A proper hand-over afterwards still works.
  auto second =
      SingleInstance::acquireOrHandOver("io.test.app", {{"a.cuvelo"}, "/w"}, {}, dir.path());
  ASSERT_TRUE(second.has_value()) << second.error().message();
  const auto starts = received.wait(1);
  // Exactly one entry also shows that the garbage did not reach the handler as a start.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args, std::vector<std::string>{"a.cuvelo"});
}

// File names and folders need not be UTF-8 on Linux; the hand-over carries them as JSON, so a
// Latin-1 byte arrives as U+FFFD instead of aborting the hand-over. A throwing handler does not
// end the listening thread: the next start is still received.
TEST(SingleInstance, HandsOverNamesThatAreNotUtf8AndSurvivesAThrowingHandler) {
  cuvelo::testing::TempDir dir;
  Received received;
  bool thrown = false;
  auto first = SingleInstance::acquireOrHandOver(
      "io.test.app", {{}, "/"},
      [&](const SecondStart& s) {
        // exchange returns the old value: the first call gets false, sets the flag and throws; the
        // second gets true and is recorded.
        if (!std::exchange(thrown, true)) throw std::runtime_error("handler failed");
        received.handler()(s);
      },
      dir.path());
  ASSERT_TRUE(first.has_value() && *first);

  // This start meets the throwing handler, yet the hand-over itself must still report success.
  ASSERT_TRUE(
      SingleInstance::acquireOrHandOver("io.test.app", {{"x.cuvelo"}, "/"}, {}, dir.path()));
  auto second = SingleInstance::acquireOrHandOver(
      "io.test.app", {{"Sendung_\xe9.cuvelo", "\xff"}, "/home/Caf\xe9"}, {}, dir.path());
  ASSERT_TRUE(second.has_value()) << second.error().message();
  const auto starts = received.wait(1);
  ASSERT_EQ(starts.size(), 1u);
  // The bytes ef bf bd are U+FFFD in UTF-8; each invalid byte became one of them.
  EXPECT_EQ(starts[0].args,
            (std::vector<std::string>{"Sendung_\xef\xbf\xbd.cuvelo", "\xef\xbf\xbd"}));
  EXPECT_EQ(starts[0].working_directory, "/home/Caf\xef\xbf\xbd");
}

}  // namespace
}  // namespace cuvelo::platform
