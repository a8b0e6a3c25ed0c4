/*
 * Checks the mixer from four sides: turning vMix's XML into a snapshot and its JSON, sharing one
 * cached read between callers, reporting a failed read as an error code, and turning a tablet's
 * JSON body into vMix function calls. Reads go through a function that gives the base URL,
 * pointing here at a simulated vMix, another port or nothing. Changes go through a send function,
 * which is a recorder except in the last test. The two paths meet in the cache, which a successful
 * change makes stale. The cache tests move a fake clock by hand, so ages are exact to the
 * millisecond.
 */
#include "remote/mixer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "remote/mixer_operations.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::remote {

// Failures show the snapshot as a tablet receives it.
void PrintTo(const MixerSnapshot& snapshot, std::ostream* out) {
  *out << toJson(snapshot).dump();
}

namespace {

using namespace std::chrono_literals;
using testing::SimProcess;

// A show with two of the seven buses, an input without sound and one overlay in use.
constexpr const char* kShow = R"({
  "inputs": [
    {"type": "Capture", "title": "Camera1", "volume": 100},
    {"type": "Image", "title": "Logo.png"},
    {"type": "Audio", "title": "Mic", "volume": 50, "muted": true, "solo": true}
  ],
  "active": 1, "preview": 2,
  "overlayChannels": 2, "overlays": {"2": "Logo.png"},
  "flags": {"recording": true},
  "outputs": [{"type": "Output", "number": 2, "source": "Input", "inputNumber": 3, "ndi": true}],
  "audio": {"master": {"volume": 50}, "busA": {"volume": 0}, "busC": {"muted": true}}
})";

// One function call as the mixer handed it to the sender. The defaulted equality lets a test
// compare whole vectors, so a missing, extra or reordered call fails as surely as a wrong
// parameter.
struct Sent {
  std::string function;
  Mixer::Params params;
  bool operator==(const Sent&) const = default;
};

// Records the sends; `fail_on` names a function whose send fails as vMix's refusal would.
struct RecordingSend {
  // A call is added before the failure is decided, so a refused send is in this list too.
  std::vector<Sent> sent;
  std::string fail_on;
  // The returned function keeps a pointer to this object: the recorder must stay where it is and
  // outlive the Mixer that holds the function. fail_on is read at each call, so a test may change
  // it after building the Mixer.
  Mixer::VmixSend fn() {
    return [this](const std::string& function, const Mixer::Params& params) -> Result<> {
      sent.push_back({function, params});
      if (function == fail_on) return fail("vMix busy");
      return {};
    };
  }
};

// The URL is copied into the function, so calling it later does not touch the simulator object.
Mixer::VmixBase base(const SimProcess& sim) {
  return [url = sim.url("")] { return std::optional<std::string>(url); };
}

// ---- reading the document ----

TEST(MixerDocument, ReadsChannelsSourcesOutputsAndFlags) {
  // The attribute values mix case, padding and nonsense on purpose, and the buses stand in reverse
  // letter order; the expectations below show how each is read.
  const auto xml = R"(<vmix>
    <inputs>
      <input key="k1" number="1" type="Capture" title="Cam" volume="50" muted="False"
             meterF1="0.25" meterF2="bad" solo="TRUE" />
      <input key="k2" number="2" type="Image" title="Logo" />
      <input key="k3" number="3" type="Audio" title="Loud" volume="250" muted=" true " />
      <input key="k4" number="4" type="Audio" title="Silent" volume="0" />
    </inputs>
    <overlays><overlay number="1" /><overlay number="2" preview="True"> 2 </overlay></overlays>
    <preview>2</preview><active>1</active>
    <recording>False</recording><streaming>true</streaming><external>x</external>
    <multiCorder>True</multiCorder><fullscreen>TRUE</fullscreen>
    <outputs><output type="Output" number="2" source="Mix 2" ndi="True" /></outputs>
    <audio><busC volume="100" muted="True" meterF1="1" meterF2="0.5" />
           <busA volume="1" /></audio>
  </vmix>)";
  const auto s = parseMixerDocument(xml, false);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(s->ok);
  EXPECT_EQ(s->program, 1);
  EXPECT_EQ(s->preview, 2);
  // Without a master element there is no master channel at all, rather than one at volume 0.
  EXPECT_FALSE(s->master.has_value());
  // Overlay 1 is empty and reads as input 0, meaning nothing is shown there; the padded " 2 " of
  // overlay 2 still reads as input 2.
  EXPECT_EQ(*s->overlays, (std::vector<MixerOverlay>{{1, 0, false}, {2, 2, true}}));
  // The flags are recording, streaming, external, multicorder and fullscreen, in that order. Case
  // does not matter, as "true" and "TRUE" both count, and text that is no boolean, like the "x" of
  // external, reads as false.
  EXPECT_EQ(s->transport, (MixerTransport{false, true, false, true, true}));
  EXPECT_EQ(*s->outputs, (std::vector<MixerOutput>{{"Output", 2, "Mix 2", true}}));
  ASSERT_EQ(s->sources->size(), 4u);
  EXPECT_EQ(s->sources->at(1), (MixerSource{2, "Logo", "Image", "k2"}));
  // The image has no volume: a source, not an audio input.
  ASSERT_EQ(s->inputs->size(), 3u);
  // Volumes come back as fader positions, not as the document's percentages: the fourth root of
  // the fraction, times 100. A maintainer changing the curve must expect the bus and simulator
  // checks to move with it.
  const auto& cam = s->inputs->at(0);
  EXPECT_EQ(cam.id, "Input:1");
  EXPECT_EQ(cam.name, "Cam");
  EXPECT_NEAR(cam.volume, 84.09, 0.01);  // (50/100)^0.25
  EXPECT_FALSE(cam.muted);
  EXPECT_EQ(cam.m1, 0.25);
  // The unreadable meterF2="bad" becomes silence, and the rest of the input is still read.
  EXPECT_EQ(cam.m2, 0);
  EXPECT_TRUE(cam.solo);
  EXPECT_EQ(cam.key, "k1");
  EXPECT_EQ(cam.number, 1);
  // Number 1 is the active input here and still not marked used; the buses and the master are the
  // channels that carry the mark.
  EXPECT_FALSE(cam.used);
  // A document volume of 250 is above the scale and ends at 100 instead of passing the fader's
  // top.
  EXPECT_EQ(s->inputs->at(1).volume, 100);
  // The padded " true " counts as muted, so the value is trimmed before it is compared.
  EXPECT_TRUE(s->inputs->at(1).muted);
  EXPECT_EQ(s->inputs->at(2).volume, 0);
  // Buses in letter order whatever the document's order; present ones are used.
  ASSERT_EQ(s->buses->size(), 2u);
  EXPECT_EQ(s->buses->at(0).id, "BusA");
  // The document's 1 percent gives 0.01^0.25 = 0.3162, so a nearly silent bus already sits at
  // about a third of the fader's travel.
  EXPECT_NEAR(s->buses->at(0).volume, 31.62, 0.01);
  EXPECT_EQ(s->buses->at(1),
            (MixerChannel{"BusC", "Bus C", 100, true, 1, 0.5, false, 0, "", true}));
}

// With all set, the seven buses are always present, and one the document lacks appears at volume
// 100 and unused. The ids string writes "+" for used and "-" for unused, so "BusB-100" is a
// filled-in bus at 100, not a negative volume. The root element is named x here, so parsing must
// not insist on vmix.
TEST(MixerDocument, AllBusesFillsTheMissingOnesUnused) {
  const auto xml = R"(<x><audio><master volume="100"/><busA volume="100"/><busC volume="100"/>
                      </audio></x>)";
  for (const bool all : {false, true}) {
    const auto s = parseMixerDocument(xml, all);
    ASSERT_TRUE(s);
    std::string ids;
    for (const auto& bus : *s->buses) {
      ids += bus.id + (bus.used ? "+" : "-") + std::to_string(static_cast<int>(bus.volume)) + " ";
    }
    EXPECT_EQ(ids, all ? "BusA+100 BusB-100 BusC+100 BusD-100 BusE-100 BusF-100 BusG-100 "
                       : "BusA+100 BusC+100 ")
        << all;
    EXPECT_EQ(s->master->id, "Master");
    EXPECT_TRUE(s->master->used);
    EXPECT_FALSE(s->overlays.has_value()) << "no overlay elements: null";
  }
}

// Empty text, plain words and a document cut off inside an element must each give an error instead
// of an empty snapshot, since a caller could not tell that from a show without inputs.
TEST(MixerDocument, TextThatIsNotXmlFails) {
  for (const char* text : {"", "not xml", "<vmix><inputs>"}) {
    EXPECT_FALSE(parseMixerDocument(text, false)) << text;
  }
}

// Compares the dumped text, not parsed values, because the key order is part of what is checked.
// In a fresh snapshot the lists are null, not [], and error and master do not appear at all.
TEST(MixerDocument, JsonKeysInOrderWithOptionalOnesLeftOut) {
  MixerSnapshot s;
  EXPECT_EQ(
      toJson(s).dump(),
      R"({"ok":false,"program":0,"preview":0,"overlays":null,"sources":null,"buses":null,)"
      R"("inputs":null,"outputs":null,"transport":{"recording":false,"streaming":false,)"
      R"("external":false,"multicorder":false,"fullscreen":false},"fetched":0,"sampling":0})");
  s.error = "vmix.badxml";
  // With solo false, number 0 and an empty key, those three members are left out of the master's
  // JSON. The input below has them set and shows all three.
  s.master = MixerChannel{"Master", "Master", 50, true, 0.5, 0.25, false, 0, "", true};
  s.inputs = {{"Input:3", "Mic", 0, false, 0, 0, true, 3, "k3", false}};
  // Only the second output is an NDI one, and only that one gets an "ndi" member; false is
  // expressed by leaving it out.
  s.outputs = {{"Output", 2, "Input", false}, {"Output", 3, "Mix", true}};
  const auto j = toJson(s);
  std::string keys;
  for (const auto& [key, value] : j.items()) keys += key + " ";
  EXPECT_EQ(keys,
            "ok program preview overlays sources error master buses inputs outputs transport "
            "fetched sampling ");
  EXPECT_EQ(j["master"].dump(),
            R"({"id":"Master","name":"Master","volume":50.0,"muted":true,"m1":0.5,"m2":0.25,)"
            R"("used":true})");
  EXPECT_EQ(j["inputs"][0].dump(),
            R"({"id":"Input:3","name":"Mic","volume":0.0,"muted":false,"m1":0.0,"m2":0.0,)"
            R"("solo":true,"number":3,"key":"k3","used":false})");
  EXPECT_EQ(j["outputs"].dump(), R"([{"type":"Output","number":2,"source":"Input"},)"
                                 R"({"type":"Output","number":3,"source":"Mix","ndi":true}])");
}

// ---- the cache ----

class MixerCache : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no cache test runs against a
  // simulator that did not start.
  void SetUp() override {
    ASSERT_TRUE(sim.started());
    sim.loadScenario(kShow);
  }
  SimProcess sim;
  testing::FakeClock clock;
  RecordingSend send;
};

TEST_F(MixerCache, ConcurrentCallersShareOneRead) {
  Mixer mixer(base(sim), send.fn(), clock);
  // The delay holds the first read open long enough for the other callers to arrive while it is
  // still running. Without it they could find a finished read in the cache, and the empty count
  // below could be 0.
  sim.fault({{"delayMs", 400}});
  constexpr int kCallers = 16;
  std::atomic<int> waiting{0};
  // Sized before the threads start: each writes its own element, so the vector needs no lock and
  // must not grow meanwhile.
  std::vector<MixerSnapshot> seen(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      // A starting line: each thread counts itself in and spins until all 16 are there, so the
      // calls to snapshot begin nearly together.
      ++waiting;
      while (waiting < kCallers) std::this_thread::yield();
      seen[i] = mixer.snapshot(false);
    });
  }
  for (auto& t : callers) t.join();
  sim.clearFaults();
  EXPECT_EQ(sim.documentReads("/api"), 1);
  // One caller read vMix; those arriving during its read got the previous (here the empty)
  // snapshot at once instead of waiting for it.
  const auto read = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.ok; });
  ASSERT_NE(read, seen.end());
  EXPECT_EQ(read->sampling, 200);
  int empty = 0;
  for (const auto& s : seen) {
    if (s.ok) {
      EXPECT_EQ(s, *read);
    } else {
      EXPECT_EQ(s, MixerSnapshot{});
      ++empty;
    }
  }
  // Only a lower bound, because how many callers arrive during the read depends on the scheduler.
  EXPECT_GT(empty, 0);
  // Once stored, the read serves every caller without another request.
  EXPECT_TRUE(mixer.snapshot(false).ok);
  EXPECT_EQ(sim.documentReads("/api"), 1);
}

TEST_F(MixerCache, ExpiresAfter200msAndServesBothBusViewsFromOneRead) {
  Mixer mixer(base(sim), send.fn(), clock);
  const auto first = mixer.snapshot(false);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.fetched, 1746124200000);
  EXPECT_EQ(first.buses->size(), 2u);
  // At an age of 199 ms the snapshot is still served, and one more millisecond makes it 200 and
  // forces a read. The fetched stamp moves by exactly those 200 ms, from 1746124200000 to
  // 1746124200200.
  clock.advance(199ms);
  EXPECT_EQ(mixer.snapshot(false), first);
  EXPECT_EQ(sim.documentReads("/api"), 1);
  clock.advance(1ms);
  EXPECT_EQ(mixer.snapshot(false).fetched, 1746124200200);
  EXPECT_EQ(sim.documentReads("/api"), 2);
  // Tablets on the mixer view (all buses) and on button pages (tally) share the read, each
  // seeing its own buses: the listed ones, or all seven with the unlisted ones unused.
  clock.advance(50ms);
  // The second read is 50 ms old here, so both bus views must come out of it and the read count
  // stays at 2.
  const auto all = mixer.snapshot(true);
  std::string ids;
  for (const auto& bus : *all.buses) ids += bus.id + (bus.used ? "+ " : "- ");
  EXPECT_EQ(ids, "BusA+ BusB- BusC+ BusD- BusE- BusF- BusG- ");
  const auto used = mixer.snapshot(false);
  ASSERT_EQ(used.buses->size(), 2u);
  EXPECT_EQ(used.buses->at(0), all.buses->at(0));
  // Bus C is second among the listed buses but third among all seven, hence the different
  // positions.
  EXPECT_EQ(used.buses->at(1), all.buses->at(2));
  EXPECT_EQ(mixer.get(true).body, toJson(all).dump() + "\n");
  EXPECT_EQ(mixer.get(false).body, toJson(used).dump() + "\n");
  EXPECT_EQ(sim.documentReads("/api"), 2);
  clock.advance(200ms);
  EXPECT_EQ(mixer.snapshot(true).buses->size(), 7u);
  EXPECT_EQ(sim.documentReads("/api"), 3);
}

// The fake clock never moves in this test, so a second read can only come from the change itself.
// An unknown target and a refused send leave vMix as it was, and the cached snapshot stays valid.
TEST_F(MixerCache, SuccessfulChangesMakeTheNextSnapshotReadAgain) {
  Mixer mixer(base(sim), send.fn(), clock);
  struct Case {
    std::function<void()> change;
    bool reads_again;
  };
  const std::vector<Case> cases = {
      {[&] { EXPECT_TRUE(mixer.setChannel("Master", 10, std::nullopt)); }, true},
      {[&] { EXPECT_EQ(mixer.fn(R"({"fn":"StartRecording"})").status, 200); }, true},
      {[&] { EXPECT_FALSE(mixer.setChannel("BusH", 10, std::nullopt)); }, false},
      {[&] {
         send.fail_on = "StopRecording";
         mixer.fn(R"({"fn":"StopRecording"})");
       },
       false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    mixer.snapshot(false);
    // Counted after the snapshot that fills the cache, so a read caused by the previous case is
    // not charged to this one.
    const int before = sim.documentReads("/api");
    cases[i].change();
    mixer.snapshot(false);
    EXPECT_EQ(sim.documentReads("/api"), before + (cases[i].reads_again ? 1 : 0)) << "case " << i;
  }
}

// ---- vMix off, away, slow or confused ----

TEST(MixerErrors, EveryFailureIsASnapshotWithItsCode) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  // A port that answers with something that is not a state document.
  httplib::Server garbage;
  // One request per connection, so that stopping it does not wait out a kept-alive one.
  garbage.set_keep_alive_max_count(1);
  garbage.Get("/api", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>login", "text/html");
  });
  // The port is bound before the serving thread starts, so its number is known here and can be put
  // in the case below.
  const int garbage_port = garbage.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { garbage.listen_after_bind(); });
  ASSERT_TRUE(testing::eventually([&] { return garbage.is_running(); }));
  // A port nobody listens on: a free one the kernel handed out, bound and let go again.
  int closed_port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, which asks the kernel to choose one; getsockname
    // then tells which, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    closed_port = ntohs(address.sin_port);
    ::close(fd);
  }

  struct Case {
    const char* name;
    Mixer::VmixBase base;
    nlohmann::json fault;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"off", [] { return std::optional<std::string>(); }, nullptr, "vmix.disabled"},
      {"settings unreadable",
       []() -> std::optional<std::string> { throw std::runtime_error("settings.json: bad"); },
       nullptr, "vmix.disabled"},
      {"nobody listens",
       [closed_port] { return "http://127.0.0.1:" + std::to_string(closed_port); }, nullptr,
       "vmix.unreachable"},
      // Answers only after the read's 1.5 s: the poller gets its answer at the time-out.
      {"slow", base(sim), {{"delayMs", 3000}}, "vmix.unreachable"},
      {"not XML", [garbage_port] { return "http://127.0.0.1:" + std::to_string(garbage_port); },
       nullptr, "vmix.badxml"},
  };
  // Each case has a Mixer of its own, so no snapshot is carried over, and the fault is cleared at
  // the end so that a delay cannot slow the next case.
  for (const auto& c : cases) {
    if (!c.fault.is_null()) sim.fault(c.fault);
    RecordingSend send;
    Mixer mixer(c.base, send.fn());
    const auto s = mixer.snapshot(false);
    EXPECT_FALSE(s.ok) << c.name;
    EXPECT_EQ(s.error, c.error) << c.name;
    EXPECT_EQ(s.sampling, 200) << c.name;
    EXPECT_GT(s.fetched, 0) << c.name;
    // After a failed read sources is an empty array while overlays is null; a page that walks the
    // sources need not test for null first.
    EXPECT_EQ(toJson(s)["sources"], nlohmann::ordered_json::array()) << c.name;
    EXPECT_EQ(toJson(s)["overlays"], nullptr) << c.name;
    EXPECT_EQ(mixer.meters(), nlohmann::json::object()) << c.name;
    sim.clearFaults();
  }
  // Stopping makes the serving call return, and the join must follow: destroying a thread that is
  // still joinable ends the program.
  garbage.stop();
  serving.join();
}

// ---- changes ----

TEST(MixerSet, TargetsAndValuesBecomeTheirFunctions) {
  using P = Mixer::Params;
  // Volumes are rounded to whole numbers, 42.5 to 43 and 42.4 to 42, and held within 0 to 100, so
  // -5 goes out as 0 and 250 as 100. Muting is sent as the "Off" function, since it names the
  // audio and not the mute. When both are given, the volume goes first.
  struct Case {
    std::string target;
    std::optional<double> volume;
    std::optional<bool> muted;
    std::vector<Sent> sent;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Input:7", 42.5, {}, {{"SetVolume", P{{"Input", "7"}, {"Value", "43"}}}}, ""},
      {"Input:7", 42.4, {}, {{"SetVolume", P{{"Input", "7"}, {"Value", "42"}}}}, ""},
      {"Input:7", -5, {}, {{"SetVolume", P{{"Input", "7"}, {"Value", "0"}}}}, ""},
      {"Input:7", 250, {}, {{"SetVolume", P{{"Input", "7"}, {"Value", "100"}}}}, ""},
      {"Master", 80, {}, {{"SetMasterVolume", P{{"Value", "80"}}}}, ""},
      {"Master", {}, true, {{"MasterAudioOff", P{}}}, ""},
      {"BusC", {}, false, {{"BusCAudioOn", P{}}}, ""},
      {"BusG", 5, true, {{"SetBusGVolume", P{{"Value", "5"}}}, {"BusGAudioOff", P{}}}, ""},
      {"Input:12", {}, true, {{"AudioOff", P{{"Input", "12"}}}}, ""},
      {"Master", {}, {}, {}, "nichts zu setzen"},
      {"BusH", 5, {}, {}, "unbekanntes Ziel"},
      {"input:3", 5, {}, {}, "unbekanntes Ziel"},
      {"Input:", 5, {}, {}, "unbekanntes Ziel"},
      {"Input:3&Function=Cut", 5, {}, {}, "unbekanntes Ziel"},
      {"Bus", 5, {}, {}, "unbekanntes Ziel"},
  };
  for (const auto& c : cases) {
    RecordingSend send;
    // The base gives no vMix at all, yet the sends still go out: a change relies only on the send
    // function and does not read the document first.
    Mixer mixer([] { return std::nullopt; }, send.fn());
    const auto result = mixer.setChannel(c.target, c.volume, c.muted);
    EXPECT_EQ(result ? "" : result.error().message(), c.error) << c.target;
    EXPECT_EQ(send.sent, c.sent) << c.target;
  }
}

// The two sends run in order and stop at the first failure. The one recorded call is the refused
// SetVolume; BusC-style or input mute calls after it would show up as a second entry.
TEST(MixerSet, AFailedVolumeSendSkipsTheMute) {
  RecordingSend send;
  send.fail_on = "SetVolume";
  Mixer mixer([] { return std::nullopt; }, send.fn());
  const auto reply = mixer.set(R"({"target":"Input:2","volume":50,"muted":true})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\"error\":\"vMix busy\",\"ok\":false}\n");
  ASSERT_EQ(send.sent.size(), 1u);
  EXPECT_EQ(send.sent[0].function, "SetVolume");
}

// Separates a body that cannot be understood, which gets 400 and plain text, from a well-formed
// request that cannot be carried out, which gets 200 with ok false and the reason. A null volume
// counts as not given and unknown members are ignored, but a number or boolean written as a string
// is refused rather than converted.
TEST(MixerSet, BodiesAndTheirReplies) {
  struct Case {
    const char* body;
    int status;
    const char* reply;
    size_t sends;
  };
  const std::vector<Case> cases = {
      {R"({"target":"Master","volume":50})", 200, "{\"ok\":true}\n", 1},
      {R"({"target":"Master","volume":null,"muted":false,"extra":1})", 200, "{\"ok\":true}\n", 1},
      {R"({"target":"BusH","volume":1})", 200, "{\"error\":\"unbekanntes Ziel\",\"ok\":false}\n",
       0},
      {R"({"target":"Master"})", 200, "{\"error\":\"nichts zu setzen\",\"ok\":false}\n", 0},
      {"", 400, "bad request\n", 0},
      {"target=Master", 400, "bad request\n", 0},
      {R"(["Master"])", 400, "bad request\n", 0},
      {"{}", 400, "bad request\n", 0},
      {R"({"target":""})", 400, "bad request\n", 0},
      {R"({"target":5,"volume":1})", 400, "bad request\n", 0},
      {R"({"target":"Master","volume":"50"})", 400, "bad request\n", 0},
      {R"({"target":"Master","muted":"true"})", 400, "bad request\n", 0},
      {R"({"target":"Master","volume":50)", 400, "bad request\n", 0},
  };
  for (const auto& c : cases) {
    RecordingSend send;
    Mixer mixer([] { return std::nullopt; }, send.fn());
    const auto reply = mixer.set(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.body, c.reply) << c.body;
    EXPECT_EQ(reply.content_type,
              c.status == 200 ? "application/json" : "text/plain; charset=utf-8")
        << c.body;
    EXPECT_EQ(send.sent.size(), c.sends) << c.body;
  }
}

// Function names must match exactly, case included, and a refused body sends nothing. Parameter
// names and values are percent-encoded byte by byte in UTF-8: "&" becomes %26, a space %20 and "ü"
// %C3%BC, so a value cannot break out into a second query parameter.
TEST(MixerFn, OnlyTheTransportAndOutputFunctionsGoOut) {
  using P = Mixer::Params;
  struct Case {
    const char* body;
    int status;
    std::vector<Sent> sent;
  };
  const std::vector<Case> cases = {
      {R"({"fn":"StartRecording"})", 200, {{"StartRecording", P{}}}},
      {R"({"fn":"FullscreenOff","params":{}})", 200, {{"FullscreenOff", P{}}}},
      {R"({"fn":"SetOutput2","params":{"Value":"Input","Input":"5"}})",
       200,
       {{"SetOutput2", P{{"Input", "5"}, {"Value", "Input"}}}}},
      // A tablet's text stays one parameter value: nothing it sends adds a function.
      {R"({"fn":"SetOutputExternal2","params":{"Value":"Mix","Mix":"2&Function=Cut"}})",
       200,
       {{"SetOutputExternal2", P{{"Mix", "2%26Function%3DCut"}, {"Value", "Mix"}}}}},
      {R"({"fn":"SetOutput3","params":{"A b":"x y/ü"}})",
       200,
       {{"SetOutput3", P{{"A%20b", "x%20y%2F%C3%BC"}}}}},
      {R"({"fn":"Cut"})", 400, {}},
      {R"({"fn":"startrecording"})", 400, {}},
      {R"({"fn":"SetOutput5"})", 400, {}},
      {R"({"fn":""})", 400, {}},
      {R"({"params":{}})", 400, {}},
      {R"({"fn":"StartRecording","params":["x"]})", 400, {}},
      {R"({"fn":"SetOutput2","params":{"Input":5}})", 400, {}},
      {"StartRecording", 400, {}},
      {"", 400, {}},
  };
  for (const auto& c : cases) {
    RecordingSend send;
    Mixer mixer([] { return std::nullopt; }, send.fn());
    const auto reply = mixer.fn(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.body, c.status == 200 ? "{\"ok\":true}\n" : "bad request\n") << c.body;
    EXPECT_EQ(send.sent, c.sent) << c.body;
  }
  RecordingSend refused;
  refused.fail_on = "StartStreaming";
  Mixer mixer([] { return std::nullopt; }, refused.fn());
  EXPECT_EQ(mixer.fn(R"({"fn":"StartStreaming"})").body,
            "{\"error\":\"vMix busy\",\"ok\":false}\n");
}

// ---- with vMix: a fader reaches it, the meters come back ----

TEST(MixerWithVmix, AFaderSetsTheVolumeAndMetersNameTheChannels) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  sim.loadScenario(kShow);
  // The application's sender does the same: one GET of the function per send.
  const auto send = [&sim](const std::string& function, const Mixer::Params& params) -> Result<> {
    std::string query = "Function=" + function;
    for (const auto& [key, value] : params) query += "&" + key + "=" + value;
    if (!sim.call(query)) return fail("refused: " + query);
    return {};
  };
  Mixer mixer(base(sim), send);
  ASSERT_EQ(mixer.set(R"({"target":"Input:3","volume":42.5,"muted":false})").body,
            "{\"ok\":true}\n");
  const auto state = nlohmann::json::parse(sim.send("GET", "/sim/state").body);
  // The mic is input 3, index 2 in the simulator's list. In the snapshot it is index 1, because
  // the image between has no volume and is not an audio input.
  EXPECT_EQ(state["inputs"][2]["volume"], "43") << state["inputs"][2].dump();
  EXPECT_EQ(state["inputs"][2]["muted"], "False");
  const auto snapshot = mixer.snapshot(false);
  // The simulator holds 43, and reading it back gives 100 × 0.43^0.25, about 80.98. The value set
  // and the value shown are therefore on different scales.
  EXPECT_NEAR(snapshot.inputs->at(1).volume, 100 * std::pow(0.43, 0.25), 0.01);

  bridge::Bridge bridge(1);
  registerMixerOperations(bridge, mixer);
  EXPECT_TRUE(bridge.isWaiting("MixerMeters"));
  const auto reply = bridge.callNow("MixerMeters", nlohmann::json::array());
  ASSERT_TRUE(reply.ok) << reply.error;
  std::string names;
  for (const auto& [name, levels] : reply.result.items()) {
    names += name + " ";
    EXPECT_EQ(levels.size(), 2u) << name;
  }
  const auto cam_key = snapshot.inputs->at(0).key;
  const auto mic_key = snapshot.inputs->at(1).key;
  // The JSON object lists its names in byte order, capitals before "key:". Which input comes first
  // depends on the keys the simulator gave out, so the expected text is chosen by comparing them.
  EXPECT_EQ(names, std::min(cam_key, mic_key) == cam_key
                       ? "BusA BusC Master key:" + cam_key + " key:" + mic_key + " "
                       : "BusA BusC Master key:" + mic_key + " key:" + cam_key + " ");
}

}  // namespace
}  // namespace cuvelo::remote
