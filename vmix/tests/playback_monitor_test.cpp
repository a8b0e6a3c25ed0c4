/*
 * Tests how the name of the vMix program input is derived and how the monitor reports changes of
 * it. The first half feeds titles and whole state documents to the pure functions. The second half
 * runs a PlaybackMonitor against a simulator process: the monitor asks a callback for the URL,
 * reads the document and hands new names to a writer that collects them for the test. Since
 * polling goes on beside the test, the checks wait for a number of writes or polls instead of
 * sleeping for a fixed time.
 */
#include "vmix/playback_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/shared_fixtures.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::vmix {
namespace {

using cuvelo::testing::eventually;
using cuvelo::testing::SimProcess;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct NameCase {
  const char* name;
  const char* title;
  const char* short_title;
  const char* expected;
};

// The prefix dropped is the short title plus " - ". With "Clips" those are 8 characters, so "Clips
// - intro.mp4" leaves "intro.mp4" and "Clips - " leaves an empty name. If the title does not start
// with that prefix, it is returned whole.
const NameCase kNameCases[] = {
    {"ShortTitleEqualsTitle", "Camera 2", "Camera 2", "Camera 2"},
    {"NoShortTitle", "Camera 2", "", "Camera 2"},
    {"ListItem", "Clips - intro.mp4", "Clips", "intro.mp4"},
    {"ReplayCamera", "Replay - A", "Replay", "A"},
    {"TitleShorterThanThePrefix", "Clip", "Clips", "Clip"},
    {"NothingAfterThePrefix", "Clips - ", "Clips", ""},
    {"ShortTitleThatIsNoPrefix", "1080p50-vmix24 - B", "Replay", "1080p50-vmix24 - B"},
    {"PrefixWithoutTheDash", "Clips: intro.mp4", "Clips", "Clips: intro.mp4"},
};

class PlaybackInputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlaybackInputName, IsTheTitleOrItsItem) {
  EXPECT_EQ(playbackInputName(GetParam().title, GetParam().short_title), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, PlaybackInputName, ::testing::ValuesIn(kNameCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The active text goes in verbatim, so a test can pass blanks or something that is no number. The
// second input carries number 3, which shows that inputs are found by their number attribute and
// not by position.
std::string document(const std::string& active) {
  return R"(<vmix><inputs><input key="a" number="1" type="Capture" title="Camera 1" shortTitle="Camera 1">Camera 1</input>)"
         R"(<input key="b" number="3" type="VideoList" title="Clips - intro.mp4" shortTitle="Clips">Clips - intro.mp4)"
         R"(<list><item selected="true">C:\intro.mp4</item></list></input></inputs><active>)" +
         active + "</active></vmix>";
}

std::string readFile(const fs::path& path) {
  // Binary mode keeps line ends as they are in the file on every platform.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ProgramInputName, FollowsActiveToItsInput) {
  EXPECT_EQ(programInputName(document("1")), "Camera 1");
  EXPECT_EQ(programInputName(document("3")), "intro.mp4");
  EXPECT_EQ(programInputName(document(" 3\r\n")), "intro.mp4");
  // An empty name means a vMix document whose active number has no input; nullopt means the text
  // is no vMix document at all.
  EXPECT_EQ(programInputName(document("99")), "");
  EXPECT_EQ(programInputName(document("x")), "");  // counts as 0: no input
  EXPECT_EQ(programInputName(document("")), "");
  EXPECT_EQ(programInputName("<vmix><active>1</active></vmix>"), "");
  EXPECT_EQ(programInputName("not a document"), std::nullopt);
  EXPECT_EQ(programInputName("<other><active>1</active></other>"), std::nullopt);
  EXPECT_EQ(programInputName(""), std::nullopt);

  const fs::path folder = fs::path(CUVELO_SHARED_FIXTURES) / "vmix-xml";
  CUVELO_NEED_SHARED_FIXTURES(folder);
  EXPECT_EQ(programInputName(readFile(folder / "vmixhelp-v11-example.xml")), "LateNightNews");
  EXPECT_EQ(programInputName(readFile(folder / "vmixrs-v27-videolist-layers.xml")), "Team A MIX");
  EXPECT_EQ(programInputName(readFile(folder / "vmixjsutils-v20-full.xml")), "Blank");
}

// The names the monitor writes, as they arrive.
struct Written {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> names;

  // The returned function keeps a pointer to this object, so Written must outlive the monitor that
  // calls it.
  PlaybackMonitor::Write writer() {
    return [this](const std::string& name) {
      std::lock_guard lock(mutex);
      names.push_back(name);
      changed.notify_all();
    };
  }
  // Returns a copy made under the lock, as the monitor may append while the test compares.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return names;
  }
  bool waitForCount(size_t count, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting, so names that arrived earlier count too. On timeout
    // the result is false, unless the count was reached by then.
    return changed.wait_for(lock, timeout, [&] { return names.size() >= count; });
  }
};

constexpr std::chrono::milliseconds kFastPeriod{50};

// The member order matters: the monitor's callbacks use sim and written, so it is declared last,
// which means it is built after them and destroyed before them.
struct SimMonitor {
  SimProcess sim;
  Written written;
  PlaybackMonitor monitor{[this] { return std::optional(sim.url("/api")); }, written.writer(),
                          kFastPeriod};

  // Lets the monitor poll a few more times.
  void waitForPolls(int count = 3) {
    // Counts from the reads so far. Several more are awaited because a read already under way may
    // still carry the old state, and its write follows only after the document was served. A
    // failed ASSERT leaves just this helper, not the calling test.
    const int reads = sim.documentReads();
    ASSERT_TRUE(eventually([&] { return sim.documentReads() >= reads + count; }));
  }
};

TEST(PlaybackMonitor, WritesEachNewProgramInputOnceWithListItemNames) {
  SimMonitor m;
  ASSERT_TRUE(m.sim.started());
  m.monitor.start();
  EXPECT_TRUE(m.monitor.running());
  ASSERT_TRUE(m.written.waitForCount(1));
  // Gives the monitor the chance to write the same name twice, which the next check would notice.
  m.waitForPolls();
  EXPECT_EQ(m.written.all(), std::vector<std::string>{"Camera1"});

  // The list "Clips" (input 6), then its second item, then back to Camera1.
  ASSERT_TRUE(m.sim.call("Function=Cut&Input=6"));
  ASSERT_TRUE(m.written.waitForCount(2));
  // The active number stays 6 and only the selected item changes, so a write here shows that names
  // are compared, not input numbers.
  ASSERT_TRUE(m.sim.call("Function=SelectIndex&Input=6&Value=2"));
  ASSERT_TRUE(m.written.waitForCount(3));
  ASSERT_TRUE(m.sim.call("Function=Cut&Input=2"));
  ASSERT_TRUE(m.written.waitForCount(4));
  m.waitForPolls();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(m.written.all(),
            (std::vector<std::string>{"Camera1", "Interview.mp4", "Trailer.mp4", "Camera1"}));

  // A new start forgets the last name: the program input is written again.
  m.monitor.stop();
  EXPECT_FALSE(m.monitor.running());
  m.monitor.start();
  ASSERT_TRUE(m.written.waitForCount(5));
  EXPECT_EQ(m.written.all().back(), "Camera1");
}

TEST(PlaybackMonitor, ProgramWithoutItsInputWritesNothingAndKeepsTheLastName) {
  SimMonitor m;
  ASSERT_TRUE(m.sim.started());
  m.monitor.start();
  ASSERT_TRUE(m.written.waitForCount(1));

  const std::string original = m.sim.document();
  std::string orphaned = original;
  const std::string active = "<active>2</active>";
  // Makes sure the simulator's program is input 2; without this, a failed search would give
  // replace() an invalid position.
  ASSERT_NE(orphaned.find(active), std::string::npos);
  orphaned.replace(orphaned.find(active), active.size(), "<active>99</active>");
  m.sim.loadScenario(orphaned);
  m.waitForPolls();
  // Input 99 does not exist, so the name found is empty, and that must not replace the remembered
  // one.
  EXPECT_EQ(m.monitor.lastActive(), "Camera1");

  // Camera1 again is no change.
  m.sim.loadScenario(original);
  m.waitForPolls();
  // Had the gap cleared the last name, Camera1 would now be listed twice.
  EXPECT_EQ(m.written.all(), std::vector<std::string>{"Camera1"});
}

TEST(PlaybackMonitor, ReadsTheSettingsOnEveryPollAndStaysQuietWithoutAnAnswer) {
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  Written written;
  std::atomic<int> polls{0};
  std::mutex url_mutex;
  std::optional<std::string> url;  // none: the instance is not enabled
  // Declared after everything its callback captures by reference, so those objects are still there
  // when it is destroyed.
  PlaybackMonitor monitor(
      [&] {
        // Polls are counted here because a poll without a URL never reaches the simulator, whose
        // documentReads() would stay at 0.
        ++polls;
        std::lock_guard lock(url_mutex);
        return url;
      },
      written.writer(), kFastPeriod);
  auto setUrl = [&](std::optional<std::string> value) {
    std::lock_guard lock(url_mutex);
    url = std::move(value);
  };
  auto waitForPolls = [&] {
    const int before = polls;
    ASSERT_TRUE(eventually([&] { return polls >= before + 3; }));
  };

  monitor.start();
  waitForPolls();
  EXPECT_EQ(sim.documentReads(), 0);

  setUrl(sim.url("/api"));
  ASSERT_TRUE(written.waitForCount(1));

  // vMix away: nothing is written and the last name stays.
  setUrl("http://127.0.0.1:1/api");
  // The simulator itself still runs and now shows another input, so a monitor that kept using the
  // old URL would write a second name.
  ASSERT_TRUE(sim.call("Function=Cut&Input=6"));
  waitForPolls();
  monitor.stop();
  EXPECT_EQ(written.all(), std::vector<std::string>{"Camera1"});
  EXPECT_EQ(monitor.lastActive(), "Camera1");
}

}  // namespace
}  // namespace cuvelo::vmix
