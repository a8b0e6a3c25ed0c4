// The thumbnail server against a real vmix-sim and real ffmpeg, over HTTP on loopback.

#include "thumbs/thumb_server.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "thumbs/tests/thumbs_test_support.h"

namespace cuvelo::thumbs {
namespace {

using namespace std::chrono_literals;
using testing::ServerRig;
namespace fs = std::filesystem;

// Two items are clips the test makes, the third a Windows path that is not on this machine, so one
// answer covers both found and missing files. The backslashes also test that the name is cut at
// either kind of separator.
std::string scenarioWithList(const fs::path& clip_a, const fs::path& clip_b) {
  nlohmann::json scenario = {{"inputs",
                              {{{"type", "Capture"}, {"title", "Camera1"}},
                               {{"type", "Audio"}, {"title", "Mic"}},
                               {{"type", "VideoList"},
                                {"shortTitle", "Reel"},
                                {"items",
                                 {{{"path", clip_a.string()}},
                                  {{"path", clip_b.string()}},
                                  {{"path", "C:\\Media\\Elsewhere\\Sponsor.mov"}}}}}}}};
  return scenario.dump();
}

// Counting SnapshotInput calls in vmix-sim tells a picture made anew from one read off the disk:
// the count goes from 0 to 1 on the first ask and must stay at 1 on the second.
TEST(ThumbServer, InputPictureMadeOnFirstAskThenServedFromTheCache) {
  SKIP_WITHOUT_FFMPEG();
  ServerRig rig;
  const std::string key = rig.keyOf("Capture");

  auto info = rig.get("/");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(nlohmann::json::parse(info->body),
            (nlohmann::json{{"server", kEmbeddedServerName},
                            {"thumbnails", 0},
                            {"vmix", "http://127.0.0.1:" + std::to_string(rig.sim.httpPort())}}));

  // Miss: vMix writes its full-HD still, ffmpeg makes it 320 × 180.
  auto first = rig.get("/key/" + key + ".jpg");
  // ASSERT, not EXPECT: an httplib Result without a response must not be dereferenced, so a failed
  // connection has to end the test here.
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(first->get_header_value("Content-Type"), "image/jpeg");
  const auto size = pictureSize(first->body);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 320);
  EXPECT_EQ(size->height, 180);
  EXPECT_EQ(rig.snapshots(), 1);
  EXPECT_TRUE(fs::is_empty(rig.dir.path() / "thumbserver" / "snapshots"));

  // Hit: the same picture without asking vMix again; the suffix may be left out.
  auto again = rig.get("/key/" + key);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(rig.snapshots(), 1);

  // ordered_json keeps the order found in the text. Plain json would sort the names, "key" before
  // "number", and the check below would see that sorting instead of the server's order.
  const auto entries = nlohmann::ordered_json::parse(rig.get("/thumbnails")->body);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["key"], key);
  EXPECT_EQ(entries[0]["title"], "Camera1");
  std::vector<std::string> order;
  for (const auto& [name, value] : entries[0].items()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"number", "key", "title", "type", "updated"}));
}

// An ffmpeg that dies (or none at all) leaves vMix's full-size still as the picture, with a log
// line for the death.
TEST(ThumbServer, WithoutAWorkingFfmpegTheStillIsThePicture) {
  cuvelo::testing::TempDir bin;
  const auto ffmpeg = bin.path() / "ffmpeg";
  // The script kills its own shell, so the runner sees a signal instead of an exit code. The
  // temporary stream closes at the end of the statement, which matters because Linux refuses to
  // execute a file still open for writing.
  std::ofstream(ffmpeg) << "#!/bin/sh\nkill -9 $$\n";
  fs::permissions(ffmpeg, fs::perms::owner_all);
  struct Case {
    std::string path;
    std::string log_line;
  };
  for (const auto& c :
       std::vector<Case>{{bin.path().string(), "THUMBS ffmpeg failed (killed by signal 9)"},
                         {"/nonexistent", ""}}) {
    // Declared before the rig and so destroyed after it: the replaced PATH holds for as long as
    // the server lives.
    testing::ScopedPath path(c.path);
    ServerRig rig;
    auto answer = rig.get("/key/" + rig.keyOf("Capture") + ".jpg");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << c.path;
    const auto size = pictureSize(answer->body);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1920) << c.path;
    EXPECT_EQ(size->height, 1080) << c.path;
    // The log callback runs on the server's threads, so the lines are read under its mutex.
    // Comparing the whole vector also catches a surplus line.
    std::lock_guard lock(rig.log_mutex);
    EXPECT_EQ(rig.log_lines, c.log_line.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.log_line});
  }
}

TEST(ThumbServer, RegenerationFillsInAndForcedRegenerationRenews) {
  SKIP_WITHOUT_FFMPEG();
  ServerRig rig;
  const auto inputs = rig.inputs();
  // Audio inputs get no picture and no entry, so the expected totals leave them out by the same
  // lower-case comparison as noThumbnailType.
  int pictured = 0;
  for (const auto& input : inputs) {
    const std::string type = core::toLowerAscii(input.type);
    if (type != "audio" && type != "audiobusses") ++pictured;
  }

  // The route answers at once while a thread does the work, so the results have to be waited for.
  // No picture exists yet, so even this unforced round takes one of each pictured input.
  auto answer = rig.get("/regen");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"status":"regenerating"})");
  ASSERT_TRUE(cuvelo::testing::eventually(
      [&] { return rig.server.entryCount() == size_t(pictured); }, 60s));
  ASSERT_TRUE(cuvelo::testing::eventually([&] { return rig.snapshots() == pictured; }, 10s));

  // Not forced: pictures on disk stay in use.
  rig.server.regenerate(false);
  // regenerate runs in the calling thread, so the count is final when it returns and needs no
  // waiting.
  EXPECT_EQ(rig.snapshots(), pictured);

  // Forced, by path and by query: every picture is taken anew.
  for (const std::string path : {"/regen/", "/regen?force=1"}) {
    // startRegeneration drops a request while an earlier one is still running, yet the answer
    // looks the same. Without this wait the forced ask could be lost and the count would not rise.
    ASSERT_TRUE(cuvelo::testing::eventually([&] { return !rig.server.regenerating(); }, 30s));
    const int before = rig.snapshots();
    ASSERT_EQ(rig.get(path)->status, 200);
    // With 4 pictured inputs, for example, the count would go from 4 to 8 for the first path and
    // to 12 for the second.
    EXPECT_TRUE(
        cuvelo::testing::eventually([&] { return rig.snapshots() == before + pictured; }, 60s))
        << path;
  }
}

TEST(ThumbServer, RefusesBadKeysAndWhatIsNotItsRoutes) {
  ServerRig rig;
  const std::string audio = rig.keyOf("Audio");
  // Keys that would reach outside the server's folder, and an input that has no picture.
  for (const std::string& path : std::vector<std::string>{
           "/key/..%2F..%2F..%2Fetc%2Fpasswd.jpg", "/key/..", "/key/a%5C..%5Cb.jpg",
           "/key/%2e%2e.jpg", "/key/x%00y.jpg", "/key/.jpg", "/key/" + audio + ".jpg",
           "/key/no-such-input.jpg", "/key/" + audio + "/../../x.jpg"}) {
    // The HTTP server decodes the escapes before routing, so "..%2F" reaches isSafeKey as "../"
    // and "%00" as a NUL byte, while "/key/.jpg" leaves an empty key. The audio key passes that
    // check, but snapshot makes nothing for its type, so no file turns up.
    auto answer = rig.get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("image/", 0), std::string::npos)
        << path;
  }
  EXPECT_EQ(rig.snapshots(), 0);

  httplib::Client client("127.0.0.1", rig.port);
  auto post = client.Post("/regen", "x", "text/plain");
  ASSERT_TRUE(post);
  // The method is refused before any route runs, so this POST does not start a regeneration.
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(rig.server.entryCount(), 0u);
}

TEST(ThumbServer, ListRoutesGiveItemsLengthsAndPictures) {
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::TempDir media;
  const auto a = testing::makeClip(media.path() / "opener clip.mp4", 4);
  // 4:3, unlike the first clip, so the 320 × 180 checked below also holds for a source of another
  // shape.
  const auto b = testing::makeClip(media.path() / "-trailer.mp4", 2, 320, 240);
  ServerRig rig(scenarioWithList(a, b));
  const std::string key = rig.keyOf("VideoList");

  auto items = rig.get("/key/" + key + "/items.json");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->status, 200) << items->body;
  EXPECT_EQ(items->get_header_value("Access-Control-Allow-Origin"), "*");
  const auto list = nlohmann::json::parse(items->body);
  EXPECT_EQ(list["key"], key);
  EXPECT_EQ(list["ffprobe"], true);
  ASSERT_EQ(list["items"].size(), 3u);
  EXPECT_EQ(list["items"][0]["name"], "opener clip.mp4");
  EXPECT_NEAR(list["items"][0]["durationMs"].get<double>(), 4000, 100);
  EXPECT_EQ(list["items"][0]["exists"], true);
  EXPECT_EQ(list["items"][0]["thumb"], "/key/" + key + "/item/1.jpg");
  EXPECT_NEAR(list["items"][1]["durationMs"].get<double>(), 2000, 100);
  EXPECT_EQ(list["items"][2]["name"], "Sponsor.mov");
  EXPECT_EQ(list["items"][2]["exists"], false);
  EXPECT_EQ(list["items"][2]["durationMs"], 0);

  // A name starting with "-" is still a file to ffmpeg, not an option.
  for (const int n : {1, 2}) {
    auto picture = rig.get("/key/" + key + "/item/" + std::to_string(n) + ".jpg");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->status, 200) << picture->body;
    EXPECT_EQ(picture->get_header_value("Cache-Control"), "max-age=60");
    const auto size = pictureSize(picture->body);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 320);
    EXPECT_EQ(size->height, 180);
  }

  // Numbers run from 1 to 3 here: 0 and 4 are out of range, "x" and "-1" are not plain digits.
  // Item 3 is a valid number whose file is missing, hence the other text.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"/item/0.jpg", "404 page not found"},
      {"/item/x.jpg", "404 page not found"},
      {"/item/4.jpg", "404 page not found"},
      {"/item/-1.jpg", "404 page not found"},
      {"/item/3.jpg", "file not found on this machine"},
  };
  for (const auto& [suffix, text] : refused) {
    auto answer = rig.get("/key/" + key + suffix);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << suffix;
    EXPECT_EQ(answer->body, text + "\n") << suffix;
  }
  auto unknown = rig.get("/key/nope/items.json");
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "input not found\n");
}

TEST(ThumbServer, AMissingOrSilentVmixGivesAnAnswerNotAHang) {
  ServerRig rig;
  // keyOf reads vmix-sim too, so the key is fetched before the delay is set.
  const std::string key = rig.keyOf("Capture");
  // vMix takes longer than the server waits for its input list.
  rig.sim.fault({{"delayMs", 8000}});
  auto slow = rig.get("/key/" + key + ".jpg");
  ASSERT_TRUE(slow);
  // The picture route ends in 404 whatever kept the picture from being made, while the list routes
  // report the unreadable input list itself as 502.
  EXPECT_EQ(slow->status, 404);
  auto slow_list = rig.get("/key/" + key + "/items.json");
  ASSERT_TRUE(slow_list);
  EXPECT_EQ(slow_list->status, 502);
  rig.sim.clearFaults();

  // vMix gone altogether.
  ThumbServer lonely(platform::systemProcessRunner(), {});
  ThumbServerOptions options;
  options.listen_address = "127.0.0.1";
  options.listen_port = 0;
  options.vmix_host = "127.0.0.1";
  options.vmix_port = 1;
  options.folder = rig.dir.path() / "lonely";
  options.first_regeneration = 1h;
  auto port = lonely.start(options);
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", *port);
  auto gone = client.Get("/key/" + key + ".jpg");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(client.Get("/key/" + key + "/items.json")->status, 502);
}

TEST(ThumbServer, APortInUseLeavesItStoppedAndPicturesOutliveAStop) {
  SKIP_WITHOUT_FFMPEG();
  ServerRig rig;
  const std::string key = rig.keyOf("Capture");
  ASSERT_EQ(rig.get("/key/" + key + ".jpg")->status, 200);

  ThumbServer second(platform::systemProcessRunner(), {});
  ThumbServerOptions options;
  options.listen_address = "127.0.0.1";
  options.listen_port = rig.port;
  options.folder = rig.dir.path() / "second";
  // running_ is set only after a successful bind, so a taken port leaves no thread behind.
  EXPECT_FALSE(second.start(options));
  EXPECT_FALSE(second.running());

  rig.server.stop();
  EXPECT_FALSE(rig.server.running());
  EXPECT_EQ(rig.server.entryCount(), 1u);
  ThumbServerOptions again;
  again.listen_address = "127.0.0.1";
  again.listen_port = 0;
  again.vmix_host = "127.0.0.1";
  again.vmix_port = rig.sim.httpPort();
  // The rig's own folder again, so keyRoute finds the key file already there and has no need of
  // vMix.
  again.folder = rig.dir.path() / "thumbserver";
  again.first_regeneration = 1h;
  auto port = rig.server.start(again);
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", *port);
  EXPECT_EQ(client.Get("/key/" + key + ".jpg")->status, 200);
  EXPECT_EQ(rig.snapshots(), 1);  // the picture on disk, not a new one
}

}  // namespace
}  // namespace cuvelo::thumbs
