#include "net/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace cuvelo::net {
namespace {

// The largest payload of a UDP datagram over IPv4.
constexpr std::size_t kMaxDatagram = 65507;

std::string systemMessage(int error) {
  return std::strerror(error);
}

Result<sockaddr_in> resolve(const std::string& host, int port) {
  if (port < 0 || port > 65535) return fail("invalid port " + std::to_string(port));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      rc != 0) {
    return fail("lookup " + host + ": " + ::gai_strerror(rc));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  return address;
}

}  // namespace

Result<UdpSocket> UdpSocket::open(const std::string& bind_host, int port) {
  const auto address = resolve(bind_host, port);
  if (!address) return std::unexpected(address.error());
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("socket: " + systemMessage(errno));
  UdpSocket socket(fd);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return fail("bind " + bind_host + ":" + std::to_string(port) + ": " + systemMessage(errno));
  }
  return socket;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  close();
}

void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int UdpSocket::localPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

Result<> UdpSocket::sendTo(const std::string& host, int port, std::string_view data) {
  if (fd_ < 0) return fail("socket closed");
  if (data.size() > kMaxDatagram) {
    return fail("datagram of " + std::to_string(data.size()) + " bytes is too large");
  }
  const auto address = resolve(host, port);
  if (!address) return std::unexpected(address.error());
  while (true) {
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    if (n >= 0) return {};
    if (errno == EINTR) continue;
    // A full send buffer on a non-blocking socket: datagrams are small; report, do not wait.
    return fail("send to " + host + ":" + std::to_string(port) + ": " + systemMessage(errno));
  }
}

Result<Datagram> UdpSocket::receive(std::chrono::milliseconds timeout, const StopSignal& stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string buffer(kMaxDatagram, '\0');
  while (fd_ >= 0) {
    switch (waitForDescriptor(fd_, POLLIN, deadline, stop)) {
      case Wait::Ready:
        break;
      case Wait::TimedOut:
        return fail("timed out");
      case Wait::Stopped:
        return fail("stopped");
      case Wait::Failed:
        return fail("poll: " + systemMessage(errno));
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return fail("receive: " + systemMessage(errno));
    }
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    buffer.resize(static_cast<std::size_t>(n));
    return Datagram{std::move(buffer), host, ntohs(from.sin_port)};
  }
  return fail("socket closed");
}

}  // namespace cuvelo::net
