/*
 * Checks the codec that turns plan records into JSON trees and back, using fixture documents and
 * short inline ones. Fixtures are compared as whole records or trees in both directions, with the
 * YAML reader and writer cross-checking the same data. Later tests pin single rules: which keys
 * are dropped, how absent differs from zero, and which path and message a faulty value reports. No
 * test depends on state left by another.
 */
#include "plan/plan_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "plan/plan_yaml.h"

namespace cuvelo::plan {
namespace {

using codec::DecodeError;

// Binary mode keeps the file's line endings as stored, which the byte comparison with
// writePlanYaml needs. A file that cannot be opened yields empty text, which json::parse rejects
// by throwing.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(CUVELO_PLAN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// T must be default-constructible, since decoding fills an existing record. A faulty value leaves
// as a DecodeError whose path starts at the outermost key, as in cues[0].pos.
template <class T>
T decode(const json& j) {
  T out;
  codec::decodeValue(j, out, "");
  return out;
}

// The JSON form of the example document carries every key under its JSON name.
TEST(PlanJson, ExampleDocumentMatchesItsJsonForm) {
  const auto plan = readPlanYaml(readFixture("example.cuvelo"));
  ASSERT_TRUE(plan) << plan.error().message();
  const json expected = json::parse(readFixture("example.json"));

  EXPECT_EQ(codec::encodeValue(*plan), expected);
  EXPECT_EQ(decode<Plan>(expected), *plan);
}

// Every field filled, in a JSON and a YAML fixture written from the key tables: a key spelled
// wrongly in either form is dropped on the way in and missing on the way out.
TEST(PlanJson, EveryFieldTravelsUnderItsKeysInBothForms) {
  const json j = json::parse(readFixture("every_field.json"));
  const Plan plan = decode<Plan>(j);
  EXPECT_EQ(encodeJson(plan), j);

  const std::string document = readFixture("every_field.cuvelo");
  const auto from_file = readPlanYaml(document);
  ASSERT_TRUE(from_file) << from_file.error().message();
  EXPECT_EQ(*from_file, plan);
  // Compares text, not records, so the fixture must be laid out exactly as the writer does it,
  // including key order, indentation and quoting.
  EXPECT_EQ(writePlanYaml(plan), document);
}

// vmix_commands is the YAML spelling. Were JSON to accept it too, its entry could replace or join
// "x", which the size and id checks would catch.
TEST(PlanJson, DropsKeysTheRecordsDoNotKnow) {
  const auto cue = decode<CueItem>(json::parse(R"({
    "id": "c1", "pos": 2, "aufzeichnung": true, "_appendSource": "module",
    "vmixCommands": [{"id": "x", "multiTransportIcon": "▶️", "needsInput": true}],
    "textLinks": [{"id": "t", "effect": "Fade"}],
    "vmix_commands": [{"id": "written under the file's key"}]
  })"));
  const json back = encodeJson(cue);
  EXPECT_FALSE(back.contains("aufzeichnung"));
  EXPECT_FALSE(back.contains("_appendSource"));
  EXPECT_FALSE(back.contains("vmix_commands"));
  ASSERT_EQ(back["vmixCommands"].size(), 1u);
  EXPECT_EQ(back["vmixCommands"][0]["id"], "x");
  EXPECT_FALSE(back["vmixCommands"][0].contains("multiTransportIcon"));
  EXPECT_FALSE(back["vmixCommands"][0].contains("needsInput"));
  EXPECT_FALSE(back["textLinks"][0].contains("effect"));
}

TEST(PlanJson, KeepsAbsentApartFromZero) {
  Plan plan;
  plan.header.controller_groups = {{"g", "Band", {}, std::nullopt, 0}};
  // Cue 0 stays untouched while cue 1 gets a banner holding only defaults, so an unset banner and
  // an empty one can be told apart.
  plan.cues.resize(2);
  plan.cues[1].banner = Banner{};
  plan.cues[1].cue_overlays = {{2, ""}};

  json j = encodeJson(plan);
  EXPECT_FALSE(j["header"].contains("autoRestartBeforePlayback"));
  EXPECT_FALSE(j["header"]["controllerGroups"][0].contains("volume"));
  EXPECT_EQ(j["header"]["controllerGroups"][0]["fadeMs"], 0);
  // An empty termine is still written as [], whereas the untouched cue's vmixCommands is left out.
  EXPECT_EQ(j["header"]["termine"], json::array());
  EXPECT_EQ(j["header"]["created"], "0001-01-01T00:00:00Z");
  EXPECT_FALSE(j["cues"][0].contains("banner"));
  EXPECT_FALSE(j["cues"][0].contains("vmixCommands"));
  EXPECT_EQ(j["cues"][1]["banner"]["enabled"], false);
  EXPECT_EQ(j["cues"][1]["cueOverlays"][0], json::parse(R"({"channel":2,"inputKey":""})"));

  // An explicit false must be written, unlike the unset flag checked above.
  plan.header.auto_restart_before_playback = false;
  j = encodeJson(plan);
  EXPECT_EQ(j["header"]["autoRestartBeforePlayback"], false);
  EXPECT_EQ(decode<Plan>(j), plan);
}

struct DecodeCase {
  const char* name;
  const char* plan;
  const char* path;  // empty: decoding succeeds
  const char* error;
};

// Indices count from 0 and map keys join the path like fields: in overlay_text the bare 1 is
// accepted as a channel, so "two" fails at cueOverlays[1].
const DecodeCase kDecodeCases[] = {
    {"pos_as_text", R"({"cues":[{"pos":"3"}]})", "cues[0].pos", "expected an integer, got string"},
    {"nested_wrong_kind", R"({"cues":[{},{"vmixCommands":[{"savedDurationMs":"5"}]}]})",
     "cues[1].vmixCommands[0].savedDurationMs", "expected an integer, got string"},
    {"overlay_text", R"({"cues":[{"cueOverlays":[1,"two"]}]})", "cues[0].cueOverlays[1]",
     "cannot unmarshal CueOverlay: expected struct or integer"},
    {"free_object_as_array", R"({"cues":[{"textLinks":[{"inputData":[1]}]}]})",
     "cues[0].textLinks[0].inputData", "expected an object, got array"},
    {"params_value_number", R"({"cues":[{"letVizCommands":[{"params":{"Scene":2}}]}]})",
     "cues[0].letVizCommands[0].params.Scene", "expected a string, got integer"},
    {"flag_as_text", R"({"header":{"autoRestartBeforePlayback":"yes"}})",
     "header.autoRestartBeforePlayback", "expected a boolean, got string"},
    {"bad_timestamp", R"({"header":{"created":"yesterday"}})", "header.created",
     "cannot parse \"yesterday\" as an RFC 3339 time"},
    {"timestamp_as_number", R"({"header":{"modified":0}})", "header.modified",
     "expected a string, got integer"},
    {"cue_as_list", R"({"cues":[[]]})", "cues[0]", "expected an object, got array"},
    {"nulls_are_absent",
     R"({"name":null,"header":{"termine":null,"kontakte":null,"created":null,
                    "controllerGroups":[{"keys":null,"volume":null}]},
         "cues":[{"vmixCommands":null,"banner":null,"cueOverlays":[null]}]})",
     "", ""},
    {"empty_timestamp", R"({"header":{"created":""}})", "", ""},
};

class DecodePlan : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePlan, FailsWithThePathOfTheFaultyValue) {
  const json j = json::parse(GetParam().plan);
  if (std::string(GetParam().path).empty()) {
    EXPECT_NO_THROW(decode<Plan>(j));
    return;
  }
  // Caught by hand because both the path and the message need checking; any other exception type
  // escapes and fails the test.
  try {
    decode<Plan>(j);
    FAIL() << "decoded despite a faulty value";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.path(), GetParam().path);
    EXPECT_STREQ(e.what(), GetParam().error);
  }
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, DecodePlan, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A bare 2 gives the same record as an object with channel 2 and an empty inputKey.
TEST(PlanJson, ReadsBothOverlayForms) {
  const auto cue =
      decode<CueItem>(json::parse(R"({"cueOverlays":[2,{"channel":3,"inputKey":"k"}]})"));
  EXPECT_EQ(cue.cue_overlays, (std::vector<CueOverlay>{{2, ""}, {3, "k"}}));
}

}  // namespace
}  // namespace cuvelo::plan
