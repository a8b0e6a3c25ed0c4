#pragma once

// A TCP client connection whose every wait (connect, read, write) also ends on a stop request,
// so a background loop that sits in a read for minutes still stops at once.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "net/stop_signal.h"
#include "platform/error.h"

namespace cuvelo::net {

class TcpStream {
 public:
  static constexpr SteadyTime kNoDeadline = net::kNoDeadline;

  // Resolves `host` and connects to the first address that answers within `timeout` (all
  // addresses together). Fails with the system's reason, "connect timed out" or "stopped".
  static Result<TcpStream> connect(const std::string& host, int port,
                                   std::chrono::milliseconds timeout, const StopSignal& stop);

  TcpStream() = default;
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  ~TcpStream();

  bool isOpen() const { return fd_ >= 0; }
  void close();

  // Sends all of `data` before `deadline`.
  bool sendAll(std::string_view data, SteadyTime deadline, const StopSignal& stop);
  // Waits for data until `deadline` and reads what has arrived, at most `size` bytes.
  // > 0: bytes read; 0: the peer ended the stream; kTimedOut: the deadline passed with nothing to
  // read (the connection stays usable); any other value < 0: error or stop.
  static constexpr long kTimedOut = -2;
  long readSome(char* buffer, size_t size, SteadyTime deadline, const StopSignal& stop);

  // TCP keepalive: after `idle` without traffic the kernel probes every `interval` and ends the
  // connection after `count` unanswered probes, so a peer that lost power or its cable ends a
  // waiting read within idle + interval * count instead of never. False when the system refuses.
  bool setKeepAlive(std::chrono::seconds idle, std::chrono::seconds interval, int count);

 private:
  explicit TcpStream(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace cuvelo::net
