// Functions against the built-in scenario: program Camera1 (2), preview Camera2 (3), Opener.mp4
// (4, Auto Play), Logo.png (5) on overlay 2, the list "Clips" (6), the title (7), Replay (8)
// and the microphone (9, volume 80, buses M,A).

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "tools/vmix-sim/functions.h"
#include "tools/vmix-sim/tests/sim_test_support.h"
#include "tools/vmix-sim/text_util.h"

namespace cuvelo::vmixsim::testing {
namespace {

struct Check {
  std::string xpath;
  std::string expected;
};
struct Case {
  const char* name;
  std::vector<std::string> calls;  // queries of /api/?…, each answered 200
  std::vector<Check> checks;
};

// "{key:4}" in a call stands for the key of input 4.
std::string withKeys(const RunningSim& s, std::string query) {
  const auto open = query.find("{key:");
  if (open == std::string::npos) return query;
  const auto close = query.find('}', open);
  const std::string number = query.substr(open + 5, close - open - 5);
  return query.replace(open, close - open + 1,
                       s.at("/vmix/inputs/input[@number='" + number + "']/@key"));
}

const char* kInput = "/vmix/inputs/input[@number='%s']";

std::string input(const char* number, const char* attribute) {
  char buf[128];
  std::snprintf(buf, sizeof buf, kInput, number);
  return std::string(buf) + "/@" + attribute;
}

const Case kCases[] = {
    {"CutSwapsPreviewAndProgram",
     {"Function=Cut"},
     {{"/vmix/active", "3"}, {"/vmix/preview", "2"}}},
    {"CutWithInputByKeyTakesItToProgram",
     {"Function=Cut&Input={key:5}"},
     {{"/vmix/active", "5"}, {"/vmix/preview", "2"}}},
    {"FadeOfNoDurationByTitle",
     {"Function=Fade&Input=Opener.mp4&Duration=0"},
     {{"/vmix/active", "4"}, {"/vmix/preview", "2"}}},
    {"CutDirectLeavesPreview",
     {"Function=CutDirect&Input=1"},
     {{"/vmix/active", "1"}, {"/vmix/preview", "3"}}},
    {"ActiveInputLeavesPreview",
     {"Function=ActiveInput&Input=7"},
     {{"/vmix/active", "7"}, {"/vmix/preview", "3"}}},
    {"StingerOfNoDurationTakesTheInput",
     {"Function=Stinger2&Input=1&Duration=0"},
     {{"/vmix/active", "1"}}},
    // The clip runs from the start of the fade (timing_test.cpp has the fade itself).
    {"QuickPlayStartsTheInputAtOnce",
     {"Function=QuickPlay&Input=8"},
     {{input("8", "state"), "Running"}}},
    {"PreviewInputByNumber", {"Function=PreviewInput&Input=7"}, {{"/vmix/preview", "7"}}},
    {"InputMinusOneIsProgram", {"Function=PreviewInput&Input=-1"}, {{"/vmix/preview", "2"}}},
    {"NamesInAnyCase", {"function=cut"}, {{"/vmix/active", "3"}}},
    {"OverlayInput1InSetsTheChannel",
     {"Function=OverlayInput1In&Input=7"},
     {{"/vmix/overlays/overlay[@number='1']", "7"}, {"/vmix/overlays/overlay[@number='2']", "5"}}},
    {"OverlayWithoutInputTakesPreview",
     {"Function=OverlayInput4In"},
     {{"/vmix/overlays/overlay[@number='4']", "3"}}},
    {"OverlayToggleTwiceClears",
     {"Function=OverlayInput3&Input=7", "Function=OverlayInput3&Input=7"},
     {{"/vmix/overlays/overlay[@number='3']", ""}}},
    {"OverlayOutClears",
     {"Function=OverlayInput2Out"},
     {{"/vmix/overlays/overlay[@number='2']", ""}}},
    {"OverlayOffClears",
     {"Function=OverlayInput2Off"},
     {{"/vmix/overlays/overlay[@number='2']", ""}}},
    {"OverlayAllOff",
     {"Function=OverlayInput1In&Input=7", "Function=OverlayInputAllOff"},
     {{"/vmix/overlays/overlay[@number='1']", ""}, {"/vmix/overlays/overlay[@number='2']", ""}}},
    {"OverlayChannelsFiveToEight",
     {"Function=OverlayInput5In&Input=7", "Function=OverlayInput8&Input=9",
      "Function=PreviewOverlayInput6&Input=1", "Function=OverlayInput7In&Input=4",
      "Function=OverlayInput7Out"},
     {{"/vmix/overlays/overlay[@number='5']", "7"},
      {"/vmix/overlays/overlay[@number='8']", "9"},
      {"/vmix/overlays/overlay[@number='6']/@preview", "True"},
      {"/vmix/overlays/overlay[@number='7']", ""}}},
    {"PreviewOverlayIsMarked",
     {"Function=PreviewOverlayInput1&Input=7"},
     {{"/vmix/overlays/overlay[@number='1']", "7"},
      {"/vmix/overlays/overlay[@number='1']/@preview", "True"}}},
    {"SelectIndexLoadsTheItem",
     {"Function=SelectIndex&Input=Clips%20-%20Interview.mp4&Value=2"},
     {{input("6", "selectedIndex"), "2"},
      {input("6", "title"), "Clips - Trailer.mp4"},
      {input("6", "duration"), "42000"},
      {"/vmix/inputs/input[@number='6']/list/item[2]/@selected", "true"},
      {"count(/vmix/inputs/input[@number='6']/list/item[@selected])", "1"}}},
    {"NextItemWrapsToTheFirst",
     {"Function=SelectIndex&Input=6&Value=3", "Function=NextItem&Input=6"},
     {{input("6", "selectedIndex"), "1"}}},
    {"PreviousItemWrapsToTheLast",
     {"Function=PreviousItem&Input=6"},
     {{input("6", "selectedIndex"), "3"}, {input("6", "duration"), "20000"}}},
    {"SetVolume", {"Function=SetVolume&Input=9&Value=37.5"}, {{input("9", "volume"), "37.5"}}},
    {"SetVolumeRelative",
     {"Function=SetVolume&Input=9&Value=-=30"},
     {{input("9", "volume"), "50"}}},
    {"SetVolumeClamps", {"Function=SetVolume&Input=9&Value=250"}, {{input("9", "volume"), "100"}}},
    {"SetVolumeFadeWithoutTimeIsImmediate",
     {"Function=SetVolumeFade&Input=4&Value=40,0"},
     {{input("4", "volume"), "40"}}},
    {"AudioOffMutes", {"Function=AudioOff&Input=2"}, {{input("2", "muted"), "True"}}},
    {"AudioOnUnmutes", {"Function=AudioOn&Input=3"}, {{input("3", "muted"), "False"}}},
    {"AudioBusOnKeepsVmixOrder",
     {"Function=AudioBusOn&Input=9&Value=C", "Function=AudioBusOn&Input=9&Value=B"},
     {{input("9", "audiobusses"), "M,A,B,C"}}},
    {"AudioBusOffMaster",
     {"Function=AudioBusOff&Input=9&Value=M"},
     {{input("9", "audiobusses"), "A"}}},
    {"SetMasterVolume",
     {"Function=SetMasterVolume&Value=25"},
     {{"/vmix/audio/master/@volume", "25"}}},
    {"SetBusVolume", {"Function=SetBusCVolume&Value=60"}, {{"/vmix/audio/busC/@volume", "60"}}},
    {"BusAudioOn", {"Function=BusBAudioOff"}, {{"/vmix/audio/busB/@muted", "True"}}},
    {"BusXAudioNamesTheBusInValue",
     {"Function=BusXAudioOn&Value=G"},
     {{"/vmix/audio/busG/@muted", "False"}}},
    {"BusXSolo", {"Function=BusXSoloOn&Value=c"}, {{"/vmix/audio/busC/@solo", "True"}}},
    {"BusXSendToMasterToggles",
     {"Function=BusXSendToMaster&Value=D"},
     {{"/vmix/audio/busD/@sendToMaster", "True"}}},
    {"MasterAudioToggles", {"Function=MasterAudio"}, {{"/vmix/audio/master/@muted", "True"}}},
    {"Play", {"Function=Play&Input=4"}, {{input("4", "state"), "Running"}}},
    {"PlayPauseTwiceIsPaused",
     {"Function=PlayPause&Input=4", "Function=PlayPause&Input=4"},
     {{input("4", "state"), "Paused"}}},
    {"RestartRewinds",
     {"Function=SetPosition&Input=4&Value=5000", "Function=Restart&Input=4"},
     {{input("4", "position"), "0"}}},
    {"SetPosition",
     {"Function=SetPosition&Input=4&Value=5000"},
     {{input("4", "position"), "5000"}}},
    {"StartRecording", {"Function=StartRecording"}, {{"/vmix/recording", "True"}}},
    {"StartStopStreamingToggles", {"Function=StartStopStreaming"}, {{"/vmix/streaming", "True"}}},
    {"StopExternal",
     {"Function=StartExternal", "Function=StopExternal"},
     {{"/vmix/external", "False"}}},
    {"StartMultiCorder", {"Function=StartMultiCorder"}, {{"/vmix/multiCorder", "True"}}},
    {"StartPlayList", {"Function=StartPlayList"}, {{"/vmix/playList", "True"}}},
    {"StopPlayList",
     {"Function=StartPlayList", "Function=StopPlayList"},
     {{"/vmix/playList", "False"}}},
    {"FadeToBlackToggles", {"Function=FadeToBlack"}, {{"/vmix/fadeToBlack", "True"}}},
    {"FullscreenOn", {"Function=FullscreenOn"}, {{"/vmix/fullscreen", "True"}}},
    {"SetTextBySelectedName",
     {"Function=SetText&Input=7&SelectedName=Name.Text&Value=Max+M%C3%BCller"},
     {{"/vmix/inputs/input[@number='7']/text[@name='Name.Text']", "Max Müller"}}},
    {"SetTextWithoutTextSuffix",
     {"Function=SetText&Input=7&SelectedName=Role&Value=Guest"},
     {{"/vmix/inputs/input[@number='7']/text[@name='Role.Text']", "Guest"}}},
    {"ReplayStartRecording",
     {"Function=ReplayStartRecording"},
     {{"/vmix/inputs/input[@number='8']/replay/@recording", "True"}}},
    {"ReplayCameraOnChannelA",
     {"Function=ReplayACamera3"},
     {{"/vmix/inputs/input[@number='8']/replay/@cameraA", "3"}}},
    {"ReplayCameraOnChannelB",
     {"Function=ReplayBCamera4"},
     {{"/vmix/inputs/input[@number='8']/replay/@cameraB", "4"},
      {"/vmix/inputs/input[@number='8']/replay/@cameraA", "1"}}},
    {"ReplayRecordingToggles",
     {"Function=ReplayStartStopRecording", "Function=ReplayStartStopRecording",
      "Function=ReplayStartStopRecording"},
     {{"/vmix/inputs/input[@number='8']/replay/@recording", "True"}}},
    {"ReplayStopRecording",
     {"Function=ReplayStartRecording", "Function=ReplayStopRecording"},
     {{"/vmix/inputs/input[@number='8']/replay/@recording", "False"}}},
    {"ReplayMarkInOutAddsAnEvent",
     {"Function=ReplayMarkInOut&Value=10"},
     {{"/vmix/inputs/input[@number='8']/replay/@events", "1"},
      {"/vmix/inputs/input[@number='8']/replay/@eventsA", "1"}}},
    // The replay input goes to program and plays; the old program waits in preview.
    {"ReplayPlayLastEventToOutput",
     {"Function=ReplayMarkInOut&Value=5", "Function=ReplayPlayLastEventToOutput"},
     {{"/vmix/active", "8"}, {"/vmix/preview", "2"}, {input("8", "state"), "Running"}}},
    {"ReplayStopEventsStopsThePlayout",
     {"Function=ReplayMarkInOut&Value=5", "Function=ReplayPlayLastEventToOutput",
      "Function=ReplayStopEvents"},
     {{"/vmix/active", "8"}, {input("8", "state"), "Paused"}}},
    {"ReplayPlayLastEventWithoutAnEventDoesNothing",
     {"Function=ReplayPlayLastEventToOutput"},
     {{"/vmix/active", "2"}, {input("8", "state"), "Paused"}}},
    {"SetOutputToAnInput",
     {"Function=SetOutput2&Value=Input&Input=5"},
     {{"/vmix/outputs/output[@type='Output'][@number='2']/@source", "Input"},
      {"/vmix/outputs/output[@type='Output'][@number='2']/@inputNumber", "5"}}},
};

class Function : public ::testing::TestWithParam<Case> {};

TEST_P(Function, ChangesTheDocument) {
  RunningSim s;
  ASSERT_TRUE(s.sim);
  for (const auto& query : GetParam().calls) {
    const auto res = s.get("/api/?" + withKeys(s, query));
    ASSERT_EQ(res.status, 200) << query << ": " << res.body;
  }
  for (const auto& check : GetParam().checks) {
    EXPECT_EQ(s.at(check.xpath), check.expected) << check.xpath;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Function, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Auto Play follows program: the opener starts when faded in and pauses when taken off.
TEST(Functions, AutoPlayFollowsProgram) {
  RunningSim s;
  ASSERT_EQ(s.call("Function=Fade&Input=4"), 200);
  EXPECT_EQ(s.at(input("4", "state")), "Running");
  ASSERT_EQ(s.call("Function=Cut&Input=1"), 200);
  EXPECT_EQ(s.at(input("4", "state")), "Paused");
  // An input without Auto Play (the replay) starts only through QuickPlay or Play.
  ASSERT_EQ(s.call("Function=Cut&Input=8"), 200);
  EXPECT_EQ(s.at(input("8", "state")), "Paused");
}

struct ErrorCase {
  const char* name;
  const char* query;
  const char* body;  // the start of vMix's reason
};

const ErrorCase kErrors[] = {
    {"UnknownInputNumber", "Function=Cut&Input=99", "Input not found: 99"},
    {"TitlesAreCaseSensitive", "Function=PreviewInput&Input=camera1", "Input not found: camera1"},
    {"EmptyInput", "Function=PreviewInput&Input=", "Input not found"},
    {"ListIndexPastTheEnd", "Function=SelectIndex&Input=6&Value=4", "Invalid Value: 4"},
    {"ListIndexNotANumber", "Function=SelectIndex&Input=6&Value=two", "Invalid Value: two"},
    {"VolumeNotANumber", "Function=SetVolume&Input=9&Value=loud", "Invalid Value: loud"},
    {"FadeValueWithoutTime", "Function=SetVolumeFade&Input=9&Value=50,soon", "Invalid Value"},
    {"MissingTextField", "Function=SetText&Input=7&SelectedName=Nope.Text&Value=x",
     "Text field not found: Nope.Text"},
    {"DurationNotANumber", "Function=Fade&Input=4&Duration=soon", "Invalid Duration: soon"},
    // Names vMix does not know, though they look like ones it does.
    {"UnknownFunction", "Function=Bogus&Input=1", "Function not found: Bogus"},
    {"OverlayChannelBeyondEight", "Function=OverlayInput9In&Input=1",
     "Function not found: OverlayInput9In"},
    {"NoFifthTransitionButton", "Function=Transition5", "Function not found: Transition5"},
    {"BusesBeyondBGoThroughBusX", "Function=BusCAudioOn", "Function not found: BusCAudioOn"},
    {"NoStartStopPlayList", "Function=StartStopPlayList", "Function not found: StartStopPlayList"},
    {"BusXOfNoBus", "Function=BusXAudioOn&Value=H", "Invalid Value: H"},
    {"ReplayCameraBeyondThe4kEdition", "Function=ReplayACamera5", "Replay camera not available: 5"},
    {"ReplayEventOfNoLength", "Function=ReplayMarkInOut&Value=0", "Invalid Value: 0"},
    {"SnapshotIntoAMissingFolder",
     "Function=SnapshotInput&Input=1&Value=/nonexistent/vmix-sim/x.jpg",
     "cannot write /nonexistent/vmix-sim/x.jpg"},
};

class FunctionError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FunctionError, AnswersStatus500AndChangesNothing) {
  RunningSim s;
  const std::string before = withoutMeters(s.document());
  const auto res = s.get(std::string("/api/?") + GetParam().query);
  EXPECT_EQ(res.status, 500);
  EXPECT_TRUE(res.body.starts_with(GetParam().body)) << res.body;
  EXPECT_EQ(withoutMeters(s.document()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionError, ::testing::ValuesIn(kErrors),
                         [](const auto& i) { return std::string(i.param.name); });

// A vMix function we do not model is taken (vMix would carry it out); a name vMix does not know
// fails. Both are logged with what they were answered.
TEST(Functions, FunctionsWeDoNotModelAreAcceptedAndUnknownOnesFail) {
  RunningSim s;
  const std::string before = withoutMeters(s.document());
  struct Sent {
    const char* query;
    int status;
    const char* body;
  };
  const Sent sent[] = {
      {"Function=SetCountdown&Input=7&Value=00:05:00", 200, "Function completed successfully."},
      {"Function=ptzhome&Input=2", 200, "Function completed successfully."},
      {"Function=SetCountDownTimer&Input=7", 500, "Function not found: SetCountDownTimer"},
  };
  for (const auto& one : sent) {
    const auto res = s.get(std::string("/api/?") + one.query);
    EXPECT_EQ(res.status, one.status) << one.query;
    EXPECT_EQ(res.body, one.body) << one.query;
  }
  EXPECT_EQ(withoutMeters(s.document()), before);

  const auto log = nlohmann::json::parse(s.get("/sim/requests").body);
  ASSERT_GE(log.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i + 1]["status"], sent[i].status) << i;
    EXPECT_EQ(log[i + 1]["applied"], false) << i;
  }
  EXPECT_EQ(log[3]["function"], "SetCountDownTimer");

  TcpClient tcp(s.sim->tcpPort());
  tcp.send("FUNCTION Fadee Input=4\r\n");
  EXPECT_TRUE(tcp.waitForLine("FUNCTION ER Function not found: Fadee"));
}

// GET /sim/functions lists vMix's names once each (in any case); every function with an effect
// here is one of them, so the simulator cannot teach a cue a name vMix would refuse.
TEST(Functions, KnownNamesAreVmixsAndCoverEveryModelledOne) {
  RunningSim s;
  const auto res = s.get("/sim/functions");
  ASSERT_EQ(res.status, 200);
  const auto names = nlohmann::json::parse(res.body);
  ASSERT_TRUE(names.is_array());
  std::set<std::string> lower;
  for (const auto& name : names) {
    EXPECT_TRUE(lower.insert(toLower(name.get<std::string>())).second) << name;
  }
  for (const char* expected :
       {"Fade", "Stinger8", "Transition4", "OverlayInput8Out", "PreviewOverlayInput8",
        "SelectCategory", "ReplayACamera8", "ReplayMarkInOut", "ReplayPlayLastEventToOutput",
        "ReplayStopEvents", "SetVolumeFade", "BusXAudio", "PTZMoveUp", "SnapshotInput"}) {
    EXPECT_TRUE(lower.contains(toLower(expected))) << expected;
  }
  for (const auto& modelled : modeledFunctionNames()) {
    EXPECT_TRUE(lower.contains(toLower(modelled))) << modelled << " is not a vMix function";
  }
}

TEST(Functions, OverlayChannelTheDocumentDoesNotList) {
  RunningSim s(R"({"inputs": [{"type": "Colour"}], "overlayChannels": 4})");
  const auto res = s.get("/api/?Function=OverlayInput5In&Input=1");
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, "Overlay 5 not available");
}

// Pro and 4K Pro record 8 cameras; the category tab lives only in /sim/state.
TEST(Functions, ProEditionReplayCamerasAndTheCategory) {
  for (const char* edition : {"4K Pro", "Pro"}) {
    RunningSim pro(std::string(R"({"edition": ")") + edition +
                   R"(", "inputs": [{"type": "Replay", "title": "Replay - A"}]})");
    EXPECT_EQ(pro.call("Function=ReplayACamera8"), 200) << edition;
    EXPECT_EQ(pro.at("/vmix/inputs/input[1]/replay/@cameraA"), "8") << edition;
    EXPECT_EQ(pro.call("Function=ReplayBCamera9"), 500);  // not in vMix's reference
  }
  RunningSim s(R"({"edition": "Pro", "inputs": [{"type": "Replay", "title": "Replay - A"}]})");

  EXPECT_EQ(nlohmann::json::parse(s.get("/sim/state").body)["category"], "All");
  const std::string before = withoutMeters(s.document());
  for (const char* id : {"Custom3", "Red", "NoSuchTab"}) {
    EXPECT_EQ(s.call(std::string("Function=SelectCategory&Value=") + id), 200) << id;
    EXPECT_EQ(nlohmann::json::parse(s.get("/sim/state").body)["category"], id);
  }
  EXPECT_EQ(withoutMeters(s.document()), before);
  ASSERT_EQ(s.post("/sim/reset", "").status, 200);
  EXPECT_EQ(nlohmann::json::parse(s.get("/sim/state").body)["category"], "All");
}

TEST(Functions, SnapshotInputWritesARealJpeg) {
  RunningSim s;
  const auto dir =
      std::filesystem::temp_directory_path() / ("vmix-sim-snap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The thumbnail server escapes the path with "+" for blanks.
  const auto path = dir / "snap 4.jpg";
  ASSERT_EQ(s.call("Function=SnapshotInput&Input=4&Value=" + dir.string() + "/snap+4.jpg"), 200);

  const std::string bytes = readFile(path.string());
  std::filesystem::remove_all(dir);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  EXPECT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size(), &width, &height, &subsampling, &colourspace),
            0);
  tjDestroy(tj);
  // The size vMix writes for a 1080p production, which the thumbnail server then shrinks.
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);

  // Each input's still is its own: another input gives other bytes.
  const auto other = dir / "snap5.jpg";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(s.call("Function=SnapshotInput&Input=5&Value=" + other.string()), 200);
  const std::string other_bytes = readFile(other.string());
  std::filesystem::remove_all(dir);
  EXPECT_GT(other_bytes.size(), 100u);
  EXPECT_NE(other_bytes, bytes);
}

// Playback runs on the clock: a short clip plays to its end, a list moves on to its next item.
TEST(Functions, PlaybackRunsToTheEndAndListsAdvance) {
  RunningSim s(R"({"inputs": [
      {"type": "Video", "title": "Sting.mp4", "duration": 300},
      {"type": "VideoList", "shortTitle": "Reel", "items": [
        {"path": "a.mp4", "duration": 200}, {"path": "b.mp4", "duration": 200}]}]})");
  TcpClient feed(s.sim->tcpPort());
  feed.send("SUBSCRIBE ACTS\r\n");
  ASSERT_TRUE(feed.waitForLine("SUBSCRIBE OK ACTS"));

  ASSERT_EQ(s.call("Function=Play&Input=1"), 200);
  ASSERT_EQ(s.call("Function=Play&Input=2"), 200);
  EXPECT_TRUE(feed.waitForLine("ACTS OK InputPlaying 1 1"));
  EXPECT_TRUE(feed.waitForLine("ACTS OK InputPlaying 2 1"));
  // The list's second item starting is reported as the input playing again.
  EXPECT_TRUE(feed.waitForLine("ACTS OK InputPlaying 2 1", 10s));
  EXPECT_TRUE(feed.waitForLine("ACTS OK InputPlaying 2 0", 10s));
  EXPECT_EQ(s.at(input("1", "state")), "Completed");
  EXPECT_EQ(s.at(input("1", "position")), "300");
  EXPECT_EQ(s.at(input("2", "state")), "Completed");
  EXPECT_EQ(s.at(input("2", "title")), "Reel - b.mp4");
}

TEST(Functions, VolumeFadeReachesItsTarget) {
  RunningSim s;
  TcpClient feed(s.sim->tcpPort());
  feed.send("SUBSCRIBE ACTS\r\n");
  ASSERT_TRUE(feed.waitForLine("SUBSCRIBE OK ACTS"));
  ASSERT_EQ(s.call("Function=SetVolumeFade&Input=9&Value=20,300"), 200);
  EXPECT_TRUE(feed.waitForLine("ACTS OK InputVolume 9 0.2", 10s));
  EXPECT_EQ(s.at(input("9", "volume")), "20");
}

}  // namespace
}  // namespace cuvelo::vmixsim::testing
