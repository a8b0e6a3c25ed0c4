// The plan's text form against its tree form: the same JSON out, byte for byte, and the same
// reply from the bridge for every argument, good or bad.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bridge/bridge.h"
#include "plan/plan_json.h"
#include "plan/plan_yaml.h"

namespace cuvelo::plan {
namespace {

using codec::text::Ascii;

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(CUVELO_PLAN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string treeText(const Plan& plan, Ascii ascii) {
  return encodeJson(plan).dump(-1, ' ', ascii == Ascii::kEscape, json::error_handler_t::replace);
}

// Text the writer has to escape or replace as nlohmann does: control characters, DEL, quotes,
// characters beyond the BMP, and bytes that are not UTF-8 (a file's text may hold them).
Plan awkwardPlan() {
  Plan plan;
  plan.name = "Nacht \"Spezial\" \\ / \x01\x1f\x7f\b\f\n\r\t äöü € 😀";
  plan.description = std::string("bad \xff\xfe bytes \xc3 and \xe2\x82 cut");
  plan.header.category_labels = {{"ключ \x02", "значение"}, {"\xed\xa0\x80", "surrogate"}};
  plan.header.video_list_durations = {{"3", {{"0", 1500}, {"1", -2}}}};
  plan.header.auto_restart_before_playback = false;
  CueItem cue;
  cue.id = "c1";
  cue.pos = -9223372036854775807 - 1;
  cue.banner = Banner{true, "m", 10, "t", "x"};
  cue.cue_overlays = {{2, ""}, {3, "k"}};
  VmixCommand command;
  command.vmix_input_data = json::parse(
      R"({"a":1.5,"b":-0.0,"c":1e300,"d":18446744073709551615,"e":-9223372036854775808,
          "f":[null,true,false,"\u0000x"],"g":{"z":1,"a":2},"h":0.1,"i":100.0})");
  command.audio_fade = AudioFade{true, std::nullopt, 300};
  command.audio_bus = AudioBus{std::nullopt, "A"};
  command.params = {{"Duration", "500"}};
  cue.vmix_commands = {command};
  plan.cues = {cue, CueItem{}};
  return plan;
}

// Written as the tree codec dumps it, byte for byte, and read back to the same records, in
// both of the hosts' styles (UTF-8 as it is for the page, escaped for the window's script).
TEST(PlanJsonText, WritesWhatTheTreeDumpsAndReadsItBack) {
  const auto example = readPlanYaml(readFixture("example.cuvelo"));
  ASSERT_TRUE(example) << example.error().message();
  Plan every_field;
  codec::decodeValue(json::parse(readFixture("every_field.json")), every_field, "");
  const std::pair<const char*, Plan> plans[] = {
      {"example", *example}, {"every_field", every_field}, {"awkward", awkwardPlan()}};

  for (const auto& [name, plan] : plans) {
    for (const Ascii ascii : {Ascii::kKeepUtf8, Ascii::kEscape}) {
      SCOPED_TRACE(std::string(name) + (ascii == Ascii::kEscape ? " escaped" : " utf-8"));
      const std::string text = codec::text::writeText(plan, ascii);
      EXPECT_EQ(text, treeText(plan, ascii));

      Plan fast;
      ASSERT_TRUE(codec::text::readText(text, fast));
      Plan tree;
      codec::decodeValue(json::parse(text), tree, "");
      EXPECT_EQ(fast, tree);
    }
  }
  // The fixture's own text, indented and in its key order, reads to the same records.
  Plan from_fixture;
  ASSERT_TRUE(codec::text::readText(readFixture("every_field.json"), from_fixture));
  EXPECT_EQ(from_fixture, every_field);
}

// A bridge with operations of the plan's signatures, called with the same argument text on the
// tree path (nlohmann's parse, callNow, dump: the way every call went before) and on the text
// path; both replies must be the same text.
class BothPaths : public ::testing::Test {
 protected:
  BothPaths() {
    bridge_.add("TakePlan", [](Plan plan) { return plan; });
    bridge_.add("UpdateCue",
                [](Plan plan, const std::string& id, const CueItem& cue) -> Result<Plan> {
                  if (plan.cues.empty()) return fail("cue not found");
                  plan.cues[0] = cue;
                  plan.cues[0].id = id;
                  return plan;
                });
    bridge_.add("Reorder", [](std::int64_t from, std::optional<std::uint8_t> to) {
      return from + to.value_or(0);
    });
    bridge_.add("Mark", [](std::optional<Plan> plan) { return plan.has_value(); });
    // As the cue operations answer: the plan written ahead, in the page's style.
    bridge_.add("Adopt",
                [](Plan plan) { return codec::text::Written{codec::text::writeText(plan)}; });
  }

  void expectSame(const std::string& name, const std::string& args) {
    for (const Ascii ascii : {Ascii::kKeepUtf8, Ascii::kEscape}) {
      const json parsed = json::parse(args);
      const std::string tree =
          bridge_.callNow(name, parsed)
              .toJson()
              .dump(-1, ' ', ascii == Ascii::kEscape, json::error_handler_t::replace);
      EXPECT_EQ(bridge_.callNowText(name, args, ascii), tree) << name << " " << args;
    }
  }

  bridge::Bridge bridge_{1, 16};
};

struct ArgsCase {
  const char* operation;
  const char* args;
};

// Wrong kinds anywhere in a plan (the path in the message), integers out of range or written as
// floats, wrong argument counts, and the values that are not what they look like: null for
// absent, keys given twice (the last counts), unknown keys, escapes.
const ArgsCase kArgsCases[] = {
    {"TakePlan", R"([{"cues":[{"pos":"3"}]}])"},
    {"TakePlan", R"([{"cues":[{},{"vmixCommands":[{"savedDurationMs":"5"}]}]}])"},
    {"TakePlan", R"([{"cues":[{"cueOverlays":[1,"two"]}]}])"},
    {"TakePlan", R"([{"cues":[{"cueOverlays":[1.5]}]}])"},
    {"TakePlan", R"([{"cues":[{"cueOverlays":[18446744073709551615]}]}])"},
    {"TakePlan", R"([{"cues":[{"textLinks":[{"inputData":[1]}]}]}])"},
    {"TakePlan", R"([{"cues":[{"textLinks":[{"inputData":"x"}]}]}])"},
    {"TakePlan", R"([{"cues":[{"letVizCommands":[{"params":{"Scene":2}}]}]}])"},
    {"TakePlan", R"([{"header":{"autoRestartBeforePlayback":"yes"}}])"},
    {"TakePlan", R"([{"header":{"created":"yesterday"}}])"},
    {"TakePlan", R"([{"header":{"modified":0}}])"},
    {"TakePlan", R"([{"header":{"videoListDurations":{"3":{"0":"1"}}}}])"},
    {"TakePlan", R"([{"cues":[[]]}])"},
    {"TakePlan", R"([{"cues":{}}])"},
    {"TakePlan", R"([{"cues":[{"pos":1.0}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":1e2}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":9223372036854775808}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":-9223372036854775809}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":99999999999999999999999}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":"a","laenge":5}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":"a"},{"pos":"b"}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":"bad","pos":4}]}])"},
    {"TakePlan", R"([{"cues":[{"pos":4,"pos":"bad"}]}])"},
    {"TakePlan", R"([{"name":"a","name":"b","cues":[{"banner":{"enabled":true},"banner":null}]}])"},
    {"TakePlan", R"([[]])"},
    {"TakePlan", R"([7])"},
    {"TakePlan", R"(["plan"])"},
    {"TakePlan", R"([null])"},
    {"TakePlan", R"([])"},
    {"TakePlan", R"([{}, {}])"},
    {"TakePlan", R"(null)"},
    {"TakePlan", R"({"0":{}})"},
    {"TakePlan", R"(7)"},
    {"TakePlan", R"([{"name":null,"header":{"termine":null,"kontakte":null,"created":null,
                    "controllerGroups":[{"keys":null,"volume":null}]},
                    "cues":[{"vmixCommands":null,"banner":null,"cueOverlays":[null]}]}])"},
    {"TakePlan", R"([{"header":{"created":""}}])"},
    {"TakePlan", R"([{"aufzeichnung":true,"cues":[{"id":"c","_appendSource":{"deep":[[[{}]]]},
                    "vmixCommands":[{"id":"x","multiTransportIcon":"▶️","vmixInputData":
                    {"n":-0,"f":-0.0,"big":1e308,"tiny":5e-324,"u":"\u00e4\ud83d\ude00\/"}}]}]}])"},
    {"TakePlan", R"([{"name":"\u0000\u001f \"q\" \\ \/ \b\f\n\r\t","cues":[{"id":"ä€😀"}]}])"},
    {"TakePlan", R"([{"cues":[{"vmixCommands":[{"vmixInputData":{"a":1,"a":[2]}}]}]}])"},
    {"UpdateCue", R"([{"cues":[{}]},"c9",{"laenge":"02:30","pos":-4}])"},
    {"UpdateCue", R"([{"cues":[]},"c9",{}])"},
    {"UpdateCue", R"([{"cues":[{}]},9,{}])"},
    {"UpdateCue", R"([{"cues":[{}]},"c9"])"},
    {"UpdateCue", R"([{"cues":[{}]},"c9",{},{}])"},
    {"Reorder", R"([3])"},
    {"Reorder", R"([3,255])"},
    {"Reorder", R"([3,256])"},
    {"Reorder", R"([3,-1])"},
    {"Reorder", R"([3,null])"},
    {"Reorder", R"([-9223372036854775808])"},
    {"Reorder", R"([true])"},
    {"Mark", R"([])"},
    {"Mark", R"([null])"},
    {"Mark", R"([{}])"},
    {"Mark", R"([{"cues":"none"}])"},
    {"Missing", R"([{}])"},
};

TEST_F(BothPaths, GiveTheSameReplyForEveryArgument) {
  for (const auto& c : kArgsCases) expectSame(c.operation, c.args);
}

// A plan written ahead for the page is escaped for the window's script like any other reply.
TEST_F(BothPaths, AnswerAPlanWrittenAheadInEitherStyle) {
  expectSame("Adopt", "[" + codec::text::writeText(awkwardPlan()) + "]");
  expectSame("Adopt", R"([{"name":"\u007f \ud83d\ude00 ä","cues":[{"notes":"a\u0001b"}]}])");
}

// Nesting deeper than the text path goes is left to the tree, which has no limit.
TEST_F(BothPaths, LeaveDeepNestingToTheTree) {
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  expectSame("TakePlan", R"([{"cues":[{"vmixCommands":[{"vmixInputData":{"x":)" + deep + "}}]}]}]");
}

// The request's parts are found as nlohmann's parse finds them; anything it would refuse, or
// whose name or type is not text, is left to the tree path (which answers 400, or ignores a
// message of the window's script).
TEST(SplitCallRequest, FindsThePartsOrLeavesTheRequestAlone) {
  const struct {
    const char* request;
    bool split;
    const char* args;
  } kCases[] = {
      {R"({"name":"AddCue","args":[{"cues":[]},{}]})", true, R"([{"cues":[]},{}])"},
      {R"( { "args" : [1, 2] , "extra": {"x":[null]}, "name" : "A\u0064d" } )", true, "[1, 2]"},
      {R"({"type":"call","id":{"n": 7},"name":"Ping","args":[]})", true, "[]"},
      {R"({"type":"emit","name":"x","value":[1]})", true, "null"},
      {R"({"name":"Ping"})", true, "null"},
      {R"({"name":"Ping","args":null})", true, "null"},
      {R"({"name":"First","name":"Last","id":1,"id":"two","args":[]})", true, "[]"},
      {R"({"name":"Odd","args":{"a":1}})", true, R"({"a":1})"},
      {R"({"args":[]})", true, "[]"},
      {R"({"name":5,"args":[]})", false, nullptr},
      {R"({"name":"Ping","type":["call"]})", false, nullptr},
      {R"(["name","Ping"])", false, nullptr},
      {R"({"name":"Ping","args":[1,]})", false, nullptr},
      {R"({"name":"Ping","args":[01]})", false, nullptr},
      {R"({"name":"Ping","args":[1e400]})", false, nullptr},
      {R"({"name":"Ping","args":["\ud800"]})", false, nullptr},
      {R"({"name":"Ping","args":["\udc00\ud800"]})", false, nullptr},
      {R"({"name":"Ping","args":["\x"]})", false, nullptr},
      {"{\"name\":\"Ping\",\"args\":[\"tab\there\"]}", false, nullptr},
      {"{\"name\":\"Ping\",\"args\":[\"\xc3\x28\"]}", false, nullptr},
      {"{\"name\":\"Ping\",\"args\":[\"\xed\xa0\x80\"]}", false, nullptr},
      {"{\"name\":\"Ping\",\"args\":[\"\xf4\x90\x80\x80\"]}", false, nullptr},
      {"\xEF\xBB\xBF{\"name\":\"Ping\"}", false, nullptr},
      {R"({"name":"Ping","args":[]} x)", false, nullptr},
      {R"({"name":"Ping","args":[tru]})", false, nullptr},
      {R"({"name":"Ping","args":[-]})", false, nullptr},
      {R"({"name":"Ping","args":[1.]})", false, nullptr},
      {R"({"name":"Ping")", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.request);
    const auto call = bridge::splitCallRequest(c.request);
    ASSERT_EQ(call.has_value(), c.split);
    if (!c.split) continue;
    EXPECT_EQ(call->args, c.args);
    // What the tree path reads from the same text.
    const json parsed = json::parse(c.request);
    EXPECT_EQ(parsed.value("args", json()), json::parse(call->args));
    EXPECT_EQ(parsed.value("type", ""), call->type);
    EXPECT_EQ(parsed.contains("name"), call->name.has_value());
    if (call->name) {
      EXPECT_EQ(parsed["name"], *call->name);
    }
    EXPECT_EQ(parsed.contains("id"), call->id.has_value());
    if (call->id) {
      EXPECT_EQ(parsed["id"], json::parse(*call->id));
    }
  }
}

}  // namespace
}  // namespace cuvelo::plan
