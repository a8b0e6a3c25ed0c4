// The web operations against real servers on loopback: a small HTTP responder standing in for
// LEDViz and for the web services of HTTPRequest commands.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "vmix/tests/operations_harness.h"

namespace cuvelo::vmix {
namespace {

using bridge::json;
using testing::AllSettings;

// A port on loopback where nothing listens.
int closedPort() {
  // The port field stays zero, so bind lets the system choose a free port and getsockname reads
  // the choice back. The socket never listens and is closed before returning, so a connection to
  // that port is refused at once instead of timing out.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Answers every HTTP request with one status and body (and closes the connection); records
// "<request line>" and the body of each request.
class Responder {
 public:
  struct Seen {
    std::string line;  // "GET /status HTTP/1.1"
    std::string content_type;
    std::string body;
  };

  // Binds to port zero and reads the chosen port back, so several responders can run side by side.
  // The socket is already listening when the constructor returns, so a client may connect right
  // away.
  Responder() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because `serve` uses `fd_` as soon as it runs.
    thread_ = std::thread([this] { serve(); });
  }
  ~Responder() {
    // The order is stop, join, close: closing first would leave the thread polling a descriptor
    // that is gone or already reused.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // The thread holds `this`, so the object must stay where it was built.
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  int port() const { return port_; }
  void answer(int status, std::string reason, std::string body) {
    // The three fields change under one lock, so a reply cannot mix an old status with a new body.
    // The answer stays in force until the next call.
    std::lock_guard lock(mutex_);
    status_ = status;
    reason_ = std::move(reason);
    body_ = std::move(body);
  }
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms timeout is what lets an idle loop notice `stop_`; without it the join in the
      // destructor would wait for another connection.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      handle(client);
      ::close(client);
    }
  }

  // Reads the head and a Content-Length body (so that closing does not reset the connection
  // under an unread body), then answers.
  void handle(int client) {
    std::string data;
    size_t head_end = std::string::npos;
    size_t wanted = 0;
    // Until the blank line is found the length is unknown. After that the target is head, four
    // separator bytes and body: a head of 100 bytes with Content-Length 2 needs 106 bytes.
    while (head_end == std::string::npos || data.size() < head_end + 4 + wanted) {
      pollfd p{client, POLLIN, 0};
      // A client that stays silent for two seconds is dropped, with no answer and no entry in
      // `seen_`.
      if (::poll(&p, 1, 2000) <= 0) return;
      char buf[4096];
      const ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
      // Searches all the data so far, since the separator may be split between two reads.
      if (head_end == std::string::npos &&
          (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        // The leading "0" makes a missing header parse as 0 instead of throwing, and leaves "2" as
        // "02", still 2 because stoul reads base 10 by default.
        wanted = static_cast<size_t>(
            std::stoul("0" + header(data.substr(0, head_end), "content-length")));
      }
    }
    const std::string head = data.substr(0, head_end);
    std::string reply;
    {
      // The request is recorded before the reply is written, so a test that has its answer will
      // find the request in `seen()`.
      std::lock_guard lock(mutex_);
      seen_.push_back({head.substr(0, head.find("\r\n")), header(head, "content-type"),
                       data.substr(head_end + 4, wanted)});
      reply = "HTTP/1.1 " + std::to_string(status_) + " " + reason_ +
              "\r\nContent-Length: " + std::to_string(body_.size()) +
              "\r\nConnection: close\r\n\r\n" + body_;
    }
    (void)!::write(client, reply.data(), reply.size());
  }

  // The value of a header (name in lower case), "" when missing.
  static std::string header(const std::string& head, const std::string& name) {
    std::istringstream lines(head);
    for (std::string line; std::getline(lines, line);) {
      // getline cuts at the line feed only, so the carriage return of the HTTP line end is still
      // there.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      // Skips the request line, such as "GET /status HTTP/1.1", which has no colon.
      if (colon == std::string::npos) continue;
      std::string key = line.substr(0, colon);
      // tolower is undefined for negative values, hence the cast through unsigned char.
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == name) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "";
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the test's thread sets it while the server thread reads it outside the mutex.
  std::atomic<bool> stop_{false};
  // Guards the answer fields and `seen_`, which both threads touch.
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string reason_ = "OK";
  std::string body_;
  std::vector<Seen> seen_;
};

// The web operations with LEDViz at `letviz_port` (enabled when not 0).
struct Harness : testing::OperationsHarness {
  explicit Harness(int letviz_port = 0) {
    // Port 0 doubles as the switch: it leaves LEDViz disabled, any other port enables it.
    configure([&](AllSettings& c) { c.letviz = {"127.0.0.1", letviz_port, letviz_port != 0}; });
  }
  std::vector<std::string> session() { return log.lines(); }
  std::vector<json> commandLog() { return log.entries(); }
};

json entry(const std::string& target, const std::string& command, const std::string& response,
           bool success) {
  return {{"vmix_type", target},
          {"command", command},
          {"params", ""},
          {"success", success},
          {"response", response}};
}

// --- HTTPRequest commands ---

TEST(SendHTTPRequest, SendsTracesAndMapsTheStatus) {
  Responder service;
  Harness h(0);
  const std::string address = "127.0.0.1:" + std::to_string(service.port()) + "/hook";
  const std::string url = "http://" + address;

  service.answer(204, "No Content", "");
  const auto posted = h.call("SendHTTPRequest", {" post ", address, "{}", ""});
  ASSERT_TRUE(posted.ok) << posted.error;
  EXPECT_EQ(posted.result, 204);
  // Stops the test here if nothing arrived, as the lines below index the first element.
  ASSERT_EQ(service.seen().size(), 1u);
  EXPECT_EQ(service.seen()[0].line, "POST /hook HTTP/1.1");
  EXPECT_EQ(service.seen()[0].content_type, "application/json");
  EXPECT_EQ(service.seen()[0].body, "{}");

  service.answer(404, "Not Found", "no such hook");
  // An empty method becomes GET, and the body given with it is not sent.
  const auto missing = h.call("SendHTTPRequest", {"", url, "ignored", "text/plain"});
  EXPECT_EQ(missing.error, "HTTP 404: Not Found");
  EXPECT_EQ(service.seen()[1].line, "GET /hook HTTP/1.1");
  EXPECT_EQ(service.seen()[1].body, "");

  // A 404 is an error to the caller but still an HTTP_RESPONSE in the log, because the server did
  // answer.
  EXPECT_EQ(h.session(), (std::vector<std::string>{
                             "HTTP_REQUEST POST " + url,
                             "HTTP_RESPONSE POST " + url + " \u2192 204",
                             "HTTP_REQUEST GET " + url,
                             "HTTP_RESPONSE GET " + url + " \u2192 404",
                         }));
}

TEST(SendHTTPRequest, FailuresBeforeAndWithoutAnAnswer) {
  Harness h(0);
  EXPECT_EQ(h.call("SendHTTPRequest", {"GET", "  ", "", ""}).error, "HTTPRequest without URL");
  EXPECT_EQ(h.call("SendHTTPRequest", {"GE T", "example.test", "", ""}).error,
            "invalid method \"GE T\"");
  EXPECT_TRUE(h.session().empty());  // nothing was sent

  // Now the request is valid and fails on the network, so it is logged as tried and then as
  // HTTP_ERROR.
  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  const auto refused = h.call("SendHTTPRequest", {"PUT", url, "", ""});
  ASSERT_FALSE(refused.ok);
  // The wording of the network error is not fixed here; the log only has to carry the same text as
  // the reply.
  EXPECT_EQ(h.session(), (std::vector<std::string>{
                             "HTTP_REQUEST PUT " + url,
                             "HTTP_ERROR PUT " + url + " \u2192 " + refused.error,
                         }));
}

// --- LEDViz ---

TEST(LetViz, CommandAndConnectionTestAgainstTheWall) {
  Responder wall;
  Harness h(wall.port());

  EXPECT_TRUE(h.call("SendLetVizCommand", {"/api/play/3", json::object()}).ok);
  EXPECT_EQ(h.call("TestLetVizConnection").result, true);
  wall.answer(503, "Service Unavailable", "busy");
  // The value is already percent-encoded and must reach the wall unchanged, as "Live%21" and not
  // "Live%2521".
  EXPECT_EQ(h.call("SendLetVizCommand", {"/tags/title", {{"value", "Live%21"}}}).error,
            "LetViz command failed with status 503");
  const auto down = h.call("TestLetVizConnection");
  // A wall that answers 503 makes the connection test succeed with the result false; only a wall
  // that gives no answer makes the call itself fail.
  EXPECT_TRUE(down.ok);
  EXPECT_EQ(down.result, false);

  std::vector<std::string> lines;
  for (const auto& s : wall.seen()) lines.push_back(s.line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "GET /api/play/3 HTTP/1.1",
                       "GET /status HTTP/1.1",
                       "GET /tags/title?value=Live%21 HTTP/1.1",
                       "GET /status HTTP/1.1",
                   }));
  // Connection tests leave no line in the session log. They appear in the command list instead,
  // where the two sent commands add nothing.
  EXPECT_EQ(h.session(), (std::vector<std::string>{
                             "LEDVIZ_TRY Command: /api/play/3",
                             "LETVIZ /api/play/3 none ok HTTP 200",
                             "LEDVIZ_TRY Command: /tags/title",
                             "LETVIZ /tags/title value=Live%21 failed HTTP 503: busy",
                         }));
  EXPECT_EQ(h.commandLog(), (std::vector<json>{
                                entry("letviz", "TEST_CONNECTION", "Status: 200", true),
                                entry("letviz", "TEST_CONNECTION", "Status: 503", false),
                            }));
}

TEST(LetViz, DisabledOrUnreachable) {
  Responder wall;
  {
    Harness disabled(0);
    EXPECT_EQ(disabled.call("SendLetVizCommand", {"/play", json::object()}).error,
              "LetViz disabled");
    EXPECT_EQ(disabled.call("TestLetVizConnection").error, "LetViz disabled");
    // The try line is written even though the command is then refused, while the refused
    // connection test leaves no trace in either log.
    EXPECT_EQ(disabled.session(), std::vector<std::string>{"LEDVIZ_TRY Command: /play"});
    EXPECT_TRUE(disabled.commandLog().empty());
  }
  EXPECT_TRUE(wall.seen().empty());

  // Enabled, but with nobody listening, so both calls get past the disabled check and fail on the
  // network.
  Harness h(closedPort());
  const auto send = h.call("SendLetVizCommand", {"/ftb", {{"a", "1"}}});
  ASSERT_FALSE(send.ok);
  // The "Network error: " prefix belongs to the log line; the caller's error comes without it.
  EXPECT_EQ(h.session().back(), "LETVIZ /ftb a=1 failed Network error: " + send.error);
  const auto test = h.call("TestLetVizConnection");
  ASSERT_FALSE(test.ok);
  EXPECT_EQ(h.commandLog(),
            std::vector<json>{entry("letviz", "TEST_CONNECTION", test.error, false)});
}

TEST(LetViz, CatalogueAsTheUiReceivesIt) {
  // The catalogue is available with LEDViz disabled too.
  Harness h(0);
  const auto reply = h.call("GetLetVizCommands");
  ASSERT_TRUE(reply.ok);
  const json& catalogue = reply.result;
  std::vector<std::pair<std::string, size_t>> shape;
  // Reduces the catalogue to category names and command counts, in order, so a moved or dropped
  // command shows up without listing them all.
  for (const auto& c : catalogue) shape.emplace_back(c["category"], c["commands"].size());
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, size_t>>{
                       {"Transport", 8}, {"Control", 4}, {"Shortcuts", 1}, {"Advanced", 5}}));
  EXPECT_EQ(catalogue[0]["commands"][0], json({{"name", "Play"},
                                               {"command", "/play"},
                                               {"description", "Play current sequence"},
                                               {"params", json::array()}}));
  // Two plain strings in braces make a JSON array here, not an object with the key "tag".
  EXPECT_EQ(catalogue[3]["commands"][2]["params"], json({"tag", "value"}));
}

}  // namespace
}  // namespace cuvelo::vmix
