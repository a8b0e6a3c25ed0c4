#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "net/tcp_stream.h"
#include "net/udp_socket.h"

namespace cuvelo::net {
namespace {

using namespace std::chrono_literals;

// A stop requested from another thread while `wait` blocks; the test's own time-out catches a
// wait that never ends.
template <class F>
auto stoppedWhileWaiting(StopSignal& stop, F wait) {
  auto waiting = std::async(std::launch::async, wait);
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "returned before the stop";
  stop.request();
  return waiting.get();
}

TEST(UdpSocket, ExchangesDatagramsOnLoopback) {
  auto camera = UdpSocket::open("127.0.0.1", 0);
  auto controller = UdpSocket::open("127.0.0.1", 0);
  ASSERT_TRUE(camera) << camera.error().message();
  ASSERT_TRUE(controller) << controller.error().message();
  ASSERT_GT(camera->localPort(), 0);

  // A VISCA "home" command: binary, with a zero byte inside.
  const std::string command("\x81\x01\x06\x04\xff\x00", 6);
  ASSERT_TRUE(controller->sendTo("127.0.0.1", camera->localPort(), command));
  StopSignal never;
  const auto received = camera->receive(5s, never);
  ASSERT_TRUE(received) << received.error().message();
  EXPECT_EQ(received->data, command);
  EXPECT_EQ(received->host, "127.0.0.1");
  EXPECT_EQ(received->port, controller->localPort());

  ASSERT_TRUE(camera->sendTo(received->host, received->port, "\x90\x41\xff"));
  const auto answer = controller->receive(5s, never);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->data, "\x90\x41\xff");
}

TEST(UdpSocket, ReportsTimeOutStopTakenPortAndBadHost) {
  auto socket = UdpSocket::open("127.0.0.1", 0);
  ASSERT_TRUE(socket) << socket.error().message();
  StopSignal stop;
  const auto quiet = socket->receive(20ms, stop);
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error().message(), "timed out");

  const auto stopped = stoppedWhileWaiting(stop, [&] { return socket->receive(60s, stop); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "stopped");

  const int port = socket->localPort();
  const auto taken = UdpSocket::open("127.0.0.1", port);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(),
            "bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");

  EXPECT_FALSE(socket->sendTo("no such host.invalid", 52381, "x"));
  EXPECT_FALSE(socket->sendTo("127.0.0.1", 70000, "x"));
}

// A listening socket on a free loopback port that accepts one connection and keeps it silent.
struct SilentPeer {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  SilentPeer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }
  ~SilentPeer() { ::close(listener); }
};

TEST(TcpStream, ReadEndsOnDeadlineAndOnStop) {
  SilentPeer peer;
  StopSignal stop;
  auto stream = TcpStream::connect("127.0.0.1", peer.port, 5s, stop);
  ASSERT_TRUE(stream) << stream.error().message();
  char buffer[16];
  EXPECT_EQ(stream->readSome(buffer, sizeof buffer, std::chrono::steady_clock::now() + 20ms, stop),
            TcpStream::kTimedOut);
  EXPECT_TRUE(stream->isOpen()) << "a time-out leaves the connection usable";

  const long n = stoppedWhileWaiting(
      stop, [&] { return stream->readSome(buffer, sizeof buffer, TcpStream::kNoDeadline, stop); });
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(stop.waitFor(0ms)) << "the stop stays set";
}

}  // namespace
}  // namespace cuvelo::net
