// The sending operations against real servers on loopback: vmix-sim for vMix, and a small HTTP
// responder standing in for LEDViz and for the web services of HTTPRequest commands.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "app/tests/app_harness.h"
#include "bridge/bridge.h"
#include "net/http_client.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bridge::json;
using cuvelo::testing::ScriptedDialogs;
using cuvelo::testing::sessionLogEntries;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;

// vmix-sim on free loopback ports, with the control routes these tests read.
class Sim : public cuvelo::testing::SimProcess {
 public:
  int port() const { return httpPort(); }

  json control(const std::string& method, const std::string& path, const std::string& body = {}) {
    net::HttpRequest request;
    request.method = method;
    request.url = url(path);
    request.body = body;
    request.content_type = body.empty() ? "" : "application/json";
    request.timeout = 5s;
    auto response = net::httpRequest(request);
    if (!response || response->body.empty()) return nullptr;
    return json::parse(response->body, nullptr, false);
  }
  // The path and query of every request vmix-sim received, oldest first.
  std::vector<std::string> requests() {
    std::vector<std::string> paths;
    for (const auto& r : control("GET", "/sim/requests")) paths.push_back(r["path"]);
    return paths;
  }
};

// A port on loopback where nothing listens.
int closedPort() {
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
    thread_ = std::thread([this] { serve(); });
  }
  ~Responder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  int port() const { return port_; }
  void answer(int status, std::string reason, std::string body) {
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
    while (head_end == std::string::npos || data.size() < head_end + 4 + wanted) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      char buf[4096];
      const ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
      if (head_end == std::string::npos &&
          (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        wanted = static_cast<size_t>(
            std::stoul("0" + header(data.substr(0, head_end), "content-length")));
      }
    }
    const std::string head = data.substr(0, head_end);
    std::string reply;
    {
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
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string key = line.substr(0, colon);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == name) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "";
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string reason_ = "OK";
  std::string body_;
  std::vector<Seen> seen_;
};

// The application over settings and logs in a temporary folder.
struct Harness : testing::AppHarness {
  // vmix_main at `main_port`, vmix_ads at `ads_port` (enabled when not 0), LEDViz at
  // `letviz_port` (enabled when not 0).
  explicit Harness(int main_port, int ads_port = 0, int letviz_port = 0) {
    configure([&](Config& c) {
      c = defaultConfig();
      c.vmix_main = {"127.0.0.1", main_port, main_port != 0, false, ""};
      c.vmix_ads = {"127.0.0.1", ads_port, ads_port != 0, false, ""};
      c.letviz = {"127.0.0.1", letviz_port, letviz_port != 0};
    });
    EXPECT_TRUE(logging().initialize());
  }

  // The session log without the SYSTEM lines of opening it and the feed's subscription, which
  // follows the saved settings in the background.
  std::vector<std::string> session() {
    std::vector<std::string> entries;
    for (auto& e : sessionLog()) {
      if (!e.starts_with("SYSTEM ") && !e.starts_with("VMIX_ACTS "))
        entries.push_back(std::move(e));
    }
    return entries;
  }
  std::vector<json> commandLog() {
    std::vector<json> entries;
    for (const auto& e : logging().commandLog()) {
      json j = encodeJson(e);
      j.erase("timestamp");
      entries.push_back(j);
    }
    return entries;
  }
};

json entry(const std::string& target, const std::string& command, const std::string& message,
           bool success) {
  return {{"type", ""},
          {"vmix_type", target},
          {"command", command},
          {"message", message},
          {"success", success}};
}

// --- vMix function calls ---

TEST(SendVmixCommand, AcceptedCallIsTracedAndListed) {
  Sim sim;
  ASSERT_NE(sim.port(), 0) << "vmix-sim did not start from " << cuvelo::testing::vmixSimBinary();
  Harness h(sim.port());
  const auto reply =
      h.call("SendVmixCommand", {"main", "SetVolume", {{"Input", "3"}, {"Value", "50"}}});
  EXPECT_TRUE(reply.ok) << reply.error;

  const std::string url = "http://127.0.0.1:" + std::to_string(sim.port()) +
                          "/api/?Function=SetVolume&Input=3&Value=50";
  EXPECT_EQ(sim.requests(), std::vector<std::string>{url.substr(url.find("/api"))});
  EXPECT_EQ(h.session(), (std::vector<std::string>{
                             "VMIX_MAIN_TRY Command: SetVolume | Params: Input=3, Value=50",
                             "VMIX_URL " + url,
                             "VMIX_MAIN_OK Command: SetVolume | Status: 200",
                         }));
  EXPECT_EQ(h.commandLog(), std::vector<json>{entry("main", "SetVolume", " - HTTP 200", true)});
}

TEST(SendVmixCommand, RefusedStatusFailsWithBody) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  Harness h(sim.port());
  const auto reply = h.call("SendVmixCommand", {"main", "Cut", {{"Input", "99"}}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "vMix command failed with status 500: Input not found: 99");
  EXPECT_EQ(h.session().back(),
            "VMIX_MAIN_FAIL Command: Cut | Status: 500 | Response: Input not found: 99");
  EXPECT_EQ(h.commandLog(), std::vector<json>{entry("main", "Cut", " - HTTP 500", false)});
}

TEST(SendVmixCommand, NoAnswerWritesCommandRecordButNoListEntry) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  sim.control("POST", "/sim/fault", R"({"delayMs": 6000})");
  const int closed = closedPort();
  // vmix_main never answers in time; vmix_ads refuses the connection.
  Harness h(sim.port(), closed);

  const auto refused = h.call("SendVmixCommand", {"ads", "Cut", {{"Input", "1"}}});
  ASSERT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("127.0.0.1 port " + std::to_string(closed)), std::string::npos)
      << refused.error;
  EXPECT_EQ(h.session().back(),
            "LEDVIZ_FAILED VMIX_ADS | Command: Cut | Params: Input=1 | "
            "Response: Network error: " +
                refused.error);

  // The whole exchange has 5 s: the answer after 6 s comes too late.
  const auto late = h.call("SendVmixCommand", {"main", "Fade", json::object()});
  ASSERT_FALSE(late.ok);
  EXPECT_NE(late.error.find("timed out"), std::string::npos) << late.error;
  EXPECT_EQ(h.session().back(),
            "LEDVIZ_FAILED VMIX_MAIN | Command: Fade | Params: none | "
            "Response: Network error: " +
                late.error);
  EXPECT_TRUE(h.commandLog().empty());
}

TEST(SendVmixCommand, TargetSelectsInstanceAndNamesTheLogLines) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  // Only the second instance is enabled; it is vmix-sim.
  Harness h(0, sim.port());

  // Anything but "main" selects the second instance, and is reported under its own name.
  EXPECT_TRUE(h.call("SendVmixCommand", {"Main", "Cut", nullptr}).ok);
  EXPECT_EQ(h.session().front(), "VMIX_MAIN_TRY Command: Cut | Params: ");
  EXPECT_EQ(h.session().back(), "VMIX_MAIN_OK Command: Cut | Status: 200");
  EXPECT_EQ(h.commandLog().back()["vmix_type"], "Main");

  const auto disabled = h.call("SendVmixCommand", {"main", "Cut", json::object()});
  EXPECT_EQ(disabled.error, "vMix main is disabled");
  EXPECT_EQ(h.session().back(), "VMIX_ERROR vMix main is disabled");
  EXPECT_EQ(sim.requests().size(), 1u);
}

TEST(SendVmixCommand, UnreadableSettingsAndUnsendableValuesSendNothing) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  Harness h(sim.port());

  const auto blank = h.call("SendVmixCommand", {"main", "SetText", {{"Value", "two words"}}});
  ASSERT_FALSE(blank.ok);
  EXPECT_NE(blank.error.find("blanks and control characters cannot be part of a URL"),
            std::string::npos)
      << blank.error;
  EXPECT_EQ(h.session().back(), "VMIX_ERROR " + blank.error);

  std::ofstream(h.config().path()) << "vmix_main: [unclosed\n";
  const auto broken = h.call("SendVmixCommand", {"main", "Cut", json::object()});
  ASSERT_FALSE(broken.ok);
  EXPECT_TRUE(broken.error.starts_with("config load failed: ")) << broken.error;
  EXPECT_EQ(h.session().back(), "VMIX_ERROR Config load failed: " +
                                    broken.error.substr(strlen("config load failed: ")));

  EXPECT_TRUE(sim.requests().empty());
  EXPECT_TRUE(h.commandLog().empty());
}

TEST(SwitchToCamera, CutsToTheNumberedCameraOnMain) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  {
    Harness h(sim.port());
    EXPECT_TRUE(h.call("SwitchToCamera", {2}).ok);
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"/api/?Function=Cut&Input=Camera2"});
    EXPECT_EQ(sim.control("GET", "/sim/state")["active"], 3);  // Camera2 is input 3
  }
  Harness ads_only(0, sim.port());
  EXPECT_EQ(ads_only.call("SwitchToCamera", {2}).error, "vMix main is disabled");
}

TEST(ExecuteCue, AcceptsAnyCueAndDoesNothing) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  Harness h(sim.port());
  const json cue = {{"id", "c1"},
                    {"pos", 1},
                    {"vmixCommands", {{{"vmixCommand", "Cut"}, {"vmixInput", "1"}}}},
                    {"letVizCommands", {{{"apiCall", "/play"}}}}};
  EXPECT_TRUE(h.call("ExecuteCue", {cue}).ok);
  EXPECT_TRUE(h.call("ExecuteCue", {json::object()}).ok);
  EXPECT_TRUE(sim.requests().empty());
  EXPECT_TRUE(h.session().empty());
  EXPECT_TRUE(h.commandLog().empty());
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
  ASSERT_EQ(service.seen().size(), 1u);
  EXPECT_EQ(service.seen()[0].line, "POST /hook HTTP/1.1");
  EXPECT_EQ(service.seen()[0].content_type, "application/json");
  EXPECT_EQ(service.seen()[0].body, "{}");

  service.answer(404, "Not Found", "no such hook");
  const auto missing = h.call("SendHTTPRequest", {"", url, "ignored", "text/plain"});
  EXPECT_EQ(missing.error, "HTTP 404: Not Found");
  EXPECT_EQ(service.seen()[1].line, "GET /hook HTTP/1.1");
  EXPECT_EQ(service.seen()[1].body, "");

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

  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  const auto refused = h.call("SendHTTPRequest", {"PUT", url, "", ""});
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(h.session(), (std::vector<std::string>{
                             "HTTP_REQUEST PUT " + url,
                             "HTTP_ERROR PUT " + url + " \u2192 " + refused.error,
                         }));
}

// --- LEDViz ---

TEST(LetViz, CommandAndConnectionTestAgainstTheWall) {
  Responder wall;
  Harness h(0, 0, wall.port());

  EXPECT_TRUE(h.call("SendLetVizCommand", {"/api/play/3", json::object()}).ok);
  EXPECT_EQ(h.call("TestLetVizConnection").result, true);
  wall.answer(503, "Service Unavailable", "busy");
  EXPECT_EQ(h.call("SendLetVizCommand", {"/tags/title", {{"value", "Live%21"}}}).error,
            "LetViz command failed with status 503");
  const auto down = h.call("TestLetVizConnection");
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
  EXPECT_EQ(h.session(),
            (std::vector<std::string>{
                "LEDVIZ_TRY Command: /api/play/3",
                "SUCCESS LETVIZ | Command: /api/play/3 | Params: none | Response: HTTP 200",
                "LEDVIZ_TRY Command: /tags/title",
                "LEDVIZ_FAILED LETVIZ | Command: /tags/title | Params: value=Live%21 | "
                "Response: HTTP 503: busy",
            }));
  EXPECT_EQ(h.commandLog(), (std::vector<json>{
                                entry("letviz", "TEST_CONNECTION", " - Status: 200", true),
                                entry("letviz", "TEST_CONNECTION", " - Status: 503", false),
                            }));
}

TEST(LetViz, DisabledOrUnreachable) {
  Responder wall;
  {
    Harness disabled(0);
    EXPECT_EQ(disabled.call("SendLetVizCommand", {"/play", json::object()}).error,
              "LetViz disabled");
    EXPECT_EQ(disabled.call("TestLetVizConnection").error, "LetViz disabled");
    EXPECT_EQ(disabled.session(), std::vector<std::string>{"LEDVIZ_TRY Command: /play"});
    EXPECT_TRUE(disabled.commandLog().empty());
  }
  EXPECT_TRUE(wall.seen().empty());

  Harness h(0, 0, closedPort());
  const auto send = h.call("SendLetVizCommand", {"/ftb", {{"a", "1"}}});
  ASSERT_FALSE(send.ok);
  EXPECT_EQ(h.session().back(),
            "LEDVIZ_FAILED LETVIZ | Command: /ftb | Params: a=1 | Response: Network error: " +
                send.error);
  const auto test = h.call("TestLetVizConnection");
  ASSERT_FALSE(test.ok);
  EXPECT_EQ(h.commandLog(),
            std::vector<json>{entry("letviz", "TEST_CONNECTION", " - " + test.error, false)});
}

TEST(LetViz, CatalogueAsTheUiReceivesIt) {
  Harness h(0);
  const auto reply = h.call("GetLetVizCommands");
  ASSERT_TRUE(reply.ok);
  const json& catalogue = reply.result;
  std::vector<std::pair<std::string, size_t>> shape;
  for (const auto& c : catalogue) shape.emplace_back(c["category"], c["commands"].size());
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, size_t>>{
                       {"Transport", 8}, {"Control", 4}, {"Shortcuts", 1}, {"Advanced", 5}}));
  EXPECT_EQ(catalogue[0]["commands"][0], json({{"name", "Play"},
                                               {"command", "/play"},
                                               {"description", "Play current sequence"},
                                               {"params", json::array()}}));
  EXPECT_EQ(catalogue[3]["commands"][2]["params"], json({"tag", "value"}));
}

}  // namespace
}  // namespace cuvelo::app
