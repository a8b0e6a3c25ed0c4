#pragma once

// A TCP port on 127.0.0.1 that was free a moment ago: bound to port 0, read back, closed. For a
// server under test that must be told its port before it starts (the settings name it).

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cuvelo::testing {

inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace cuvelo::testing
