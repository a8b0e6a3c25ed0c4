#include "thumbs/tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "thumbs/tests/thumbs_test_support.h"

namespace cuvelo::thumbs {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(SeekPosition, TenPercentIntoTheClipAtMostOneSecond) {
  // A tenth of the length, capped at one second: 30000 ms gives 3000, cut to "1.000", and 4000 ms
  // gives "0.400". A length of 0 or below yields the bare "0", while 9 ms yields 0.9 ms, cut down
  // to "0.000".
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {30000, "1.000"}, {4000, "0.400"}, {5000, "0.500"}, {0, "0"}, {-1, "0"}, {9, "0.000"}};
  for (const auto& [ms, want] : cases) EXPECT_EQ(seekPosition(ms), want) << ms;
}

TEST(FileArgument, KeepsNamesFromBeingReadAsOptionsOrProtocols) {
  EXPECT_EQ(fileArgument("-y"), "file:-y");
  EXPECT_EQ(fileArgument("http://host/x.mp4"), "file:http://host/x.mp4");
  EXPECT_EQ(fileArgument("/media/a b.mp4"), "file:/media/a b.mp4");
}

TEST(FileSignature, NamesOnlyExistingRegularFiles) {
  cuvelo::testing::TempDir dir;
  const auto file = dir.path() / "clip.mp4";
  std::ofstream(file) << "12345";
  const auto signature = fileSignature(file);
  ASSERT_TRUE(signature);
  // The signature holds path and size, here 5 bytes, with more after them; once a file changes
  // size, results kept under its old signature no longer match.
  EXPECT_TRUE(signature->starts_with(file.string() + "|5|"));
  EXPECT_FALSE(fileSignature(dir.path()));
  EXPECT_FALSE(fileSignature(dir.path() / "missing.mp4"));
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// A runner that holds every program until the test lets it go, and counts who is inside.
class HeldRunner final : public platform::ProcessRunner {
 public:
  Result<platform::ProcessResult> run(const platform::ProcessRequest&) override {
    std::unique_lock lock(mutex_);
    ++inside_;
    ++started_;
    changed_.notify_all();
    // Waiting gives up the mutex, so further runs can enter and be counted. released_ counts
    // permits: each release lets one run through, and one given early is kept.
    changed_.wait(lock, [this] { return released_ > 0; });
    --released_;
    --inside_;
    return platform::ProcessResult{};
  }
  void release() {
    std::lock_guard lock(mutex_);
    ++released_;
    // Runs and waitStarted wait on the same condition, so notify_one could wake the wrong one.
    changed_.notify_all();
  }
  bool waitStarted(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  int started_ = 0;
  int released_ = 0;
};

TEST(ToolGate, AThirdToolWaitsForAFreePlace) {
  // Probes of three files at once: two run, the third starts only when one has ended.
  cuvelo::testing::TempDir dir;
  fs::create_directories(dir.path() / "bin");
  const auto probe = dir.path() / "bin" / "ffprobe";
  // Only has to be found on PATH; HeldRunner does not execute it.
  std::ofstream(probe) << "#!/bin/sh\n";
  fs::permissions(probe, fs::perms::owner_all);
  testing::ScopedPath path((dir.path() / "bin").string());

  HeldRunner runner;
  MediaTools tools(runner, {}, {});
  std::vector<std::thread> probes;
  // Three different files, as a repeated one could be answered from the cache without a tool.
  for (int i = 0; i < 3; ++i) {
    const auto file = dir.path() / ("clip" + std::to_string(i) + ".mp4");
    std::ofstream(file) << i;
    probes.emplace_back([&tools, file] { tools.facts(file); });
  }
  ASSERT_TRUE(runner.waitStarted(2));
  std::this_thread::sleep_for(200ms);  // room for a third to slip past the gate, if it could
  EXPECT_EQ(runner.started(), 2);
  EXPECT_EQ(tools.gate().running(), 2);
  runner.release();
  EXPECT_TRUE(runner.waitStarted(3));
  // One release for each of the two probes still held; with fewer, join would hang.
  runner.release();
  runner.release();
  for (auto& t : probes) t.join();
  EXPECT_EQ(tools.gate().running(), 0);
}

// Real ffmpeg on clips made here: the length, and the picture of the frame at 10 % (at most 1 s),
// letter-boxed into 320 × 180.
TEST(MediaTools, LengthAndItemPictureOfAGeneratedClip) {
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::TempDir dir;
  // Red until 0.45 s, then green: the picture at "0.500" must be green.
  const auto clip = testing::makeClip(
      dir.path() / "clip.mp4", 5, 640, 480,
      "nullsrc=size=640x480:rate=25:duration=5,geq=r='if(lt(T,0.45),255,0)':g='if(lt(T,0.45),0,"
      "255)':b=0");
  std::vector<std::string> lines;
  MediaTools tools(
      platform::systemProcessRunner(), {},
      [&lines](const std::string& c, const std::string& m) { lines.push_back(c + m); });
  const auto facts = tools.facts(clip);
  ASSERT_TRUE(facts);
  EXPECT_NEAR(static_cast<double>(facts->duration_ms), 5000, 100);

  auto picture = tools.itemThumbnail(clip, dir.path() / "items");
  ASSERT_TRUE(picture) << picture.error().message();
  EXPECT_EQ(picture->parent_path(), dir.path() / "items");
  // Named after the clip's signature, so a changed clip gets a picture file of its own.
  EXPECT_EQ(picture->filename().string(), sha1Hex(*fileSignature(clip)) + ".jpg");
  auto decoded = decodePicture(testing::readBytes(*picture));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->width, 320);
  EXPECT_EQ(decoded->height, 180);
  // Three bytes a pixel, row by row: px(160, 90) starts at byte (90 * 320 + 160) * 3 = 86880.
  auto px = [&](int x, int y) { return &decoded->rgb[static_cast<size_t>((y * 320 + x) * 3)]; };
  EXPECT_GT(px(160, 90)[1], 200);  // green: the frame at 0.5 s
  EXPECT_LT(px(160, 90)[0], 60);
  // 640 × 480 fits the height at 240 × 180, which leaves 40 black columns on either side; x = 5
  // lies in the left one. The limits are loose because JPEG shifts colours a little.
  EXPECT_LT(px(5, 90)[0] + px(5, 90)[1] + px(5, 90)[2], 40);  // the black bar of 4:3 in 16:9
  EXPECT_TRUE(lines.empty());

  // Computed once per file signature: a second ask runs no tool.
  testing::ScopedPath no_tools("/nonexistent");
  EXPECT_EQ(tools.itemThumbnail(clip, dir.path() / "items").value_or(fs::path()), *picture);
  EXPECT_EQ(tools.facts(clip)->duration_ms, facts->duration_ms);
}

TEST(MediaTools, AKilledFfmpegIsAnErrorAndALogLine) {
  cuvelo::testing::TempDir dir;
  fs::create_directories(dir.path() / "bin");
  for (const char* tool : {"ffmpeg", "ffprobe"}) {
    const auto path = dir.path() / "bin" / tool;
    std::ofstream(path) << "#!/bin/sh\nkill -9 $$\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  testing::ScopedPath path((dir.path() / "bin").string());
  const auto clip = dir.path() / "clip.mp4";
  std::ofstream(clip) << "not really a clip";
  std::vector<std::string> lines;
  MediaTools tools(
      platform::systemProcessRunner(), {},
      [&lines](const std::string& c, const std::string& m) { lines.push_back(c + " " + m); });
  EXPECT_EQ(tools.facts(clip)->duration_ms, 0);  // length unknown, the file still exists
  auto picture = tools.itemThumbnail(clip, dir.path() / "items");
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().message(), "ffmpeg failed (killed by signal 9)");
  // One line from the ffprobe that facts ran, one from ffmpeg.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "THUMBS ffmpeg failed (killed by signal 9)");

  testing::ScopedPath no_tools("/nonexistent");
  // The failure was not cached: the same clip is tried again and now fails for another reason.
  auto missing = tools.itemThumbnail(dir.path() / "clip.mp4", dir.path() / "items");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "ffmpeg not found");
}

}  // namespace
}  // namespace cuvelo::thumbs
