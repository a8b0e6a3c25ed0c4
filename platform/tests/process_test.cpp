// Real programs through the process runner: output, exit status, time-out, a missing program,
// and arguments that a shell would have read as commands.

#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cuvelo::platform {
namespace {

using namespace std::chrono_literals;

TEST(ProcessRunner, CapturesOutputAndExitStatus) {
  auto echoed = systemProcessRunner().run({{"/bin/echo", "a b", "$(rm -rf /)", "; ls"}, 5s});
  ASSERT_TRUE(echoed) << echoed.error().message();
  EXPECT_EQ(echoed->out, "a b $(rm -rf /) ; ls\n") << "every argument arrives verbatim";
  EXPECT_EQ(echoed->exit_code, 0);
  EXPECT_EQ(echoed->err, "");

  // A bare name is found in PATH; a failing program is a result, with its status and message.
  auto listed = systemProcessRunner().run({{"ls", "/no/such/folder"}, 5s});
  ASSERT_TRUE(listed) << listed.error().message();
  EXPECT_EQ(listed->exit_code, 2);
  EXPECT_NE(listed->err.find("/no/such/folder"), std::string::npos) << listed->err;
  EXPECT_EQ(listed->out, "");
}

TEST(ProcessRunner, LargeOutputOnBothStreamsDoesNotStall) {
  // 1 MiB on standard output: more than a pipe holds, read while the program writes.
  auto big = systemProcessRunner().run({{"/usr/bin/head", "-c", "1048576", "/dev/zero"}, 10s});
  ASSERT_TRUE(big) << big.error().message();
  EXPECT_EQ(big->out.size(), 1048576u);

  auto capped =
      systemProcessRunner().run({{"/usr/bin/head", "-c", "1048576", "/dev/zero"}, 10s, 4096});
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message(), "/usr/bin/head wrote more than 4096 bytes");
}

TEST(ProcessRunner, TimeOutKillsTheProgram) {
  const auto started = std::chrono::steady_clock::now();
  auto slept = systemProcessRunner().run({{"/bin/sleep", "30"}, 200ms});
  ASSERT_FALSE(slept);
  EXPECT_EQ(slept.error().message(), "/bin/sleep did not finish within 200 ms");
  // Not a timing check: only that the 30 s program did not run to its end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(ProcessRunner, MissingOrEmptyProgramIsAnError) {
  auto missing = systemProcessRunner().run({{"/no/such/program", "x"}, 5s});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "start /no/such/program: No such file or directory");
  auto unnamed = systemProcessRunner().run({{"no-such-program-in-path"}, 5s});
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message(), "start no-such-program-in-path: No such file or directory");
  EXPECT_EQ(systemProcessRunner().run({{}, 5s}).error().message(), "no program");
}

}  // namespace
}  // namespace cuvelo::platform
