// The embedded thumbnail server follows the saved settings: on for a main vMix on this machine,
// off for one elsewhere or served from a file, and the main vMix's address becomes the
// thumbnail host.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/tests/app_harness.h"
#include "tests/support/ports.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::app {
namespace {

using namespace std::chrono_literals;
using cuvelo::testing::eventually;

using cuvelo::testing::freeLoopbackPort;

TEST(EmbeddedThumbServer, StartsAndStopsWithTheSavedSettings) {
  testing::AppHarness h;
  const int port = freeLoopbackPort();
  auto active = [&h] { return h.ok("EmbeddedThumbServerActive") == true; };
  EXPECT_FALSE(active());

  h.configure([port](Config& c) {
    c.vmix_main = {"127.0.0.1", 1, true, false, ""};
    c.snapshot_proxy_enabled = false;
    c.snapshot_proxy_port = port;
  });
  ASSERT_TRUE(eventually(active, 10s));
  httplib::Client client("127.0.0.1", port);
  auto info = client.Get("/");
  ASSERT_TRUE(info);
  EXPECT_EQ(nlohmann::json::parse(info->body)["server"],
            "Cuvelo Thumbnail Server (embedded in Stagora)");
  // Thumbnails are switched on as soon as a main vMix address is set.
  ASSERT_TRUE(eventually([&h] { return h.config().load()->snapshot_proxy_enabled; }, 10s));
  EXPECT_EQ(h.config().load()->snapshot_proxy_host, "127.0.0.1");
  EXPECT_EQ(h.ok("EmbeddedThumbStatus")["active"], true);

  // Main in mock mode: stopped, and the thumbnail host stays.
  h.configure([](Config& c) { c.vmix_main = {"192.168.1.77", 1, true, true, "/x.json"}; });
  ASSERT_TRUE(eventually([&] { return !active(); }, 10s));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(h.config().load()->snapshot_proxy_host, "127.0.0.1");

  // Main vMix on another machine: stays stopped, and that machine becomes the thumbnail host.
  h.configure([](Config& c) { c.vmix_main = {"192.168.1.50", 8088, true, false, ""}; });
  ASSERT_TRUE(
      eventually([&h] { return h.config().load()->snapshot_proxy_host == "192.168.1.50"; }, 10s));
  EXPECT_FALSE(active());
}

// The refresh answers the plan the backend holds when its pictures are in: an edit the page sent
// while it ran (MarkPlanAsModified carries the page's plan) is in the answer.
TEST(RefreshAllThumbnailsInPlan, AnswersTheHeldPlanWithItsEdits) {
  testing::AppHarness h;
  bridge::json started = h.ok("CreateNewPlan", {"Show"});
  bridge::json edited = started;
  edited["description"] = "edited while the pictures were fetched";
  edited["cues"] = bridge::json::array({{{"beitrag", "New cue"}}});
  h.ok("MarkPlanAsModified", {edited});

  h.configure([](Config& c) {
    c.vmix_main = {"192.168.1.50", 1, true, true, "/x.json"};  // no start rule, no host written
    c.snapshot_proxy_enabled = false;
  });
  EXPECT_EQ(h.error("RefreshAllThumbnailsInPlan", {started}), "thumbnail server not enabled");

  h.configure([](Config& c) {
    c.snapshot_proxy_enabled = true;
    c.vmix_main.ip = "127.0.0.1";
    c.snapshot_proxy_port = 1;  // nothing answers: every fetch fails, the refresh still succeeds
  });
  started["cues"] =
      bridge::json::array({{{"vmixCommands", {{{"vmixInputData", {{"key", "k"}}}}}}}});
  const bridge::json answered = h.ok("RefreshAllThumbnailsInPlan", {started});
  EXPECT_EQ(answered["description"], "edited while the pictures were fetched");
  ASSERT_EQ(answered["cues"].size(), 1u);
  EXPECT_EQ(answered["cues"][0]["beitrag"], "New cue");
}

}  // namespace
}  // namespace cuvelo::app
