#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/process.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn's environment

namespace cuvelo::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string errnoText(int error) {
  return std::strerror(error);
}

// The program and everything it started run in a process group of their own, so a time-out ends
// them all (ffmpeg may start helpers), and the group is reaped here.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

class LinuxProcessRunner final : public ProcessRunner {
 public:
  Result<ProcessResult> run(const ProcessRequest& request) override {
    if (request.argv.empty() || request.argv[0].empty()) return fail("no program");
    const std::string& program = request.argv[0];

    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
      return fail("start " + program + ": " + errnoText(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
      return fail("start " + program + ": " + errnoText(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> argv;
    argv.reserve(request.argv.size() + 1);
    for (const auto& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // A name without a slash is looked up in PATH, as a shell would, but nothing is parsed.
    const bool search = program.find('/') == std::string::npos;
    const int spawned =
        search ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
               : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return fail("start " + program + ": " + errnoText(spawned));
    out_write.reset();
    err_write.reset();

    const auto deadline = Clock::now() + request.timeout;
    ProcessResult result;
    std::array<pollfd, 2> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        killGroup(pid);
        return fail(program + " did not finish within " + std::to_string(request.timeout.count()) +
                    " ms");
      }
      const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left));
      if (ready < 0 && errno != EINTR) {
        const int error = errno;
        killGroup(pid);
        return fail(program + ": " + errnoText(error));
      }
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          fds[i].fd = -1;  // poll skips negative descriptors
          --open_streams;
          continue;
        }
        sinks[i]->append(buffer, static_cast<size_t>(n));
        if (sinks[i]->size() > request.max_output_bytes) {
          killGroup(pid);
          return fail(program + " wrote more than " + std::to_string(request.max_output_bytes) +
                      " bytes");
        }
      }
    }

    // Both streams ended; a program that closed them and goes on running still meets the
    // deadline.
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) return fail(program + ": " + errnoText(errno));
      if (Clock::now() >= deadline) {
        killGroup(pid);
        return fail(program + " did not finish within " + std::to_string(request.timeout.count()) +
                    " ms");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.exit_code = -1;
      result.term_signal = WTERMSIG(status);
    }
    return result;
  }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static LinuxProcessRunner runner;
  return runner;
}

}  // namespace cuvelo::platform
