// The activity feed's operations and the playback monitor as the application wires them: the
// bridge, the session log, the settings and the playback log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>

#include "app/tests/app_harness.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"
#include "vmix/acts_feed.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using cuvelo::testing::eventually;
using cuvelo::testing::ScriptedDialogs;
using cuvelo::testing::SimProcess;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;
using namespace std::chrono_literals;

struct Harness : testing::AppHarness {
  std::vector<std::string> sessionLines(const std::string& category) {
    return AppHarness::sessionLines({category + " "});
  }
  // The playback log's lines that record an input (not its header or session lines).
  std::vector<std::string> playbackLines() {
    static const std::regex kLine(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d (.+)$)");
    std::vector<std::string> names;
    const fs::path folder = folders.localAppData() / "Cuvelo" / "logs";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (!entry.path().filename().string().starts_with("vmix_playback_")) continue;
      std::ifstream in(entry.path());
      std::smatch m;
      for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, kLine)) names.push_back(m[1]);
      }
    }
    return names;
  }
};

TEST(VmixActsOperations, StartNeedsAHostAndLogsEachNewSubscription) {
  Harness h;
  ASSERT_TRUE(h.logging().initialize());
  const auto empty = h.call("StartVmixActs", bridge::json::array({""}));
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "no host");

  EXPECT_TRUE(h.call("StartVmixActs", bridge::json::array({"127.0.0.1"})).ok);
  EXPECT_TRUE(h.call("StartVmixActs", bridge::json::array({"127.0.0.1"})).ok);
  EXPECT_TRUE(h.call("RefreshVmixActs").ok);
  EXPECT_TRUE(h.call("StopVmixActs").ok);
  EXPECT_TRUE(h.call("StopVmixActs").ok);
  EXPECT_TRUE(h.call("StartVmixActs", bridge::json::array({"127.0.0.1"})).ok);
  EXPECT_EQ(h.sessionLines("VMIX_ACTS"),
            (std::vector<std::string>{"VMIX_ACTS ACTS subscription started: 127.0.0.1:8099",
                                      "VMIX_ACTS ACTS subscription started: 127.0.0.1:8099"}));

  // Shutdown ends the feed (still retrying, most likely, with nothing on port 8099) at once.
  auto stopped = std::async(std::launch::async, [&] { h.app.onShutdown(); });
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
}

// The playback monitor's reads; the embedded thumbnail server, running for a main instance on
// this machine, reads "/api/" on a schedule of its own.
constexpr std::string_view kMonitorPath = "/api";

TEST(PlaybackMonitorWiring, WritesTheProgramInputWhileThePlaybackLogIsOpen) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  Harness h;
  Config settings = defaultConfig();
  settings.vmix_main = {"127.0.0.1", sim.httpPort(), false, false, ""};
  ASSERT_TRUE(h.config().save(settings));

  // Opening the logs starts the monitor; with the main instance off it asks vMix nothing.
  ASSERT_TRUE(h.logging().initialize());
  std::this_thread::sleep_for(1300ms);
  EXPECT_EQ(sim.documentReads(kMonitorPath), 0);

  // Switched on in the settings: the next poll writes the program input.
  settings.vmix_main.enabled = true;
  ASSERT_TRUE(h.config().save(settings));
  ASSERT_TRUE(eventually([&] { return h.playbackLines().size() == 1; }));
  EXPECT_EQ(h.playbackLines(), std::vector<std::string>{"Camera1"});

  // Playback logging off stops the monitor: vMix is asked no more.
  ASSERT_TRUE(h.logging().updateSettings(true, false, h.config()));
  const int reads = sim.documentReads(kMonitorPath);
  std::this_thread::sleep_for(1300ms);
  EXPECT_EQ(sim.documentReads(kMonitorPath), reads);

  // On again: a new monitor writes the same program input again.
  ASSERT_TRUE(h.logging().updateSettings(true, true, h.config()));
  ASSERT_TRUE(eventually([&] { return h.playbackLines().size() == 2; }));
  EXPECT_EQ(h.playbackLines(), (std::vector<std::string>{"Camera1", "Camera1"}));
}

// The feed on vmix-sim's TCP port for the harness built in its lifetime (end-to-end runs name
// the port this way; the feed reads it when the application is built).
class FeedPort {
 public:
  explicit FeedPort(int port) {
    ::setenv("CUVELO_E2E", "1", 1);
    ::setenv("CUVELO_VMIX_TCP_PORT", std::to_string(port).c_str(), 1);
  }
  ~FeedPort() {
    ::unsetenv("CUVELO_E2E");
    ::unsetenv("CUVELO_VMIX_TCP_PORT");
  }
  FeedPort(const FeedPort&) = delete;
  FeedPort& operator=(const FeedPort&) = delete;
};

// vMix answering HTTP in 3 s, past the poll's 2 s: the feed still pushes each cut at once, and
// while it runs for the main instance the monitor follows it and asks HTTP nothing.
TEST(PlaybackMonitorWiring, FollowsTheFeedWhileVmixAnswersHttpSlowly) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  const FeedPort port(sim.tcpPort());
  Harness h;
  Config settings = defaultConfig();
  settings.vmix_main = {"127.0.0.1", sim.httpPort(), true, false, ""};
  ASSERT_TRUE(h.config().save(settings));
  ASSERT_TRUE(h.call("StartVmixActs", bridge::json::array({"127.0.0.1"})).ok);
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : h.takeEvents()) {
      if (e.starts_with("vmix-acts-link") && e.find("\"connected\":true") != std::string::npos) {
        return true;
      }
    }
    return false;
  }));
  ASSERT_TRUE(h.logging().initialize());
  ASSERT_TRUE(eventually([&] { return h.playbackLines().size() == 1; }));
  EXPECT_EQ(h.playbackLines(), std::vector<std::string>{"Camera1"});

  sim.fault({{"delayMs", 3000}});
  const int reads = sim.documentReads(kMonitorPath);
  ASSERT_TRUE(sim.call("Function=CutDirect&Input=3"));
  ASSERT_TRUE(eventually([&] { return h.playbackLines().size() == 2; }));
  EXPECT_EQ(h.playbackLines(), (std::vector<std::string>{"Camera1", "Camera2"}));
  EXPECT_EQ(sim.documentReads(kMonitorPath), reads);

  // Without the feed the monitor polls again.
  ASSERT_TRUE(h.call("StopVmixActs").ok);
  sim.clearFaults();
  ASSERT_TRUE(sim.call("Function=CutDirect&Input=2"));
  ASSERT_TRUE(eventually([&] { return h.playbackLines().size() == 3; }));
  EXPECT_GT(sim.documentReads(kMonitorPath), reads);
}

// The backend runs the feed from the settings with no page open: at start-up for the main
// instance the file names, then after every save, restarted for another host and stopped while
// the instance is off or served from a file.
TEST(VmixActsFollowsSettings, RunsForTheMainInstanceWithoutAPageAndFollowsEverySave) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  const FeedPort port(sim.tcpPort());
  Harness h;
  {
    // Saved by an earlier run: this App reads it first at start-up.
    ConfigStore earlier(h.folders, h.out);
    Config settings = defaultConfig();
    settings.vmix_main = {"127.0.0.1", sim.httpPort(), true, false, ""};
    ASSERT_TRUE(earlier.save(settings));
  }
  const vmix::ActsFeed& feed = h.app.actsFeed();
  EXPECT_FALSE(feed.running());
  h.app.onStartup();
  ASSERT_TRUE(eventually([&] { return feed.linked(); }));
  EXPECT_EQ(feed.host(), "127.0.0.1");

  struct Save {
    const char* what;
    std::function<void(VmixConfig&)> change;
    bool running;
    std::string host;  // the feed's host while it runs
  };
  const Save saves[] = {
      {"another host", [](VmixConfig& c) { c.ip = "localhost"; }, true, "localhost"},
      {"instance off", [](VmixConfig& c) { c.enabled = false; }, false, ""},
      {"instance on", [](VmixConfig& c) { c.enabled = true; }, true, "localhost"},
      {"mock file", [](VmixConfig& c) { c.use_mock_file = true; }, false, ""},
      {"live, blank address",
       [](VmixConfig& c) {
         c.use_mock_file = false;
         c.ip = " ";
       },
       true, "localhost"},
      {"back to the address", [](VmixConfig& c) { c.ip = "127.0.0.1"; }, true, "127.0.0.1"},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.what);
    h.configure([&](Config& c) { save.change(c.vmix_main); });
    ASSERT_TRUE(eventually([&] {
      return feed.running() == save.running && (!save.running || feed.host() == save.host);
    }));
    if (save.running) {
      EXPECT_TRUE(eventually([&] { return feed.linked(); }));
    }
  }
  EXPECT_EQ(
      h.sessionLines("VMIX_ACTS"),
      (std::vector<std::string>{
          "VMIX_ACTS ACTS subscription started: 127.0.0.1:" + std::to_string(sim.tcpPort()),
          "VMIX_ACTS ACTS subscription started: localhost:" + std::to_string(sim.tcpPort()),
          "VMIX_ACTS ACTS subscription started: localhost:" + std::to_string(sim.tcpPort()),
          "VMIX_ACTS ACTS subscription started: localhost:" + std::to_string(sim.tcpPort()),
          "VMIX_ACTS ACTS subscription started: 127.0.0.1:" + std::to_string(sim.tcpPort())}));
}

}  // namespace
}  // namespace cuvelo::app
