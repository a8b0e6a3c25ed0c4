// Scenarios: our JSON format, documents in vMix's own form, and what is wrong with a bad one.

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/vmix-sim/scenario.h"
#include "tools/vmix-sim/tests/sim_test_support.h"

namespace cuvelo::vmixsim::testing {
namespace {

struct BadScenario {
  const char* name;
  const char* text;
  const char* message;  // part of the error
};

const BadScenario kBad[] = {
    {"Empty", " \r\n", "the scenario is empty"},
    {"NeitherJsonNorXml", "{oops", "neither a vMix XML document nor valid JSON"},
    {"InputWithoutType", R"({"inputs": [{"title": "x"}]})", "scenario.inputs[0].type: required"},
    {"MisspelledKey", R"({"inputs": [{"type": "Video", "tite": "x"}]})",
     "scenario.inputs[0]: unknown key \"tite\""},
    {"WrongKind", R"({"inputs": [{"type": "Video", "duration": "long"}]})",
     "scenario.inputs[0].duration: expected a whole number"},
    {"NumberTaken",
     R"({"inputs": [{"type": "Colour", "number": 3}, {"type": "Colour", "number": 3}]})",
     "scenario.inputs[1].number: number 3 is taken"},
    {"ListIndexOutside",
     R"({"inputs": [{"type": "VideoList", "items": ["a.mp4"], "selectedIndex": 2}]})",
     "scenario.inputs[0].selectedIndex: must name one of the 1 items"},
    {"OverlayOfNoInput", R"({"inputs": [{"type": "Colour"}], "overlays": {"1": 4}})",
     "scenario.overlays.1: no input 4"},
    {"OverlayChannelMissing",
     R"({"inputs": [{"type": "Colour"}], "overlayChannels": 2, "overlays": {"3": 1}})",
     "scenario.overlays.3: no such overlay channel"},
    {"ProgramOfNoInput", R"({"inputs": [{"type": "Colour"}], "active": "Nobody"})",
     "scenario.active: no input \"Nobody\""},
    {"UnknownBus", R"({"audio": {"busH": {}}})", "scenario.audio: unknown key \"busH\""},
    {"XmlOfAnotherProgram", "<state><inputs/></state>", "the root element is <state>, not <vmix>"},
    {"BrokenXml", "<vmix><inputs>", "not XML"},
};

class Scenario : public ::testing::TestWithParam<BadScenario> {};

TEST_P(Scenario, IsRejectedWithWhereAndWhat) {
  const auto loaded = loadScenario(GetParam().text);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find(GetParam().message), std::string::npos) << loaded.error();
}

INSTANTIATE_TEST_SUITE_P(Bad, Scenario, ::testing::ValuesIn(kBad),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Scenarios, JsonScenarioBecomesTheDocument) {
  RunningSim s(readFile(VMIX_SIM_TEST_DATA "/numbering_gaps.json"));
  ASSERT_TRUE(s.sim);
  EXPECT_EQ(s.at("/vmix/version"), "28.0.0.39");
  // Numbers go on from the last one given; keys stay as written.
  EXPECT_EQ(s.at("/vmix/inputs/input[3]/@number"), "6");
  EXPECT_EQ(s.at("/vmix/inputs/input[2]/@key"), "00000000-0000-0000-0000-000000000005");
  EXPECT_EQ(s.at("/vmix/active"), "5");
  EXPECT_EQ(s.at("/vmix/preview"), "5");
  EXPECT_EQ(s.at("/vmix/overlays/overlay[@number='1']"), "1");
  EXPECT_EQ(s.at("count(/vmix/overlays/overlay)"), "4");
  EXPECT_EQ(s.at("/vmix/inputs/input[3]/@title"), "Einspieler - zwei.mp4");
  EXPECT_EQ(s.at("/vmix/inputs/input[3]/@duration"), "2000");
  EXPECT_EQ(s.at("/vmix/inputs/input[3]/list/item[2]/@selected"), "true");
  EXPECT_EQ(s.at("/vmix/recording"), "True");
  EXPECT_EQ(s.at("/vmix/audio/master/@volume"), "59.96953");
  EXPECT_EQ(s.at("/vmix/audio/busC/@muted"), "True");
  EXPECT_EQ(s.at("count(/vmix/audio/busA)"), "0");
  // Inputs are found by title in UTF-8.
  EXPECT_EQ(s.call("Function=PreviewInput&Input=Kamera%20B%C3%BChne"), 200);
}

TEST(Scenarios, ShippedScenariosLoad) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VMIX_SIM_SCENARIOS)) {
    const auto loaded = loadScenario(readFile(entry.path().string()));
    EXPECT_TRUE(loaded) << entry.path() << ": " << (loaded ? "" : loaded.error());
    ++count;
  }
  EXPECT_GE(count, 2u);
}

// A document in vMix 28's form (team-written: no public capture has it) is served as written
// until a function changes it, declaration and comment included.
TEST(Scenarios, DocumentWithDeclarationIsServedAsWritten) {
  const std::string text = readFile(VMIX_SIM_TEST_DATA "/vmix28_outputs.xml");
  RunningSim s(text);
  ASSERT_TRUE(s.sim);
  EXPECT_EQ(s.document(), text);
  ASSERT_EQ(s.call("Function=SetOutput2&Value=Preview"), 200);
  ASSERT_EQ(s.call("Function=PreviewInput&Input=Logo+%26+Co.png"), 200);
  const std::string changed = s.document();
  EXPECT_TRUE(changed.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Written by"));
  EXPECT_NE(
      changed.find(
          R"(<output type="Output" number="2" source="Preview" ndi="True" omt="False" srt="False" />)"),
      std::string::npos);
  EXPECT_NE(changed.find(R"(title="Logo &amp; Co.png")"), std::string::npos);
}

}  // namespace
}  // namespace cuvelo::vmixsim::testing
