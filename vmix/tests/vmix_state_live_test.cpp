// The state operations over the network: vmix-sim (the program, started as a test script starts
// it) stands in for vMix; a small HTTP server stands in for something at the vMix address
// that is not vMix.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/file_util.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"
#include "vmix/mock_files.h"
#include "vmix/vmix_state.h"

namespace cuvelo::vmix {
namespace {

namespace fs = std::filesystem;
using codec::json;
using cuvelo::testing::TempDir;

// Absolute, not from __FILE__: a compiler cache may make __FILE__ relative to the build folder.
const fs::path kData = CUVELO_VMIX_TEST_DATA;
constexpr int kRefusedPort = 1;  // nothing listens on a privileged port here

// vmix-sim on free ports; with a document, it serves that one (unchanged, byte for byte).
struct VmixSim {
  testing::SimProcess process;
  // An empty path keeps the simulator's built-in scenario.
  explicit VmixSim(const fs::path& document = {}) {
    if (!document.empty()) process.loadScenario(*platform::readWholeFile(document));
  }
  // Tests check that this is above 0 before they use it.
  int port() const { return process.httpPort(); }
};

// Answers every request with one status and body, like a web server or proxy at the address.
struct OtherServer {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  OtherServer(int status, std::string body) {
    // The body is captured by copy, since the handler runs long after the constructor's parameter
    // is gone.
    server.Get(".*", [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_header("Connection", "close");  // the client keeps connections; stop() would wait
      res.set_content(body, "text/plain");
    });
    // Binding first makes the port known before the thread starts to listen.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() has to come first: it ends listen_after_bind(), without which join() would wait
  // forever.
  ~OtherServer() {
    server.stop();
    thread.join();
  }
};

struct LogLines {
  std::mutex mutex;
  std::vector<std::string> lines;  // "CATEGORY message"
  // The returned function refers to this object, so LogLines must outlive the call it is passed
  // to.
  StateLog sink() {
    return [this](const std::string& category, const std::string& message) {
      std::lock_guard lock(mutex);
      lines.push_back(category + " " + message);
    };
  }
};

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

// ---- live reads ----

TEST(LiveInputs, AreTheInputsOfTheServedDocument) {
  VmixSim sim(kData / "vmix28_lists.xml");
  ASSERT_GT(sim.port(), 0);
  auto live = readLiveInputs("127.0.0.1", sim.port());
  ASSERT_TRUE(live) << live.error().message();
  // Parsing the same file directly gives the expected value, so any difference comes from the way
  // over the network.
  auto file = parseVmixInputsFromXML(*platform::readWholeFile(kData / "vmix28_lists.xml"));
  EXPECT_EQ(*live, *file);

  VmixSim studio;  // the built-in scenario
  ASSERT_GT(studio.port(), 0);
  live = readLiveInputs("127.0.0.1", studio.port());
  ASSERT_TRUE(live) << live.error().message();
  ASSERT_EQ(live->size(), 9u);
  // The list counts from 0 while vMix numbers start at 1, so index 5 is the sixth input.
  EXPECT_EQ((*live)[5].type, "VideoList");
  EXPECT_EQ((*live)[5].items.size(), 3u);
  EXPECT_EQ((*live)[8].volume, 80);
}

TEST(LiveInputs, FailWithoutVmixOrWithAnotherAnswer) {
  auto down = readLiveInputs("127.0.0.1", kRefusedPort);
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().message().starts_with("vMix nicht erreichbar: "))
      << down.error().message();
  // The message adds a German prefix for the user, while the original failure hangs below it as
  // the cause.
  ASSERT_NE(down.error().cause(), nullptr) << "the transport error stays inspectable";

  OtherServer busy(503, "vMix busy");
  auto answer = readLiveInputs("127.0.0.1", busy.port);
  ASSERT_FALSE(answer);
  // The status is judged before the body; otherwise "vMix busy" would end in an XML error.
  EXPECT_EQ(answer.error().message(), "vMix API returned status 503");

  // Status 200 alone does not make it vMix: the unclosed page gets as far as the parser and fails
  // there.
  OtherServer page(200, "<html><body>not vMix");
  auto html = readLiveInputs("127.0.0.1", page.port);
  ASSERT_FALSE(html);
  EXPECT_TRUE(html.error().message().starts_with("XML Parse Error: ")) << html.error().message();
}

TEST(ConnectionTest, AnswersWhetherVmixSaidOkAndLogsEachStep) {
  VmixSim sim;
  ASSERT_GT(sim.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(sim.port()) + "/api";
  LogLines up;
  // The result has two layers. The outer one fails only if no answer came at all; the bool inside
  // tells whether the answer was a success. That is why 503 below gives a valid result holding
  // false, and the refused port an error.
  auto r = testStateConnection("main", "127.0.0.1", sim.port(), up.sink());
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(*r);
  EXPECT_EQ(up.lines, (std::vector<std::string>{"VMIX_TEST Testing URL: " + url,
                                                "VMIX_TEST SUCCESS - main connected (HTTP 200)"}));
  EXPECT_TRUE(stateAnswers("127.0.0.1", sim.port()));

  OtherServer busy(503, "busy");
  LogLines other;
  r = testStateConnection("ads", "127.0.0.1", busy.port, other.sink());
  ASSERT_TRUE(r) << "an answer is no error";
  EXPECT_FALSE(*r);
  EXPECT_EQ(other.lines.back(), "VMIX_TEST FAILED - ads returned HTTP 503");
  EXPECT_FALSE(stateAnswers("127.0.0.1", busy.port));

  LogLines down;
  r = testStateConnection("main", "127.0.0.1", kRefusedPort, down.sink());
  ASSERT_FALSE(r);
  EXPECT_EQ(down.lines.back(), "VMIX_TEST Connection failed - main: " + r.error().message())
      << "the transport error, unwrapped";
  // stateAnswers has a single bool for both cases, so no answer and a bad status both read as
  // false.
  EXPECT_FALSE(stateAnswers("127.0.0.1", kRefusedPort));
}

// ---- mock files from a live capture ----

TEST(EnhancedMock, SavesTheStateWithThumbnailsAndListLengthsInFileOrder) {
  VmixSim sim;
  ASSERT_GT(sim.port(), 0);
  TempDir dir;
  // The reference for everything below: the inputs as read live, before pictures and lengths are
  // added.
  const auto studio = *readLiveInputs("127.0.0.1", sim.port());
  const std::string clips_key = studio[5].key;

  // Records each call of the thumbnail callback, so that the selection, the order and the width
  // can be checked afterwards.
  std::vector<std::pair<std::string, int>> asked;
  EnhancedMockRequest request;
  request.target = "ads";
  request.ip = "127.0.0.1";
  request.port = sim.port();
  request.with_thumbnails = true;
  request.thumbnails = [&](const std::string& key, int width) -> Result<std::string> {
    asked.emplace_back(key, width);
    // One picture fails on purpose; the save must still succeed and leave only that input without
    // a picture.
    if (key == studio[4].key) return fail("thumbnail server returned status 404");
    return "data:image/jpeg;base64,/9j/" + key;
  };
  // The outer key is the input's key, the inner one the item's position as text, counted from 1.
  // So "2" gives 4000 to the second of three items, which reads back as 0, 4000, 0.
  request.durations = {{clips_key, {{"2", 4000}}}};
  request.folder = dir.path() / "Cuvelo" / "mock";  // made on the way
  LogLines log;
  auto saved = saveVmixStateAsMockEnhanced(request, log.sink());
  ASSERT_TRUE(saved) << saved.error().message();

  const std::string name = saved->filename().string();
  // The name is built from the target, the local-looking date and time joined by dashes, and a
  // suffix that appears only when thumbnails were requested.
  EXPECT_TRUE(std::regex_match(
      name, std::regex(R"(vmix_ads_mock_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_with_thumbnails\.json)")))
      << name;
  EXPECT_EQ(filesIn(request.folder), std::vector<fs::path>{*saved}) << "no temporary file left";
  EXPECT_EQ(log.lines, std::vector<std::string>{"MOCK_SAVE Enhanced mock saved: " + name +
                                                " (9 inputs, thumbnails: true)"});
  // Video, image and list inputs only, in list order, 112 wide.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{
                       {studio[3].key, 112}, {studio[4].key, 112}, {studio[5].key, 112}}));

  const std::string text = *platform::readWholeFile(*saved);
  EXPECT_TRUE(text.starts_with("{\n  \"version\": \"1.0\",\n")) << text.substr(0, 40);
  // ordered_json keeps the keys in the order of the file; plain json would sort them and hide a
  // changed order.
  const auto file = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : file.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "vmixType", "timestamp", "source", "inputs",
                                            "preview", "program"}));
  EXPECT_EQ(file["vmixType"], "ads");
  EXPECT_EQ(file["source"], "127.0.0.1:" + std::to_string(sim.port()));
  // The time must carry a numeric offset such as +02:00; a trailing Z would not match.
  EXPECT_TRUE(std::regex_match(file["timestamp"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
  // Preview and program are stored as input numbers, not as positions in the list.
  EXPECT_EQ(file["preview"], 3);
  EXPECT_EQ(file["program"], 2);

  // Reads the file back with the real loader, so writer and reader are checked against each other.
  auto loaded = loadMockFileEnhanced(saved->string());
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_EQ(loaded->inputs.size(), 9u);
  EXPECT_EQ(loaded->inputs[3].thumbnail, "data:image/jpeg;base64,/9j/" + studio[3].key);
  EXPECT_EQ(loaded->inputs[4].thumbnail, "") << "a failed picture leaves a grey tile";
  EXPECT_EQ(loaded->inputs[1].thumbnail, "") << "cameras are not pictured";
  std::vector<std::int64_t> lengths;
  for (const auto& item : loaded->inputs[5].items) lengths.push_back(item.duration);
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{0, 4000, 0}));
  // Takes out the two things the save added, pictures and item lengths. What remains must equal
  // the live inputs field by field, so nothing else was lost or changed on the way through the
  // file.
  auto without = loaded->inputs;
  for (auto& input : without) {
    input.thumbnail.clear();
    for (auto& item : input.items) item.duration = 0;
  }
  EXPECT_EQ(without, studio) << "otherwise the inputs as read live";
}

TEST(EnhancedMock, SavesWithoutPicturesWhenNoneAreFetched) {
  VmixSim sim;
  ASSERT_GT(sim.port(), 0);
  TempDir dir;
  // Both rounds lack a thumbnail callback; the second one asks for pictures all the same, and the
  // save must cope with the empty function.
  for (const bool asked_for : {false, true}) {
    EnhancedMockRequest request;
    request.target = "main";
    request.ip = "127.0.0.1";
    request.port = sim.port();
    request.with_thumbnails = asked_for;  // no retrieval: thumbnails stays empty
    // A folder for each round keeps the two files apart, even when both are saved within the same
    // second.
    request.folder = dir.path() / (asked_for ? "b" : "a");
    LogLines log;
    auto saved = saveVmixStateAsMockEnhanced(request, log.sink());
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(saved->filename().string().ends_with("_with_thumbnails.json"), asked_for)
        << "the name says what was asked for";
    const std::string text = *platform::readWholeFile(*saved);
    // Without a picture the key is left out entirely, not written with an empty value.
    EXPECT_EQ(text.find("\"thumbnail\""), std::string::npos);
    EXPECT_TRUE(log.lines.back().ends_with(asked_for ? "thumbnails: true)" : "thumbnails: false)"));
  }
}

TEST(EnhancedMock, FailsWithoutVmixAndForATargetThatLeavesTheFolder) {
  TempDir dir;
  EnhancedMockRequest request;
  request.target = "main";
  request.ip = "127.0.0.1";
  request.port = kRefusedPort;
  request.folder = dir.path() / "mock";
  LogLines log;
  auto down = saveVmixStateAsMockEnhanced(request, log.sink());
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().message().starts_with("vMix nicht erreichbar: "));

  OtherServer busy(500, "vMix busy");
  // Unlike readLiveInputs, which reports a bad status as such, the enhanced save hands this body
  // to the parser, so the status 500 surfaces as an XML error.
  request.port = busy.port;
  auto answer = saveVmixStateAsMockEnhanced(request, log.sink());
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().message().starts_with("XML Parse Error: "))
      << answer.error().message();

  // The port still points at the busy server. Getting the target error instead of the XML error
  // shows that the target is checked before the answer is parsed.
  request.target = "../../escape";
  auto escape = saveVmixStateAsMockEnhanced(request, log.sink());
  ASSERT_FALSE(escape);
  EXPECT_EQ(escape.error().message(), "invalid vMix target for a file name: \"../../escape\"");
  // Not even the mock folder exists after three failures: it is created only once there is
  // something to save.
  EXPECT_TRUE(filesIn(dir.path()).empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST(RawMock, IsTheDocumentByteForByteAndReadsBack) {
  VmixSim sim(kData / "vmix28_lists.xml");
  ASSERT_GT(sim.port(), 0);
  TempDir dir;
  LogLines log;
  auto saved =
      saveVmixStateAsMock("main", "127.0.0.1", sim.port(), dir.path() / "mock", log.sink());
  ASSERT_TRUE(saved) << saved.error().message();
  const std::string name = saved->filename().string();
  EXPECT_TRUE(
      std::regex_match(name, std::regex(R"(vmix_main_mock_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.xml)")))
      << name;
  const std::string text = *platform::readWholeFile(*saved);
  // The raw save must not parse and rewrite the document, as that could change blanks or attribute
  // order.
  EXPECT_EQ(text, *platform::readWholeFile(kData / "vmix28_lists.xml"));
  EXPECT_EQ(log.lines, std::vector<std::string>{"MOCK_SAVE Mock file saved successfully: " + name +
                                                " (" + std::to_string(text.size()) + " bytes)"});

  auto loaded = loadMockFileEnhanced(saved->string());
  ASSERT_TRUE(loaded) << loaded.error().message();
  // The vMix document does not say which target it came from, and the loader does not take "main"
  // from the file name.
  EXPECT_EQ(loaded->vmix_type, "unknown");
  EXPECT_EQ(loaded->program, 3);
  // Loading the file must give the same inputs as parsing its text directly.
  EXPECT_EQ(loaded->inputs, *parseVmixInputsFromXML(text));
}

TEST(RawMock, SavesNothingButTheStateDocument) {
  TempDir dir;
  LogLines log;
  auto down = saveVmixStateAsMock("main", "127.0.0.1", kRefusedPort, dir.path(), log.sink());
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().message().starts_with("vMix nicht erreichbar: "));

  OtherServer busy(503, "vMix busy");
  auto answer = saveVmixStateAsMock("main", "127.0.0.1", busy.port, dir.path(), log.sink());
  ASSERT_FALSE(answer);
  // The raw save checks the status first, so an error page never ends up in a mock file.
  EXPECT_EQ(answer.error().message(), "vMix API returned status 503");

  // A file where the folder should be.
  std::ofstream(dir.path() / "taken") << "x";
  // A working simulator is needed here, so that the folder is the only thing left that can fail.
  VmixSim sim;
  ASSERT_GT(sim.port(), 0);
  // The path leads through a regular file, so creating the folder fails whatever rights the test
  // runs with.
  auto blocked = saveVmixStateAsMock("main", "127.0.0.1", sim.port(), dir.path() / "taken" / "mock",
                                     log.sink());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message().starts_with("Verzeichnis konnte nicht erstellt werden: "))
      << blocked.error().message();
  // One log is shared by all three attempts: failures go back to the caller as errors, and only a
  // finished save writes a line.
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace cuvelo::vmix
