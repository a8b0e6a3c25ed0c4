#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/utf8.h"
#include "platform/single_instance.h"

namespace cuvelo::platform {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr size_t kMaxMessageBytes = 64 * 1024;
constexpr int kReadTimeoutMs = 2000;

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(std::exchange(o.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The folder for the lock and the socket: XDG_RUNTIME_DIR (per user, mode 0700 by definition),
// else a folder of our own under /tmp that must belong to us and be closed to others, so that
// nobody else can place a socket we would talk to.
Result<fs::path> runtimeFolder(const std::string& requested) {
  if (!requested.empty()) return fs::path(requested);
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/') {
    return fs::path(xdg);
  }
  fs::path dir = fs::path("/tmp") / ("cuvelo-" + std::to_string(getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errnoText("mkdir"));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return fail(errnoText("lstat"));
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return fail("unsafe runtime folder " + dir.string() + ": not a private folder of this user");
  }
  return dir;
}

Result<sockaddr_un> socketAddress(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof(addr.sun_path)) {
    return fail("socket path too long: " + path.string());
  }
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  return addr;
}

// Reads until the peer closes its side, at most kMaxMessageBytes, each wait bounded.
std::string readAll(int fd) {
  std::string data;
  std::array<char, 4096> buf{};
  while (data.size() < kMaxMessageBytes) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kReadTimeoutMs) <= 0) break;
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    data.append(buf.data(), static_cast<size_t>(n));
  }
  return data;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

class LinuxSingleInstance final : public SingleInstance {
 public:
  LinuxSingleInstance(Fd lock, Fd listener, fs::path socket_path, Handler handler)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)),
        handler_(std::move(handler)) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) == 0) {
      wake_read_.reset(p[0]);
      wake_write_.reset(p[1]);
    }
    thread_ = std::thread([this] { serve(); });
  }

  ~LinuxSingleInstance() override {
    if (wake_write_.valid()) {
      [[maybe_unused]] auto n = ::write(wake_write_.get(), "x", 1);
    }
    if (thread_.joinable()) thread_.join();
    ::unlink(socket_path_.c_str());
  }

 private:
  void serve() {
    for (;;) {
      std::array<pollfd, 2> fds{{{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}}};
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      Fd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn.valid()) continue;
      handle(conn.get());
    }
  }

  void handle(int fd) {
    // Only our own user may hand us a start; anyone else's connection is dropped unread.
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      return;
    }
    SecondStart start;
    try {
      json msg = json::parse(readAll(fd));
      start.args = msg.at("args").get<std::vector<std::string>>();
      start.working_directory = msg.value("cwd", "");
    } catch (const json::exception&) {
      return;
    }
    writeAll(fd, "ok\n");
    // An exception from the handler must not leave this thread: it would end the program.
    try {
      if (handler_) handler_(start);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "second start: handler failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "second start: handler failed\n");
    }
  }

  Fd lock_;
  Fd listener_;
  fs::path socket_path_;
  Handler handler_;
  Fd wake_read_;
  Fd wake_write_;
  std::thread thread_;
};

Result<void> handOver(const fs::path& socket_path, const SecondStart& self) {
  auto addr = socketAddress(socket_path);
  if (!addr) return std::unexpected(addr.error());
  // The message is JSON, which holds only UTF-8: a file name or folder in another encoding
  // (a Latin-1 byte) would make the encoder throw and the hand-over fail, so such bytes travel
  // as U+FFFD.
  std::vector<std::string> args;
  args.reserve(self.args.size());
  for (const auto& arg : self.args) args.push_back(core::toValidUtf8(arg));
  const json msg = {{"args", args}, {"cwd", core::toValidUtf8(self.working_directory)}};
  // The running instance may be between taking the lock and listening; give it two seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.valid()) return fail(errnoText("socket"));
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) == 0) {
      if (!writeAll(sock.get(), msg.dump())) return fail(errnoText("send"));
      ::shutdown(sock.get(), SHUT_WR);
      if (readAll(sock.get()).starts_with("ok")) return {};
      return fail("the running instance did not confirm the hand-over");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail("Cuvelo is already running but does not answer (" + errnoText("connect") + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::acquireOrHandOver(
    const std::string& id, const SecondStart& self, Handler handler,
    const std::string& runtime_dir) {
  auto dir = runtimeFolder(runtime_dir);
  if (!dir) return std::unexpected(dir.error());
  const fs::path lock_path = *dir / (id + ".lock");
  const fs::path socket_path = *dir / (id + ".sock");

  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) return fail(errnoText(("open " + lock_path.string()).c_str()));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail(errnoText("flock"));
    auto handed = handOver(socket_path, self);
    if (!handed) return std::unexpected(handed.error());
    return std::unique_ptr<SingleInstance>();
  }

  // We hold the lock, so a socket file left there belongs to a dead instance.
  ::unlink(socket_path.c_str());
  auto addr = socketAddress(socket_path);
  if (!addr) return std::unexpected(addr.error());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return fail(errnoText("socket"));
  const mode_t old_mask = ::umask(077);
  const int bound =
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr));
  ::umask(old_mask);
  if (bound != 0) return fail(errnoText(("bind " + socket_path.string()).c_str()));
  if (::listen(listener.get(), 8) != 0) return fail(errnoText("listen"));
  return std::make_unique<LinuxSingleInstance>(std::move(lock), std::move(listener), socket_path,
                                               std::move(handler));
}

}  // namespace cuvelo::platform
