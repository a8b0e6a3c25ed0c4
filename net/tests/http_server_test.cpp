#include "net/http_server.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_socket.h"

namespace cuvelo::net {
namespace {

using namespace std::chrono_literals;
using testing::Socket;

constexpr size_t kLimit = 1024;

// Admits what shows "Bearer secret" (proven, bodies up to kLimit); refuses the rest with 401.
Admission admitBearer(const httplib::Request& req, httplib::Response& res) {
  if (req.get_header_value("Authorization") == "Bearer secret") {
    return {.serve = true, .proven = true, .body_limit = kLimit};
  }
  res.status = 401;
  res.set_content("unauthorized\n", "text/plain");
  return {};
}

// A server on a free loopback port with two routes, served from a thread of its own.
struct Serving {
  HttpServer server;
  std::thread thread;

  explicit Serving(HttpServerLimits limits = {}) : server(std::move(limits), admitBearer) {
    server.routes().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("pong", "text/plain");
    });
    server.routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    EXPECT_TRUE(server.bind("127.0.0.1", 0).has_value());
    thread = std::thread([this] { server.run(); });
  }
  ~Serving() {
    server.stop();
    thread.join();
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(5s);
    c.set_bearer_token_auth("secret");
    return c;
  }
};

const std::string kProvenPing =
    "GET /ping HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret\r\n\r\n";

TEST(HttpServer, TheAdmissionCheckAndTheBodyLimitRunBeforeTheBody) {
  Serving r;
  const struct {
    const char* what;
    std::string head;
    const char* status;
    bool closes;  // a refused body cannot be skipped: the connection ends
  } cases[] = {
      {"no credential, no body", "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n", "401", false},
      {"no credential, a body of 100 MiB",
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", "401", true},
      {"no credential, a chunked body",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "401", true},
      {"over the limit",
       "POST /echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret\r\nContent-Length: " +
           std::to_string(kLimit + 1) + "\r\n\r\n",
       "413", true},
      {"over the limit, waiting for 100 Continue",
       "POST /echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret\r\nExpect: "
       "100-continue\r\nContent-Length: " +
           std::to_string(kLimit + 1) + "\r\n\r\n",
       "413", true},
      {"at the limit",
       "POST /echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer secret\r\nContent-Length: " +
           std::to_string(kLimit) + "\r\n\r\n" + std::string(kLimit, 'a'),
       "200", false},
  };
  for (const auto& c : cases) {
    Socket s(r.server.port());
    ASSERT_TRUE(s.send(c.head)) << c.what;
    const std::string reply = s.readUntil("\r\n\r\n");
    EXPECT_TRUE(reply.starts_with(std::string("HTTP/1.1 ") + c.status)) << c.what << ": " << reply;
    if (c.closes) {
      EXPECT_TRUE(s.closedByPeer()) << c.what;
    } else {
      // Kept alive: the next request on it is served.
      ASSERT_TRUE(s.send(kProvenPing)) << c.what;
      EXPECT_NE(s.readUntil("pong").find("pong"), std::string::npos) << c.what;
    }
  }
  // The body that follows a refusal is never read as requests: sending it soon fails.
  Socket anonymous(r.server.port());
  ASSERT_TRUE(
      anonymous.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n"));
  EXPECT_TRUE(anonymous.readUntil("\r\n\r\n").starts_with("HTTP/1.1 401"));
  const std::string chunk(64 * 1024, 'x');
  size_t sent = 0;
  while (sent < 16 * 1024 * 1024 && anonymous.send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, 16u * 1024 * 1024);
}

TEST(HttpServer, ANewcomerTakesTheOldestUnprovenSlotAndIsRefusedOnlyWhenAllAreProven) {
  Serving r(HttpServerLimits{.max_connections = 4, .max_unproven = 2, .busy_text = "all taken"});
  // Two unproven connections fill their share; a third takes the oldest one's slot.
  Socket first(r.server.port());
  Socket second(r.server.port());
  std::this_thread::sleep_for(100ms);  // accepted in this order
  Socket third(r.server.port());
  EXPECT_TRUE(first.closedByPeer());
  EXPECT_FALSE(second.closedByPeer(200ms));
  // Proven connections keep their slots: with four of them, a newcomer is refused.
  ASSERT_TRUE(second.send(kProvenPing));
  ASSERT_NE(second.readUntil("pong").find("pong"), std::string::npos);
  ASSERT_TRUE(third.send(kProvenPing));
  ASSERT_NE(third.readUntil("pong").find("pong"), std::string::npos);
  std::vector<Socket> more;
  for (int i = 0; i < 2; ++i) {
    more.emplace_back(r.server.port());
    ASSERT_TRUE(more.back().send(kProvenPing));
    ASSERT_NE(more.back().readUntil("pong").find("pong"), std::string::npos) << i;
  }
  Socket refused(r.server.port());
  const std::string reply = refused.readUntil("all taken");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 503")) << reply;
  EXPECT_NE(reply.find("all taken"), std::string::npos) << reply;
  // The proven ones are still served.
  ASSERT_TRUE(second.send(kProvenPing));
  EXPECT_NE(second.readUntil("pong").find("pong"), std::string::npos);
}

TEST(HttpServer, SlowClientsNeitherDelayRequestsNorStayForever) {
  Serving r;
  r.server.setRequestDeadline(500ms);
  // A hundred connections, each with a request that never finishes arriving.
  std::vector<Socket> slow;
  for (int i = 0; i < 100; ++i) {
    slow.emplace_back(r.server.port());
    ASSERT_TRUE(slow.back().send("POST /echo HTTP/1.1\r\nHo"));
  }
  auto c = r.client();
  c.set_read_timeout(3s);
  auto res = c.Get("/ping");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "pong");
  // Trickling a byte at a time does not buy more time than the deadline.
  Socket trickle(r.server.port());
  std::atomic<bool> closed{false};
  std::thread reader([&] { closed = trickle.closedByPeer(5000ms); });
  const std::string head = "GET /ping HTTP/1.1\r\nX-Slow: ";
  for (int i = 0; i < 40 && !closed; ++i) {
    if (!trickle.send(i < static_cast<int>(head.size()) ? head.substr(i, 1) : "a")) break;
    std::this_thread::sleep_for(100ms);
  }
  reader.join();
  EXPECT_TRUE(closed.load());
}

TEST(HttpServer, ConnectionsThatTrickleAreCutAndLeaveRoomForProvenOnes) {
  Serving r;  // the browser host's limits: 512 connections, 384 of them unproven
  r.server.setRequestDeadline(2s);
  // More connections than the server serves at once, each sending one header line every 200 ms:
  // every line comes long before any idle time runs out, the head as a whole never comes.
  std::vector<Socket> slow;
  for (size_t i = 0; i < r.server.limits().max_connections + 16; ++i) {
    slow.emplace_back(r.server.port());
    ASSERT_TRUE(slow.back().send("GET /ping HTTP/1.1\r\n"));
  }
  std::vector<bool> closed(slow.size(), false);
  std::atomic<bool> all_closed{false};
  std::thread trickler([&] {
    for (int round = 0; round < 75 && !all_closed; ++round) {  // 15 s at most
      std::this_thread::sleep_for(200ms);
      bool open = false;
      for (size_t i = 0; i < slow.size(); ++i) {
        if (closed[i]) continue;
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::recv(slow[i].fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        }
        closed[i] = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                    !slow[i].send("X-Line-" + std::to_string(round) + ": a\r\n");
        open = open || !closed[i];
      }
      all_closed = !open;
    }
  });
  // A client with the credential gets through while they hold their connections.
  auto c = r.client();
  auto call = c.Post("/echo", "abc", "text/plain");
  auto page = c.Get("/ping");
  trickler.join();
  ASSERT_TRUE(call);
  ASSERT_EQ(call->status, 200);
  EXPECT_EQ(call->body, "3");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(all_closed.load()) << std::count(closed.begin(), closed.end(), false)
                                 << " connections still open";
}

TEST(HttpServer, AcceptedConnectionsSendWithoutDelay) {
  // Nagle's algorithm would hold the last segment of a reply until the client's delayed
  // acknowledgement (~40 ms) on every reused connection.
  Serving r;
  auto c = r.client();
  c.set_keep_alive(true);
  ASSERT_TRUE(c.Get("/ping"));
  int checked = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(dir)) {
      const int fd = std::atoi(e->d_name);
      sockaddr_in local{}, peer{};
      socklen_t len = sizeof local;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
          local.sin_family != AF_INET || ntohs(local.sin_port) != r.server.port()) {
        continue;
      }
      len = sizeof peer;
      if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
      int on = 0;
      len = sizeof on;
      ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
      EXPECT_NE(on, 0) << "fd " << fd;
      ++checked;
    }
    ::closedir(dir);
  }
  EXPECT_GE(checked, 1);
}

}  // namespace
}  // namespace cuvelo::net
