// Retrieval for the UI against a real thumbnail server in front of vmix-sim, and the operations
// as the UI calls them through the bridge.

#include "thumbs/retrieval.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "bridge/bridge.h"
#include "thumbs/operations.h"
#include "thumbs/tests/thumbs_test_support.h"

namespace cuvelo::thumbs {
namespace {

using namespace std::chrono_literals;
using testing::dataUrlBytes;
using testing::ServerRig;

// Checks retrieval from the address rules up to the plan refresh through the bridge, and the
// standalone server as a separate process. Settings lends its value to a Retrieval through a
// callback that holds `this`, so it must outlive that Retrieval; a test changes the switch or the
// port between calls and the next operation sees it. Tests that need real pictures are skipped
// without ffmpeg and start a simulator with a server in front of it.
struct Settings {
  std::mutex mutex;
  RetrievalSettings value;
  std::atomic<int> reads = 0;
  SettingsSource source() {
    return [this]() -> Result<RetrievalSettings> {
      ++reads;
      std::lock_guard lock(mutex);
      return value;
    };
  }
};

TEST(ServerAddress, FromTheMainVmixIpWithTheEmbeddedServerOnLoopback) {
  cuvelo::testing::FakeNetworkInterfaces nics(
      std::vector<platform::InterfaceAddress>{{"eth0", "192.168.1.20"}});
  struct Case {
    std::string ip;
    int port;
    bool embedded;
    std::string want;
  };
  for (const auto& c : std::vector<Case>{
           {"", 0, false, "http://localhost:8098"},
           {"  ", 0, true, "http://127.0.0.1:8098"},
           {"192.168.1.20", 9000, true, "http://127.0.0.1:9000"},
           {"192.168.1.20", 9000, false, "http://192.168.1.20:9000"},
           {"192.168.1.50", 0, true, "http://192.168.1.50:8098"},
           {"LocalHost", 0, true, "http://127.0.0.1:8098"},
       }) {
    EXPECT_EQ(serverBase({true, c.ip, c.port}, c.embedded, nics), c.want) << c.ip;
  }
  EXPECT_TRUE(isLocalHost("::1", nics));
  EXPECT_FALSE(isLocalHost("192.168.1.50", nics));
  // Slash and question mark must be encoded, or this one key would spread over several path
  // segments and start a query. The dots stay, being among the characters left as they are.
  EXPECT_EQ(pathSegment("a b/../c?d"), "a%20b%2F..%2Fc%3Fd");
}

// The last three rows each change one thing in the first row and lose the server for it: an
// address of another machine, the first flag off, the second flag on.
TEST(EmbeddedRule, RunsOnlyForAMainVmixOnThisMachineLiveAndOn) {
  cuvelo::testing::FakeNetworkInterfaces nics(
      std::vector<platform::InterfaceAddress>{{"eth0", "192.168.1.20"}});
  struct Case {
    EmbeddedSettings settings;
    bool runs;
  };
  for (const auto& c : std::vector<Case>{
           {{true, false, "127.0.0.1", 0, 0}, true},
           {{true, false, "192.168.1.20", 8088, 9000}, true},
           {{true, false, "192.168.1.50", 0, 0}, false},
           {{false, false, "127.0.0.1", 0, 0}, false},
           {{true, true, "127.0.0.1", 0, 0}, false},
       }) {
    const auto options = embeddedServerOptions(c.settings, nics, "/tmp/x");
    EXPECT_EQ(options.has_value(), c.runs) << c.settings.main_ip;
    if (options) {
      // A port of 0 stands for the default: the first row expects 8098 and 8088, the second keeps
      // its own 9000 and 8088.
      EXPECT_EQ(options->listen_port, c.settings.proxy_port == 0 ? 8098 : c.settings.proxy_port);
      EXPECT_EQ(options->vmix_port, c.settings.main_port == 0 ? 8088 : c.settings.main_port);
    }
  }
  EXPECT_EQ(localIPv4(nics), "192.168.1.20");
  // Without an interface address the answer is a host name that still works in a URL, not an empty
  // text.
  EXPECT_EQ(localIPv4(cuvelo::testing::FakeNetworkInterfaces{}), "localhost");
}

TEST(Retrieval, FetchesShrunkPicturesListsAndItemPictures) {
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::TempDir media;
  const auto clip = testing::makeClip(media.path() / "a.mp4", 2);
  // The list item points to the clip just made, so the server can report it as existing and take a
  // picture from it.
  ServerRig rig(nlohmann::json{
      {"inputs",
       {{{"type", "Image"}, {"title", "Logo.png"}},
        {{"type", "VideoList"}, {"shortTitle", "Reel"}, {"items", {{{"path", clip.string()}}}}}}}}
                    .dump());
  Settings settings;
  settings.value = {true, "127.0.0.1", rig.port};
  cuvelo::testing::FakeNetworkInterfaces nics;
  Retrieval retrieval(
      settings.source(), [] { return false; }, nics);

  // The server's own pictures are 320 wide, so the first width passes without scaling and 112
  // makes the retrieval shrink the picture itself.
  for (const int width : {320, 112}) {
    auto url = retrieval.fetchSnapshot(rig.keyOf("Image"), width);
    ASSERT_TRUE(url) << url.error().message();
    const auto size = pictureSize(dataUrlBytes(*url));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, width);
  }
  EXPECT_TRUE(retrieval.testServer());

  auto list = retrieval.listItems(rig.keyOf("VideoList"));
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ(nlohmann::json::parse(*list)["items"][0]["exists"], true);
  // Item pictures count from 1: this is the entry that stands at items[0] in the list's JSON.
  auto item = retrieval.listItemPicture(rig.keyOf("VideoList"), 1);
  ASSERT_TRUE(item) << item.error().message();
  EXPECT_EQ(pictureSize(dataUrlBytes(*item))->width, 320);

  // Here the server did answer, so the error carries its status; "failed to fetch snapshot" is for
  // a request that got no answer.
  auto missing = retrieval.fetchSnapshot("no-such-key", 320);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "thumbnail server returned status 404");
}

// One Retrieval goes through three states as settings.value changes under it: switched off, on
// with a port nobody listens on, and on with a server that answers HTML. This works because the
// settings are read again for each operation.
TEST(Retrieval, ErrorsWithoutTheSwitchTheServerOrJson) {
  Settings settings;
  cuvelo::testing::FakeNetworkInterfaces nics;
  Retrieval retrieval(
      settings.source(), [] { return false; }, nics);

  // Switched off: no request at all (port 1 would refuse one anyway).
  settings.value = {false, "127.0.0.1", 1};
  for (const auto& answer : {retrieval.fetchSnapshot("k", 320), retrieval.listItems("k"),
                             retrieval.listItemPicture("k", 1)}) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "thumbnail server is not enabled");
  }
  // An empty function, not one that fails on each call, lets the caller skip all inputs at once.
  EXPECT_EQ(mockPictureFetch(retrieval), nullptr);

  // On, but nobody listens: an error soon, never a hang.
  settings.value.enabled = true;
  auto refused = retrieval.fetchSnapshot("k", 320);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("failed to fetch snapshot: "))
      << refused.error().message();
  EXPECT_TRUE(retrieval.testServer().error().message().starts_with("connection failed: "));

  // An older server that answers HTML for the list routes.
  httplib::Server old;
  // Every GET gets a success status with an HTML body, so a check of the status alone would let it
  // through; only parsing the body as JSON tells the difference.
  old.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>Thumbnail Server 1.0</html>", "text/html");
  });
  // Binding on this thread makes the port known before the serving thread starts.
  const int port = old.bind_to_any_port("127.0.0.1");
  std::thread serving([&old] { old.listen_after_bind(); });
  settings.value.port = port;
  auto html = retrieval.listItems("k");
  // The server is stopped and its thread joined before the next ASSERT, which leaves the test on
  // failure; destroying a thread that is still joinable would end the whole program.
  old.stop();
  serving.join();
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error().message(),
            "thumbnail server does not support list items (update to 1.1.0)");
}

// The mock file's pictures: a fetch only while retrieval is on, at the width it is asked for.
TEST(Retrieval, MockFilePicturesFollowTheSwitch) {
  SKIP_WITHOUT_FFMPEG();
  ServerRig rig;
  Settings settings;
  settings.value = {true, "127.0.0.1", rig.port};
  cuvelo::testing::FakeNetworkInterfaces nics;
  Retrieval retrieval(
      settings.source(), [] { return false; }, nics);
  // The fetch refers to `retrieval`, which is declared before it and so is destroyed after it.
  const PictureFetch fetch = mockPictureFetch(retrieval);
  ASSERT_NE(fetch, nullptr);
  auto url = fetch(rig.keyOf("Capture"), 112);
  ASSERT_TRUE(url) << url.error().message();
  EXPECT_EQ(pictureSize(dataUrlBytes(*url))->width, 112);
}

// Traced in order: "k1" wins over the inputKey beside it, number 4 becomes "4", an empty key falls
// back to "k2", and an inputKey without vmixInputData counts for nothing. The second "k1" is a
// duplicate. Of the buttons, 7 becomes "7" and 0 means no input. In the last cue, key 5 is not a
// text and nothing else is there to fall back on.
TEST(PlanPictures, KeysOfCommandsAndButtons) {
  const auto plan = nlohmann::json::parse(R"({"cues": [
    {"vmixCommands": [
      {"vmixInputData": {"key": "k1", "number": 1}, "inputKey": "other"},
      {"vmixInputData": {"number": 4}},
      {"vmixInputData": {"key": ""}, "inputKey": "k2"},
      {"inputKey": "no-input-data"},
      {"vmixInputData": {"key": "k1"}}],
     "transportButtons": [{"inputKey": "k3"}, {"inputNumber": 7}, {"inputNumber": 0}]},
    {"vmixCommands": [{"vmixInputData": {"key": 5}}]}]})");
  EXPECT_EQ(planPictureKeys(plan), (std::vector<std::string>{"k1", "4", "k2", "k3", "7"}));
}

// The refresh takes 100 ms and more per picture, and the operator keeps working meanwhile: the
// answer is the plan as the backend holds it when the pictures are in, with the pictures.
TEST(PlanPictures, ARefreshKeepsEditsMadeWhileItRuns) {
  SKIP_WITHOUT_FFMPEG();
  ServerRig rig;
  const std::string camera = rig.keyOf("Capture");
  Settings settings;
  settings.value = {true, "127.0.0.1", rig.port};
  cuvelo::testing::FakeNetworkInterfaces nics;
  Retrieval retrieval(
      settings.source(), [] { return false; }, nics);

  // The second command has no vmixInputData and thus no key, so its thumbnail must come through
  // the merge untouched.
  const auto started = nlohmann::json::parse(R"({"name": "Show", "cues": [
      {"id": "a", "beitrag": "Opening", "vmixCommands": [
        {"vmixInputData": {"key": ")" + camera +
                                             R"("}, "thumbnail": "old"},
        {"thumbnail": "kept: no input data"}]}]})");
  // Guards `held`, since the operation may ask for the plan on another thread while this one edits
  // it.
  std::mutex held_mutex;
  nlohmann::json held = started;  // the backend's copy, which every edit replaces

  bridge::Bridge bridge;
  // The first callback hands out a copy of the plan as it stands at the moment of the call, taken
  // under the lock.
  registerOperations({bridge,
                      retrieval,
                      rig.server,
                      nics,
                      {[&]() -> std::optional<nlohmann::json> {
                         std::lock_guard lock(held_mutex);
                         return held;
                       },
                       nullptr},
                      300ms});
  // The reply comes through a callback, so the promise carries it to this thread; it must live
  // until get() has returned.
  std::promise<bridge::Reply> done;
  bridge.call("RefreshAllThumbnailsInPlan", nlohmann::json::array({started}),
              [&done](bridge::Reply reply) { done.set_value(std::move(reply)); });
  // An edit of the cue and a new cue with the same input, while the refresh runs.
  {
    // The edits go to `held` only, not to `started`, which the call already has. They can show up
    // in the reply only if the pictures are merged into the plan asked for at the end.
    std::lock_guard lock(held_mutex);
    held["cues"][0]["beitrag"] = "Opening (edited)";
    held["cues"].push_back(nlohmann::json::parse(
        R"({"id": "b", "vmixCommands": [{"vmixInputData": {"key": ")" + camera + R"("}}]})"));
  }
  const auto reply = done.get_future().get();
  ASSERT_TRUE(reply.ok) << reply.error;
  const auto& plan = reply.result;
  EXPECT_EQ(plan["cues"][0]["beitrag"], "Opening (edited)");
  ASSERT_EQ(plan["cues"].size(), 2u);
  const std::string picture = plan["cues"][0]["vmixCommands"][0]["thumbnail"];
  EXPECT_TRUE(picture.starts_with("data:image/jpeg;base64,"));
  // Cue "b" was not in the plan sent, but pictures are merged by key and it shares its key with
  // cue "a", so the one fetched picture serves both.
  EXPECT_EQ(plan["cues"][1]["vmixCommands"][0]["thumbnail"], picture);
  EXPECT_EQ(plan["cues"][0]["vmixCommands"][1]["thumbnail"], "kept: no input data");

  // The single capture the same operations offer.
  const auto captured =
      bridge.callNow("CaptureThumbnailForInput", nlohmann::json::array({1, camera}));
  ASSERT_TRUE(captured.ok) << captured.error;
  // The same picture must come out of both operations, and the answer repeats the number and key
  // it was called with.
  EXPECT_EQ(captured.result["thumbnail"], picture);
  EXPECT_EQ(captured.result["inputNumber"], 1);
  EXPECT_EQ(captured.result["inputKey"], camera);
  EXPECT_FALSE(captured.result["timestamp"].get<std::string>().empty());

  // The operations stay registered as they are; the next call reads the switch anew. It needs a
  // promise of its own, as a promise can be set only once.
  settings.value.enabled = false;
  std::promise<bridge::Reply> off;
  bridge.call("RefreshAllThumbnailsInPlan", nlohmann::json::array({started}),
              [&off](bridge::Reply r) { off.set_value(std::move(r)); });
  const auto refused = off.get_future().get();
  EXPECT_FALSE(refused.ok);
  // The refresh words this error without "is", unlike the text from fetchSnapshot.
  EXPECT_EQ(refused.error, "thumbnail server not enabled");
}

// The standalone program serves the same interface on its own.
TEST(StandaloneServer, ServesTheSameRoutes) {
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::SimProcess sim;
  cuvelo::testing::TempDir dir;
  // It runs for the whole test, so it is forked here rather than run to its end by a runner.
  const std::vector<std::string> args = {CUVELO_THUMBNAIL_SERVER_BINARY,
                                         "--listen",
                                         "127.0.0.1",
                                         "--port",
                                         "0",
                                         "--vmix-host",
                                         "127.0.0.1",
                                         "--vmix-port",
                                         std::to_string(sim.httpPort()),
                                         "--folder",
                                         (dir.path() / "pictures").string()};
  // execv wants writable char pointers ending in a null one, hence the copies. The array is built
  // before the fork, so the child only has to make plain system calls before it turns into the
  // server.
  std::vector<char*> argv;
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Carries the child's standard output. The parent closes its own write end after the fork, or
  // its read would never see the end of the output if the child died early.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Reads byte by byte up to the first newline. If the child ends sooner, read returns 0 and the
  // assertion below shows whatever arrived.
  std::string line;
  char c = 0;
  while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
  ::close(out[0]);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) << line;
  // With --port 0 the system picks the port, so the printed line is the only place to learn it.
  const int port = std::stoi(m[1]);

  httplib::Client client("127.0.0.1", port);
  auto info = client.Get("/");
  ASSERT_TRUE(info);
  EXPECT_EQ(nlohmann::json::parse(info->body)["server"], "Cuvelo Thumbnail Server");
  std::string key;
  // The key is looked up in the simulator's own document, because the picture route addresses an
  // input by key.
  const auto inputs = parseServerInputs(sim.document());
  ASSERT_TRUE(inputs);
  for (const auto& input : *inputs) {
    if (input.type == "Capture") key = input.key;
  }
  auto picture = client.Get("/key/" + key + ".jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(pictureSize(picture->body)->width, 320);

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit with 0 shows that the program took SIGTERM in sigwait and stopped its server;
  // death by the signal would make WIFEXITED false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cuvelo::thumbs
