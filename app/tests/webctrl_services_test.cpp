// The web controller as the application runs it: started at start-up when it ran last time, the
// settings remembering whether it runs, a program end leaving that mark for the next start.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/tests/app_harness.h"
#include "platform/file_util.h"
#include "tests/support/ports.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::app {
namespace {

using cuvelo::testing::freeLoopbackPort;

TEST(WebControllerService, FollowsTheSettingsAcrossStartStopAndProgramRuns) {
  const int port = freeLoopbackPort();
  testing::AppHarness h;
  h.configure([port](Config& c) {
    c.web_controller_port = port;
    c.web_controller_pin = "2468";
  });
  const auto started = h.ok("StartWebController");
  EXPECT_EQ(started["running"], true);
  EXPECT_EQ(started["pinSet"], true);
  EXPECT_EQ(started["port"], port);
  EXPECT_TRUE(h.config().load()->web_controller_enabled);
  httplib::Client tablet("127.0.0.1", port);
  const auto version = tablet.Get("/api/version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->body, "{\"version\":0}\n");
  EXPECT_NE(h.out.str().find("WebController: gestartet auf Port " + std::to_string(port) +
                             " (PIN: true)"),
            std::string::npos);
  EXPECT_EQ(h.out.str().find("2468"), std::string::npos);

  // A saved plan records that the server runs.
  const auto plan = h.ok("CreateNewPlan", {"Abendshow"});
  const auto path = h.dir.path() / "show.cuvelo";
  ASSERT_TRUE(h.call("SavePlanToPath", {plan, path.string()}).ok);
  EXPECT_NE(platform::readWholeFile(path)->find("web_controller_enabled: true"), std::string::npos);

  EXPECT_EQ(h.ok("StopWebController")["running"], false);
  EXPECT_FALSE(h.config().load()->web_controller_enabled);
  EXPECT_EQ(h.ok("StartWebController")["running"], true);

  // The program ends while the server runs: the port closes, the mark stays, and the next run
  // starts the server at start-up.
  h.app.onShutdown();
  EXPECT_FALSE(tablet.Get("/api/version"));
  EXPECT_TRUE(h.config().load()->web_controller_enabled);
  bridge::Bridge bridge{2, 16};
  std::ostringstream out;
  App next{{bridge, h.folders, h.dialogs, h.shell, out, h.clock}};
  next.onStartup();
  EXPECT_EQ(bridge.callNow("GetWebControllerStatus", bridge::json::array()).result["running"],
            true);
  httplib::Client again("127.0.0.1", port);
  EXPECT_TRUE(again.Get("/api/version"));
  next.onShutdown();
}

// The tablets' mixer routes are answered by the application's one mixer: the main vMix's
// snapshot, a fader sent to vMix, and pollers of the routes and MixerMeters within 200 ms
// sharing one read.
TEST(WebControllerService, TheMixerRoutesAnswerFromTheApplicationsMixer) {
  cuvelo::testing::SimProcess sim;
  ASSERT_TRUE(sim.started());
  const int port = freeLoopbackPort();
  testing::AppHarness h;
  h.configure([&](Config& c) {
    c.vmix_main = {"127.0.0.1", sim.httpPort(), true, false, ""};
    c.web_controller_port = port;
    c.web_controller_pin = "2468";
  });
  ASSERT_EQ(h.ok("StartWebController")["running"], true);
  httplib::Client tablet("127.0.0.1", port);
  const httplib::Headers pin = {{"X-Cuvelo-Pin", "2468"}};

  const int reads = sim.documentReads("/api");
  const auto first = tablet.Get("/api/mixer?all=1", pin);
  const auto second = tablet.Get("/api/mixer", pin);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200) << first->body;
  EXPECT_TRUE(nlohmann::json::parse(first->body)["ok"].get<bool>()) << first->body;
  EXPECT_TRUE(h.call("MixerMeters").ok);
  EXPECT_EQ(sim.documentReads("/api"), reads + 1) << "one read for every poller within 200 ms";

  const auto set =
      tablet.Post("/api/mixer/set", pin, R"({"target":"Input:3","volume":50})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->body, "{\"ok\":true}\n");
  const auto requests = nlohmann::json::parse(sim.send("GET", "/sim/requests").body);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().value("path", ""), "/api/?Function=SetVolume&Input=3&Value=50")
      << "vmix-sim took the fader through the one vMix sender";
  h.app.onShutdown();
}

}  // namespace
}  // namespace cuvelo::app
