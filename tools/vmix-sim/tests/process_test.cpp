// The program itself, started as a test script or an operator would start it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "tools/vmix-sim/tests/sim_test_support.h"

namespace cuvelo::vmixsim::testing {
namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;

  explicit Child(std::vector<std::string> args) {
    args.insert(args.begin(), VMIX_SIM_BINARY);
    // Built before fork(): the child of a threaded process may only make system calls.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out_pipe[1], 1);
      ::dup2(err_pipe[1], 2);
      ::close(out_pipe[0]);
      ::close(err_pipe[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    out = out_pipe[0];
    err = err_pipe[0];
  }
  ~Child() {
    if (pid > 0 && !waited_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
  }

  // Everything `fd` delivers until `until` is found, it closes, or the time is up.
  static std::string read(int fd, std::chrono::milliseconds timeout,
                          const std::string& until = {}) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (until.empty() || text.find(until) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    return text;
  }

  // The exit code, or -1 when the program did not end within `timeout`.
  int wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  bool waited_ = false;
};

TEST(Process, PrintsOneLineServesAndEndsOnSigterm) {
  Child child({"--http-port", "0", "--tcp-port", "0"});
  ASSERT_GT(child.pid, 0);
  const std::string line = Child::read(child.out, 10s, "\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      line, m,
      std::regex(R"(vmix-sim listening http=127\.0\.0\.1:(\d+) tcp=127\.0\.0\.1:(\d+)\n)")))
      << line;
  const int http = std::stoi(m[1].str());
  const int tcp = std::stoi(m[2].str());
  EXPECT_NE(http, tcp);

  httplib::Client client("127.0.0.1", http);
  client.set_read_timeout(5s);
  auto res = client.Get("/api");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  TcpClient feed(tcp);
  feed.send("SUBSCRIBE ACTS\r\n");
  EXPECT_TRUE(feed.waitForLine("SUBSCRIBE OK ACTS"));

  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  EXPECT_EQ(child.wait(10s), 0);
  EXPECT_TRUE(feed.closedByPeer());
  EXPECT_EQ(Child::read(child.out, 1s), "");  // nothing after the one line
  EXPECT_EQ(Child::read(child.err, 1s), "");
}

TEST(Process, StopsOnSigintWhileAClientWaitsOnADelay) {
  Child child({});
  const std::string line = Child::read(child.out, 10s, "\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(http=127\.0\.0\.1:(\d+))")));
  httplib::Client client("127.0.0.1", std::stoi(m[1].str()));
  client.set_read_timeout(30s);
  ASSERT_TRUE(client.Post("/sim/fault", R"({"delayMs": 60000})", "application/json"));
  std::thread waiting([&] { client.Get("/api"); });
  std::this_thread::sleep_for(200ms);
  ::kill(child.pid, SIGINT);
  EXPECT_EQ(child.wait(10s), 0);
  waiting.join();
}

struct BadStart {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* message;
};

const BadStart kBadStarts[] = {
    {"UnknownOption", {"--port", "1"}, 2, "unknown option --port"},
    {"PortNotANumber", {"--http-port", "eighty"}, 2, "--http-port needs a port from 0 to 65535"},
    {"MissingScenario",
     {"--scenario", "/nonexistent/vmix-sim.json"},
     2,
     "cannot read the scenario"},
    {"BadScenario",
     {"--scenario", "{bad}"},
     1,
     "bad.json: scenario.inputs[0].type: required, for example \"Video\""},
};

class ProcessStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(ProcessStart, FailsWithAReason) {
  // "{bad}" stands for a scenario file whose input has no type.
  const auto bad = std::filesystem::temp_directory_path() /
                   ("vmix-sim-" + std::to_string(::getpid()) + "-bad.json");
  { std::ofstream(bad) << R"({"inputs": [{"title": "Camera1"}]})"; }
  auto args = GetParam().args;
  for (auto& a : args) {
    if (a == "{bad}") a = bad.string();
  }
  Child child(args);
  EXPECT_EQ(child.wait(10s), GetParam().code);
  const std::string err = Child::read(child.err, 2s);
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
  EXPECT_EQ(Child::read(child.out, 1s), "");
  std::filesystem::remove(bad);
}

INSTANTIATE_TEST_SUITE_P(Bad, ProcessStart, ::testing::ValuesIn(kBadStarts),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cuvelo::vmixsim::testing
