#pragma once

// A UDP socket for request/answer protocols on the LAN (VISCA over IP: a command datagram to a
// camera's port 52381, its acknowledgement and completion back): send a datagram to host:port,
// receive one with a time-out that also ends on a stop request.

#include <chrono>
#include <string>
#include <string_view>

#include "net/stop_signal.h"
#include "platform/error.h"

namespace cuvelo::net {

struct Datagram {
  std::string data;
  std::string host;  // the sender's IPv4 address, "192.168.1.20"
  int port = 0;
};

class UdpSocket {
 public:
  // A socket bound to `bind_host` (an IPv4 address; "0.0.0.0" for every interface) and `port`
  // (0: any free port). Fails with the system's reason, e.g. "bind 0.0.0.0:52381: Address
  // already in use".
  static Result<UdpSocket> open(const std::string& bind_host = "0.0.0.0", int port = 0);

  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  ~UdpSocket();

  bool isOpen() const { return fd_ >= 0; }
  void close();
  // The bound port (the one the system chose for port 0); 0 when closed.
  int localPort() const;

  // Sends `data` as one datagram to `host` (an IPv4 address or a name) and `port`.
  Result<> sendTo(const std::string& host, int port, std::string_view data);

  // Waits until `timeout` for one datagram (at most 64 KiB) and returns it. Errors: "timed
  // out", "stopped" or the system's reason.
  Result<Datagram> receive(std::chrono::milliseconds timeout, const StopSignal& stop);

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace cuvelo::net
