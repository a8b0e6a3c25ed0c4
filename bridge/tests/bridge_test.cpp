/*
 * Tests how a bridge decodes JSON arguments, runs a named operation and turns its outcome into a
 * reply. The small record types opt in to the codec through visitFields or through their own
 * decodeJson and encodeJson, which argument-dependent lookup finds in this namespace. Direct tests
 * use callNow or callNowText and compare the reply, while the scheduling tests use call with a
 * callback that fulfils a promise. Those hold operations at a shared gate to fix which calls are
 * running, waiting or refused, and the gate has to open before the blocked replies can be
 * collected.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cuvelo::bridge {
namespace {

struct Tag {
  std::string label;
  int weight = 0;
};
// One description serves both directions: the decoder assigns to each field whose key is present,
// the encoder reads it and writes the key. A field not named here is neither decoded nor encoded.
template <class V>
void visitFields(V& v, Tag& t) {
  v("label", t.label);
  v("weight", t.weight);
}

struct Sample {
  std::string id;
  int pos = 0;
  double length = 0;
  bool live = false;
  // Three states: absent or null decodes to an empty optional and is encoded as null, which keeps
  // it apart from an explicit false.
  std::optional<bool> loop;
  std::vector<Tag> tags;
  std::map<std::string, std::string> extra;
};
template <class V>
void visitFields(V& v, Sample& s) {
  v("id", s.id);
  v("pos", s.pos);
  v("length", s.length);
  v("live", s.live);
  v("loop", s.loop);
  v("tags", s.tags);
  v("extra", s.extra);
}

// A type with its own JSON form: "duration" is left out when zero.
struct Clip {
  int duration = 0;
};
// Resets the target first, so a missing key leaves duration at zero. The path grows by the key, so
// an error in the first list element is reported at [0].duration.
void decodeJson(const json& j, Clip& out, const std::string& path) {
  out = Clip{};
  if (!j.is_object()) throw DecodeError(path, "expected an object");
  if (j.contains("duration")) decodeValue(j["duration"], out.duration, path + ".duration");
}
json encodeJson(const Clip& c) {
  json out = json::object();
  if (c.duration != 0) out["duration"] = c.duration;
  return out;
}

// Registers an operation that records whether it ran and echoes its record back.
struct Fixture {
  Bridge bridge{4, 64};
  // Counts entries into Echo and Touch, so a test can tell a call refused while decoding from one
  // that failed inside the operation.
  std::atomic<int> runs{0};
  Fixture() {
    bridge.add("Echo", [this](const Sample& s, int n) -> Result<Sample> {
      ++runs;
      if (n < 0) return fail("negative count");
      return s;
    });
    bridge.add("Touch", [this]() -> Result<> {
      ++runs;
      return {};
    });
    bridge.add("Throws", []() -> int { throw std::runtime_error("boom"); });
  }
};

struct DecodeCase {
  const char* name;
  const char* args;
  const char* error;  // substring of the failure; empty: the call succeeds
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Each path is built on the way down: tags, then [1], then .weight gives tags[1].weight. A
// fraction counts as a number and not as an integer, so 2.5 fails at pos. 4294967296 is 2^32,
// above the largest 32-bit int, 2147483647, so it fails on range although its kind is right. The
// last two cases succeed because null stands for the zero value of a list, map or record.
const DecodeCase kDecodeCases[] = {
    {"pos_as_text", R"([{"id":"c1","pos":"3"}, 1])",
     "invalid arguments to 'Echo': argument 1 at pos: expected an integer, got string"},
    {"fraction_for_integer", R"([{"pos":2.5}, 1])",
     "argument 1 at pos: expected an integer, got number"},
    {"nested_wrong_kind", R"([{"tags":[{"label":"a"},{"weight":"x"}]}, 1])",
     "argument 1 at tags[1].weight: expected an integer, got string"},
    {"second_argument", R"([{}, "1"])", "argument 2: expected an integer, got string"},
    {"record_as_array", R"([[1], 1])", "argument 1: expected an object, got array"},
    {"integer_overflow", R"([{"pos":4294967296}, 1])", "out of range"},
    {"too_few", R"([{}])", "received 1 arguments to 'Echo', expected 2"},
    {"too_many", R"([{}, 1, 2])", "received 3 arguments to 'Echo', expected 2"},
    {"null_list_and_map", R"([{"tags":null,"extra":null,"loop":null}, 1])", ""},
    {"null_record", R"([null, 1])", ""},
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, FailsBeforeTheOperationRuns) {
  Fixture f;
  const Reply r = f.bridge.callNow("Echo", json::parse(GetParam().args));
  if (std::string(GetParam().error).empty()) {
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(f.runs, 1);
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
    EXPECT_EQ(f.runs, 0) << "the operation ran despite a bad argument";
  }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, Decoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Bridge, DropsUnknownKeysAndKeepsAbsentApartFromFalse) {
  Fixture f;
  const Reply r = f.bridge.callNow(
      "Echo",
      json::parse(R"([{"id":"c1","pos":2,"color":"red","tags":[{"label":"x","u":1}]}, 0])"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.result.contains("color"));
  EXPECT_FALSE(r.result["tags"][0].contains("u"));
  EXPECT_EQ(r.result["id"], "c1");
  EXPECT_EQ(r.result["pos"], 2);
  // The encoder writes a key for an empty optional too, so loop is there with null and not
  // missing.
  EXPECT_TRUE(r.result["loop"].is_null());
  EXPECT_EQ(r.result["tags"][0]["label"], "x");
}

TEST(Bridge, UsesATypesOwnJsonForm) {
  Bridge bridge(1, 4);
  bridge.add("Clips", [](const std::vector<Clip>& clips) { return clips; });
  const Reply r = bridge.callNow("Clips", json::parse(R"([[{"duration":0},{"duration":5}]])"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.result, json::parse(R"([{},{"duration":5}])"));
  const Reply bad = bridge.callNow("Clips", json::parse(R"([[{"duration":"5"}]])"));
  EXPECT_NE(bad.error.find("argument 1 at [0].duration: expected an integer"), std::string::npos)
      << bad.error;
}

// A value whose two forms say which one read it.
struct Marked {
  std::string read_by;
};
void decodeJson(const json& j, Marked& out, const std::string& path) {
  if (!j.is_string()) throw DecodeError(path, "expected a string, got " + std::string(kindName(j)));
  out.read_by = "tree";
}
json encodeJson(const Marked& value) {
  return value.read_by;
}
// The string is read only to move the reader past the argument; its content is dropped and the
// mark kept.
bool readJsonText(codec::text::Reader& r, Marked& out) {
  std::string ignored;
  out.read_by = "text";
  return r.readString(ignored);
}
// The suffix shows up in a reply only when the result itself was written through the text form.
void writeJsonText(codec::text::Writer& w, const Marked& value) {
  w.string(value.read_by + "+written");
}

// Calls on text go the text way when every parameter type has a text form; a parameter type
// without one, an argument the text form does not take, or a wrong count go the tree's way, and
// an operation runs once whichever way it went.
TEST(Bridge, TextCallsTakeTheTextFormsWhereEveryParameterHasOne) {
  Bridge bridge(1, 4);
  int runs = 0;
  bridge.add("Marked", [&](const Marked& m, std::optional<int> n) {
    ++runs;
    return Marked{m.read_by + std::to_string(n.value_or(0))};
  });
  bridge.add("WithDouble", [](const Marked& m, double d) { return m.read_by + std::to_string(d); });
  const auto ascii = codec::text::Ascii::kKeepUtf8;
  // The reader marks it text, the optional integer adds 2, and the writer adds +written.
  EXPECT_EQ(bridge.callNowText("Marked", R"(["x", 2])", ascii),
            R"({"ok":true,"result":"text2+written"})");
  EXPECT_EQ(
      bridge.callNowText("Marked", R"(["x", 2.5])", ascii),
      R"({"error":"invalid arguments to 'Marked': argument 2: expected an integer, got number","ok":false})");
  EXPECT_EQ(bridge.callNowText("Marked", R"(["x", 1, 2])", ascii),
            R"({"error":"received 3 arguments to 'Marked', expected 1 to 2","ok":false})");
  // Only the first of the three calls got past its arguments; a fallback must not run the
  // operation again.
  EXPECT_EQ(runs, 1);
  // One parameter without a text form moves the whole call, so Marked is read as tree as well.
  // std::to_string prints 0.5 with six decimals.
  EXPECT_EQ(bridge.callNowText("WithDouble", R"(["x", 0.5])", ascii),
            R"({"ok":true,"result":"tree0.500000"})");
  EXPECT_EQ(bridge.callNowText("Nope", "[]", ascii),
            R"({"error":"unknown operation 'Nope'","ok":false})");
}

TEST(Bridge, TrailingOptionalArgumentsMayBeLeftOut) {
  Bridge bridge(1, 4);
  bridge.add("Mark", [](int n, std::optional<Sample> plan) {
    return std::to_string(n) + (plan ? ":" + plan->id : ":none");
  });
  EXPECT_EQ(bridge.callNow("Mark", json::parse("[1]")).result, "1:none");
  EXPECT_EQ(bridge.callNow("Mark", json::parse(R"([1, {"id":"p"}])")).result, "1:p");
  EXPECT_EQ(bridge.callNow("Mark", json::parse("[]")).error,
            "received 0 arguments to 'Mark', expected 1 to 2");
}

TEST(Bridge, ReplyShapes) {
  Fixture f;
  EXPECT_EQ(f.bridge.callNow("Touch", json::array()).toJson(),
            json::parse(R"({"ok":true,"result":null})"));
  // A null argument value counts as an empty list.
  EXPECT_EQ(f.bridge.callNow("Touch", nullptr).toJson(),
            json::parse(R"({"ok":true,"result":null})"));
  EXPECT_EQ(f.bridge.callNow("Echo", json::parse(R"([{}, -1])")).toJson(),
            json::parse(R"({"ok":false,"error":"negative count"})"));
  EXPECT_EQ(f.bridge.callNow("Nope", json::array()).toJson(),
            json::parse(R"({"ok":false,"error":"unknown operation 'Nope'"})"));
  const Reply thrown = f.bridge.callNow("Throws", json::array());
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.error, "internal error in 'Throws': boom");
}

TEST(Bridge, RunsCallsConcurrentlyOnWorkers) {
  Bridge bridge(4, 64);
  std::atomic<int> inside{0};
  std::promise<void> all_in;
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  bridge.add("Wait", [&](int) {
    // The atomic increment gives each entrant its own number, so exactly one of the four sees 4. A
    // second set_value on the same promise would throw.
    if (++inside == 4) all_in.set_value();
    gate.wait();
    return std::this_thread::get_id() != std::thread::id();
  });

  std::vector<std::future<Reply>> replies;
  std::vector<std::shared_ptr<std::promise<Reply>>> promises;
  for (int i = 0; i < 4; ++i) {
    // A promise can be moved but not copied, so the callback shares it by pointer and stays
    // copyable.
    auto p = std::make_shared<std::promise<Reply>>();
    replies.push_back(p->get_future());
    bridge.call("Wait", json::array({i}), [p](Reply r) { p->set_value(std::move(r)); });
    promises.push_back(p);
  }
  // All four run at the same time: each waits for the gate, which opens only once all are in.
  ASSERT_EQ(all_in.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  open.set_value();
  for (auto& r : replies) {
    ASSERT_EQ(r.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(r.get().ok);
  }
}

TEST(Bridge, RefusesCallsBeyondTheQueueBound) {
  // One running call and one queued call are the limit here: Block holds the thread, the first
  // Quick fills the queue, and the second Quick is refused.
  Bridge bridge(1, 1, 1);
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::promise<void> started;
  bridge.add("Block", [&]() {
    started.set_value();
    gate.wait();
  });
  bridge.add("Quick", []() {});
  std::promise<Reply> first, second, third;
  bridge.call("Block", json::array(), [&](Reply r) { first.set_value(r); });
  // Without this wait Block could still sit in the queue's only place, and the first Quick would
  // be refused instead of the second.
  started.get_future().wait();
  bridge.call("Quick", json::array(), [&](Reply r) { second.set_value(r); });
  bridge.call("Quick", json::array(), [&](Reply r) { third.set_value(r); });
  // The refusal must arrive while the gate is still shut, so it cannot depend on a worker getting
  // free.
  const Reply refused = third.get_future().get();
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("too many calls"), std::string::npos);
  open.set_value();
  EXPECT_TRUE(first.get_future().get().ok);
  EXPECT_TRUE(second.get_future().get().ok);
}

TEST(Bridge, CallsThatWaitLeaveWorkersForTheRest) {
  // Sixteen open dialogs and sixteen vMix sends waiting out their time-outs on a pool of
  // sixteen: a file call must still run.
  Bridge bridge(16, 1024);
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::atomic<int> waiting{0};
  auto wait = [&] {
    ++waiting;
    gate.wait();
  };
  bridge.addWaiting("ShowOpenDialog", wait);
  bridge.addWaiting("SendVmixCommand", wait);
  bridge.add("GetRecentFiles", [] { return std::vector<std::string>{"/plans/a.cuvelo"}; });
  std::vector<std::shared_ptr<std::promise<Reply>>> pending;
  for (const char* name : {"ShowOpenDialog", "SendVmixCommand"}) {
    for (int i = 0; i < 16; ++i) {
      auto p = std::make_shared<std::promise<Reply>>();
      bridge.call(name, json::array(), [p](Reply r) { p->set_value(std::move(r)); });
      pending.push_back(p);
    }
  }
  // All 32 must really be waiting before the file call goes in, or it proves nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waiting.load() < 32 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(waiting.load(), 32);
  std::promise<Reply> recent;
  bridge.call("GetRecentFiles", json::array(), [&](Reply r) { recent.set_value(std::move(r)); });
  auto reply = recent.get_future();
  // The outcome is stored and the gate opened before the assertion, because a failed ASSERT
  // returns from the test at once.
  const bool answered = reply.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  open.set_value();
  ASSERT_TRUE(answered);
  EXPECT_EQ(reply.get().result, json::parse(R"(["/plans/a.cuvelo"])"));
  for (auto& p : pending) {
    auto f = p->get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(f.get().ok);
  }
}

TEST(Bridge, AnOrdinaryCallThatWaitsDoesNotStallTheOthers) {
  // Not named as waiting (a close question, say): the pool grows past its core instead.
  Bridge bridge(2, 64);
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  bridge.add("Ask", [&] { gate.wait(); });
  bridge.add("Quick", [] { return 1; });
  std::vector<std::shared_ptr<std::promise<Reply>>> asks;
  // Four blocking calls on a core of two: without further threads two would run, two would queue,
  // and Quick would wait behind them.
  for (int i = 0; i < 4; ++i) {
    auto p = std::make_shared<std::promise<Reply>>();
    bridge.call("Ask", json::array(), [p](Reply r) { p->set_value(std::move(r)); });
    asks.push_back(p);
  }
  std::promise<Reply> quick;
  bridge.call("Quick", json::array(), [&](Reply r) { quick.set_value(std::move(r)); });
  auto reply = quick.get_future();
  const bool answered = reply.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  open.set_value();
  EXPECT_TRUE(answered);
  for (auto& p : asks) EXPECT_TRUE(p->get_future().get().ok);
}

}  // namespace
}  // namespace cuvelo::bridge
