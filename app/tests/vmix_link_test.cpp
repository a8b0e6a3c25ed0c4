// The vMix link's side in the application: the one vMix sender, through the interface the other
// subsystems see, against two vmix-sims standing in for the main and the second instance; and
// the vMix operations over the real settings file and logs.

#include "app/vmix_link.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/app_harness.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::app {
namespace {

using cuvelo::testing::SimProcess;

// Function calls vmix-sim received, as "<function>".
std::vector<std::string> functions(const SimProcess& sim) {
  std::vector<std::string> names;
  for (const auto& r : nlohmann::json::parse(sim.send("GET", "/sim/requests").body)) {
    if (r.contains("function")) names.push_back(r["function"].get<std::string>());
  }
  return names;
}

// The sender as App builds it, over settings in a temporary home.
struct Link : testing::AppHarness {
  vmix::CommandSink& sink = app.vmixLink();

  Link(int main_port, bool main_enabled, int ads_port, bool ads_enabled) {
    configure([&](Config& c) {
      c.vmix_main = {"127.0.0.1", main_port, main_enabled, false, ""};
      c.vmix_ads = {"127.0.0.1", ads_port, ads_enabled, false, ""};
    });
  }
};

struct TargetCase {
  const char* name;
  const char* target;
  bool main;  // the main instance gets it, else the second one
};
const TargetCase kTargets[] = {{"main", "main", true},
                               {"capitalised_is_the_second", "Main", false},
                               {"ads", "ads", false},
                               {"empty_is_the_second", "", false},
                               {"padded_is_the_second", " main", false}};

class VmixLinkTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(VmixLinkTarget, ReachesTheInstanceTheTargetNames) {
  const auto& c = GetParam();
  SimProcess main_sim;
  SimProcess ads_sim;
  ASSERT_TRUE(main_sim.started() && ads_sim.started());
  Link l(main_sim.httpPort(), true, ads_sim.httpPort(), true);

  ASSERT_TRUE(l.sink.send(c.target, "Cut", {{"Input", "2"}})) << c.target;
  EXPECT_EQ(functions(main_sim).size(), c.main ? 1u : 0u);
  EXPECT_EQ(functions(ads_sim).size(), c.main ? 0u : 1u);

  // The state operations choose by the same rule.
  Config settings = *l.config().load();
  EXPECT_EQ(vmixInstance(settings, c.target).port,
            c.main ? main_sim.httpPort() : ads_sim.httpPort());
}

INSTANTIATE_TEST_SUITE_P(All, VmixLinkTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(VmixLink, KeepsTheErrorTexts) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  sim.fault({{"error", {{"status", 503}, {"body", "vMix busy"}, {"function", "Fade"}}}});
  Link l(sim.httpPort(), true, sim.httpPort(), false);

  EXPECT_TRUE(l.sink.send("main", "Cut", {}));
  const auto refused = l.sink.send("main", "Fade", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "vMix command failed with status 503: vMix busy");
  const auto disabled = l.sink.send("ads", "Cut", {});
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error().message(), "vMix ads is disabled");
  EXPECT_EQ(functions(sim), (std::vector<std::string>{"Cut", "Fade"}));
}

// The vMix operations read and change config.yaml and write the session log through the
// application; the operations themselves are tested in vmix/tests.
TEST(VmixOperations, WorkOnTheSettingsFileAndTheSessionLog) {
  testing::AppHarness h;
  ASSERT_TRUE(h.logging().initialize());
  h.configure([](Config& c) { c.vmix_ads = {"127.0.0.1", 1, false, false, ""}; });

  ASSERT_TRUE(h.call("SetMockMode", {"ads", true, "/shows/mock/ads.json"}).ok);
  const auto stored = h.config().load();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->vmix_ads, (VmixConfig{"127.0.0.1", 1, false, true, "/shows/mock/ads.json"}));
  EXPECT_EQ(h.ok("GetVmixMode", {"x"})["mock_file"], "/shows/mock/ads.json") << "the target rule";
  EXPECT_EQ(h.sessionLines({"MOCK_MODE"}),
            std::vector<std::string>{"MOCK_MODE Mock mode ENABLED for ads: ads.json"});

  // The save before is followed in the background (the thumbnail server's rule may save the
  // thumbnail host once); that is over before the file is broken.
  h.config().stopBackgroundTasks();
  std::ofstream(h.config().path()) << "vmix_main: [unclosed\n";
  const std::string broken = h.config().load().error().message();
  EXPECT_EQ(h.error("GetVmixInputs", {"main"}), broken);
  EXPECT_EQ(h.error("SetMockMode", {"main", false, ""}), broken);
  EXPECT_EQ(h.error("SendLetVizCommand", {"/play", bridge::json::object()}), broken);
}

}  // namespace
}  // namespace cuvelo::app
