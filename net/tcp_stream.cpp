#include "net/tcp_stream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace cuvelo::net {
namespace {

std::string systemMessage(int error) {
  return std::strerror(error);
}

}  // namespace

Result<TcpStream> TcpStream::connect(const std::string& host, int port,
                                     std::chrono::milliseconds timeout, const StopSignal& stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Name resolution cannot be interrupted; addresses and names from /etc/hosts answer at once.
  if (const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      rc != 0) {
    return fail(std::string("lookup ") + host + ": " + ::gai_strerror(rc));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

  std::string last_error = "no address";
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      last_error = systemMessage(errno);
      continue;
    }
    TcpStream stream(fd);
    // ACTS lines are small and should leave at once; set before connect() so that a connection
    // that completes at once (loopback) has it too.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return stream;
    if (errno != EINPROGRESS) {
      last_error = systemMessage(errno);
      continue;
    }
    switch (waitForDescriptor(fd, POLLOUT, deadline, stop)) {
      case Wait::Stopped:
        return fail("stopped");
      case Wait::TimedOut:
        return fail("connect timed out");
      case Wait::Failed:
        last_error = systemMessage(errno);
        continue;
      case Wait::Ready:
        break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) return stream;
    last_error = systemMessage(error);
  }
  return fail("dial " + host + ":" + std::to_string(port) + ": " + last_error);
}

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

TcpStream::~TcpStream() {
  close();
}

void TcpStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TcpStream::sendAll(std::string_view data, SteadyTime deadline, const StopSignal& stop) {
  while (!data.empty()) {
    if (fd_ < 0) return false;
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitForDescriptor(fd_, POLLOUT, deadline, stop) != Wait::Ready) return false;
      continue;
    }
    return false;
  }
  return true;
}

long TcpStream::readSome(char* buffer, size_t size, SteadyTime deadline, const StopSignal& stop) {
  while (fd_ >= 0) {
    switch (waitForDescriptor(fd_, POLLIN, deadline, stop)) {
      case Wait::Ready:
        break;
      case Wait::TimedOut:
        return kTimedOut;
      case Wait::Stopped:
      case Wait::Failed:
        return -1;
    }
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    return -1;
  }
  return -1;
}

bool TcpStream::setKeepAlive(std::chrono::seconds idle, std::chrono::seconds interval, int count) {
  if (fd_ < 0) return false;
  const int on = 1;
  const int idle_s = static_cast<int>(std::max<long long>(1, idle.count()));
  const int interval_s = static_cast<int>(std::max<long long>(1, interval.count()));
  const int probes = std::max(1, count);
  return ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

}  // namespace cuvelo::net
