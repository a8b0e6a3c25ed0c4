// The vMix sending operations through the application's one sender, against vmix-sim on
// loopback (the web and LED wall operations are tested in vmix/tests/operations_web_test.cpp).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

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

  // A failed request and an empty answer both come back as null. Parsing runs with exceptions off,
  // so a body that isn't JSON gives a discarded value instead of throwing inside a test.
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
    // A null answer has no elements to walk, so it ends as an empty list.
    for (const auto& r : control("GET", "/sim/requests")) paths.push_back(r["path"]);
    return paths;
  }
};

// A port on loopback where nothing listens.
int closedPort() {
  // The address keeps port 0, so bind lets the kernel pick a free port and getsockname reads back
  // which one. The socket never listens and is closed again, so a later connection to that port is
  // refused at once instead of timing out.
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

// The application over settings and logs in a temporary folder.
struct Harness : testing::AppHarness {
  // vmix_main at `main_port`, vmix_ads at `ads_port` (each enabled when not 0).
  explicit Harness(int main_port, int ads_port = 0) {
    configure([&](Config& c) {
      c = defaultConfig();
      c.vmix_main = {"127.0.0.1", main_port, main_port != 0, false, ""};
      c.vmix_ads = {"127.0.0.1", ads_port, ads_port != 0, false, ""};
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

// An expected element of commandLog(). The type is empty in the entries compared here.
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
  EXPECT_EQ(h.session(),
            (std::vector<std::string>{
                "VMIX_URL " + url,
                "VMIX_MAIN_OK Command: SetVolume | Params: Input=3, Value=50 | Response: HTTP 200",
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
  EXPECT_EQ(
      h.session().back(),
      "VMIX_MAIN_FAIL Command: Cut | Params: Input=99 | Response: HTTP 500: Input not found: 99");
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
  EXPECT_EQ(
      h.session().back(),
      "VMIX_ADS_FAIL Command: Cut | Params: Input=1 | Response: Network error: " + refused.error);

  // The whole exchange has 5 s: the answer after 6 s comes too late.
  const auto late = h.call("SendVmixCommand", {"main", "Fade", json::object()});
  ASSERT_FALSE(late.ok);
  EXPECT_NE(late.error.find("timed out"), std::string::npos) << late.error;
  EXPECT_EQ(h.session().back(),
            "VMIX_MAIN_FAIL Command: Fade | Params: none | Response: Network error: " + late.error);
  EXPECT_TRUE(h.commandLog().empty());
}

TEST(SendVmixCommand, TargetSelectsInstanceAndNamesTheLogLines) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  // Only the second instance is enabled; it is vmix-sim.
  Harness h(0, sim.port());

  // Anything but "main" selects the second instance, and is reported under its own name.
  EXPECT_TRUE(h.call("SendVmixCommand", {"Main", "Cut", nullptr}).ok);
  EXPECT_EQ(h.session().back(), "VMIX_MAIN_OK Command: Cut | Params: none | Response: HTTP 200");
  EXPECT_EQ(h.commandLog().back()["vmix_type"], "Main");

  const auto disabled = h.call("SendVmixCommand", {"main", "Cut", json::object()});
  EXPECT_EQ(disabled.error, "vMix main is disabled");
  EXPECT_EQ(h.session().back(),
            "VMIX_MAIN_FAIL Command: Cut | Params: none | Response: vMix main is disabled");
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
  EXPECT_EQ(h.session().back(),
            "VMIX_MAIN_FAIL Command: SetText | Params: Value=two words | Response: " + blank.error);

  // The save before is followed in the background (the thumbnail server's rule may save the
  // thumbnail host once); that is over before the file is broken.
  h.config().stopBackgroundTasks();
  std::ofstream(h.config().path()) << "vmix_main: [unclosed\n";
  const auto broken = h.call("SendVmixCommand", {"main", "Cut", json::object()});
  ASSERT_FALSE(broken.ok);
  EXPECT_TRUE(broken.error.starts_with("config load failed: ")) << broken.error;
  EXPECT_EQ(h.session().back(),
            "VMIX_MAIN_FAIL Command: Cut | Params: none | Response: " + broken.error);

  EXPECT_TRUE(sim.requests().empty());
  EXPECT_TRUE(h.commandLog().empty());
}

// Whatever became of a send, it reaches the session log as exactly one command line (a line
// that names it as "Command: <function>"), in the form the page's road writes for its own sends.
enum class MainInstance { live, unreachable, disabled, unreadable };

struct OutcomeCase {
  const char* name;
  MainInstance main;
  const char* function;
  vmix::CommandParams params;
  std::string line;  // "{error}" stands for the call's error text
};
void PrintTo(const OutcomeCase& c, std::ostream* out) {
  *out << c.name;
}

const OutcomeCase kOutcomes[] = {
    {"accepted",
     MainInstance::live,
     "Cut",
     {{"Input", "2"}},
     "VMIX_MAIN_OK Command: Cut | Params: Input=2 | Response: HTTP 200"},
    {"refused_with_status",
     MainInstance::live,
     "Cut",
     {{"Input", "99"}},
     "VMIX_MAIN_FAIL Command: Cut | Params: Input=99 | Response: HTTP 500: Input not found: 99"},
    {"network_error",
     MainInstance::unreachable,
     "Fade",
     {},
     "VMIX_MAIN_FAIL Command: Fade | Params: none | Response: Network error: {error}"},
    {"disabled_instance",
     MainInstance::disabled,
     "Cut",
     {{"Input", "2"}},
     "VMIX_MAIN_FAIL Command: Cut | Params: Input=2 | Response: vMix main is disabled"},
    {"bad_url",
     MainInstance::live,
     "SetText",
     {{"Value", "two words"}},
     "VMIX_MAIN_FAIL Command: SetText | Params: Value=two words | Response: {error}"},
    {"unreadable_settings",
     MainInstance::unreadable,
     "Cut",
     {},
     "VMIX_MAIN_FAIL Command: Cut | Params: none | Response: {error}"},
};

class SendVmixCommandLine : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SendVmixCommandLine, OneCommandLinePerSend) {
  const auto& c = GetParam();
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  const int port = c.main == MainInstance::unreachable ? closedPort() : sim.port();
  Harness h(c.main == MainInstance::disabled ? 0 : port);
  if (c.main == MainInstance::unreadable) {
    // The save before is followed in the background (the thumbnail server's rule may save the
    // thumbnail host once); that is over before the file is broken.
    h.config().stopBackgroundTasks();
    std::ofstream(h.config().path()) << "vmix_main: [unclosed\n";
  }

  const auto reply = h.call("SendVmixCommand", {"main", c.function, c.params});
  std::string expected = c.line;
  if (const size_t at = expected.find("{error}"); at != std::string::npos) {
    ASSERT_FALSE(reply.ok);
    expected.replace(at, strlen("{error}"), reply.error);
  }
  EXPECT_EQ(reply.ok, expected.starts_with("VMIX_MAIN_OK ")) << reply.error;

  std::vector<std::string> command_lines;
  for (const auto& line : h.session()) {
    if (line.find("Command: ") != std::string::npos) command_lines.push_back(line);
  }
  EXPECT_EQ(command_lines, std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SendVmixCommandLine, ::testing::ValuesIn(kOutcomes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SwitchToCamera, CutsToTheNumberedCameraOnMain) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  {
    // The inner scope ends this application before the next one is built over the same simulator.
    Harness h(sim.port());
    EXPECT_TRUE(h.call("SwitchToCamera", {2}).ok);
    // The number becomes part of an input name: 2 gives "Camera2", not input number 2.
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"/api/?Function=Cut&Input=Camera2"});
    EXPECT_EQ(sim.control("GET", "/sim/state")["active"], 3);  // Camera2 is input 3
  }
  Harness ads_only(0, sim.port());
  // There is no fallback to the second instance, even though it is enabled and reachable.
  EXPECT_EQ(ads_only.call("SwitchToCamera", {2}).error, "vMix main is disabled");
}

TEST(ExecuteCue, AcceptsAnyCueAndDoesNothing) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  Harness h(sim.port());
  // The cue carries a vMix and a LEDViz command, so the empty request list and logs below show
  // that its contents are not acted on.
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

}  // namespace
// --- the mixer of the tablets and the controller panel ---

TEST(Mixer, ReadsTheMainInstanceAndSendsThroughTheOneSender) {
  Sim sim;
  ASSERT_NE(sim.port(), 0);
  Harness h(sim.port());
  const auto meters = h.call("MixerMeters");
  ASSERT_TRUE(meters.ok) << meters.error;
  // The built-in show: the master, all seven buses and its audio inputs by key.
  EXPECT_EQ(meters.result["Master"].size(), 2u) << meters.result.dump();
  EXPECT_TRUE(meters.result.contains("BusG")) << meters.result.dump();
  EXPECT_EQ(sim.requests(), std::vector<std::string>{"/api"});

  // A fader change is a vMix function like any other: traced, and in the command log.
  EXPECT_EQ(h.app.mixer().set(R"({"target":"Input:3","volume":50})").body, "{\"ok\":true}\n");
  EXPECT_EQ(sim.requests().back(), "/api/?Function=SetVolume&Input=3&Value=50");
  EXPECT_EQ(h.commandLog().back(), entry("main", "SetVolume", " - HTTP 200", true));

  // The settings are read at each vMix read: switched off, the next one asks nobody.
  h.configure([](Config& c) { c.vmix_main.enabled = false; });
  EXPECT_EQ(h.call("MixerMeters").result, json::object());
  EXPECT_EQ(h.app.mixer().snapshot(false).error, "vmix.disabled");
}

}  // namespace cuvelo::app
