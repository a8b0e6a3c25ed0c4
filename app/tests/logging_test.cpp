/*
 * Exercises Logging mostly through what it leaves behind: the day's command and playback files,
 * the text echoed to an output stream, an in-memory command list and start/stop calls to a
 * playback monitor. Most tests build a Logs fixture, which places a fresh logger and config store
 * on temporary folders, call initialize() to open the files, then log and read the files back as
 * lines. The settings tests change stored flags and check that the logs reopen accordingly. Later
 * tests reach the same operations by name through the bridge, and the last one checks that
 * printing to a blocked standard output still returns.
 */
#include "app/logging.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/config.h"
#include "app/diagnostics.h"
#include "app/tests/app_harness.h"
#include "bridge/bridge.h"
#include "core/local_time.h"
#include "tests/support/fakes.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;

// A file that is absent or cannot be opened gives an empty vector, so callers check the size
// before indexing. A final newline adds no extra element, while the blank line that ends the
// header is kept as "".
std::vector<std::string> readLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Local time, not UTC, because the result has to equal the date Logging puts in its file names and
// headers. The text takes 10 characters plus the terminator, which fits the 16-byte buffer.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// A playback monitor stand-in that counts starts and stops.
struct FakeMonitor {
  int starts = 0, stops = 0;
  bool running = false;
  // The callbacks capture this, so the monitor must stay at the same address for as long as the
  // logger may call them.
  void attach(Logging& logging) {
    // The order is start, stop, is-running. The third answers from the flag the first two
    // maintain, so a logger that asks it can avoid starting a monitor twice.
    logging.setPlaybackMonitor(
        [this] {
          ++starts;
          running = true;
        },
        [this] {
          ++stops;
          running = false;
        },
        [this] { return running; });
  }
};

// Declaration order matters: folders needs dir, and config and logging are built from folders and
// out. Members are constructed top to bottom and destroyed in reverse, so what the logger was
// given outlives it.
struct Logs {
  TempDir dir;
  TempFolders folders{dir.path()};
  std::ostringstream out;
  ConfigStore config{folders, out};
  Logging logging{folders, out};
  FakeMonitor monitor;

  // Both hooks are in place before a test can call initialize(), since opening the logs consults
  // the stored flags and may start the monitor.
  Logs() {
    logging.useConfig(config);
    monitor.attach(logging);
  }
  // This is the preferred folder. When it cannot be created the logs go to a folder under temp()
  // instead, and these path helpers do not follow them there.
  fs::path folder() const { return folders.localAppData() / "Cuvelo" / "logs"; }
  fs::path sessionFile() const { return folder() / ("vmix_commands_" + today() + ".log"); }
  fs::path playbackFile() const { return folder() / ("vmix_playback_" + today() + ".log"); }
  std::vector<std::string> session() const { return readLines(sessionFile()); }
  // Reads the file again on each call while the logger still has it open, so the tests rely on a
  // line being on disk once log() returns. No file or no lines gives "".
  std::string lastSessionLine() const {
    const auto lines = session();
    return lines.empty() ? "" : lines.back();
  }
};

// Regex source for a stamp such as [2025-05-01 12:00:00.000]. It checks the shape only, so 99
// would pass as an hour; tests that care about the values use a fake clock.
const std::string kStamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\])";
const std::string kClock = R"(\d\d:\d\d:\d\d)";

TEST(LogFiles, HeaderOncePerFileAndOneSessionLinePerStart) {
  Logs l;
  ASSERT_TRUE(l.logging.initialize());
  ASSERT_TRUE(l.logging.initialize());  // a second start on the same day
  l.logging.shutdown();

  const std::string rule(80, '=');
  const std::vector<std::string> header = {rule, "VMIX COMMAND LOG - " + today(), "Platform: linux",
                                           rule, ""};
  const auto session = l.session();
  // 5 header lines, then a session line and a start line for each of the two starts (4), then one
  // shutdown line make 10. A repeated header would give 15.
  ASSERT_EQ(session.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(session.begin(), session.begin() + 5), header);
  const std::regex started("------ Session (\\d{6}) started at (" + kClock + ") ------");
  const std::regex ok(kStamp + R"( \[SYSTEM      \] Cuvelo started successfully)");
  std::smatch m;
  // This has to be an ASSERT because the captured groups are used next: m[1] is the six-digit id
  // and m[2] the clock time.
  ASSERT_TRUE(std::regex_match(session[5], m, started)) << session[5];
  std::string hhmmss = m[2].str();
  // Turns 14:05:09 into 140509, the form the session id has.
  std::erase(hhmmss, ':');
  EXPECT_EQ(m[1].str(), hhmmss) << "the session id is the start time";
  EXPECT_TRUE(std::regex_match(session[6], ok)) << session[6];
  EXPECT_TRUE(std::regex_match(session[7], started)) << session[7];
  EXPECT_TRUE(std::regex_match(session[8], ok)) << session[8];
  EXPECT_TRUE(std::regex_match(session[9],
                               std::regex(kStamp + R"( \[SYSTEM      \] Cuvelo shutting down)")))
      << session[9];

  const auto playback = readLines(l.playbackFile());
  // 5 header lines plus one session line per start. The start and shutdown messages go to the
  // command log alone.
  ASSERT_EQ(playback.size(), 7u);
  EXPECT_EQ(playback[1], "VMIX PLAYBACK LOG - " + today());
  EXPECT_EQ(playback[2], "Platform: linux");
  EXPECT_TRUE(
      std::regex_match(playback[5], std::regex("------ Session started at " + kClock + " ------")));
  EXPECT_TRUE(
      std::regex_match(playback[6], std::regex("------ Session started at " + kClock + " ------")));

  // Started with the first opening, left running by the second, stopped at shutdown.
  EXPECT_EQ(l.monitor.starts, 1);
  EXPECT_EQ(l.monitor.stops, 1);
}

struct LineCase {
  const char* name;
  const char* category;
  const char* bracket;  // what the category field looks like in the file
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}
// The category field is at least 12 wide and never cuts: CONFIG (6) gets six spaces, PLAN_APPEND1
// (12) gets none, and VMIX_MAIN_FAIL (14) pushes the message two columns to the right.
const LineCase kLineCases[] = {
    {"short_padded_to_12", "CONFIG", "[CONFIG      ]"},
    {"exactly_12", "PLAN_APPEND1", "[PLAN_APPEND1]"},
    {"long_written_in_full", "VMIX_MAIN_FAIL", "[VMIX_MAIN_FAIL]"},
    {"empty", "", "[            ]"},
};

class LogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLine, HasTimeCategoryAndMessage) {
  Logs l;
  ASSERT_TRUE(l.logging.initialize());
  // Discards what initialize() printed, so the exact comparison at the end sees the echo of this
  // one log() call.
  l.out.str("");
  l.logging.log(GetParam().category, "Plan saved: a b");
  const std::string line = l.lastSessionLine();
  const std::string rest = " " + std::string(GetParam().bracket) + " Plan saved: a b";
  // Guards the subtractions below: sizes are unsigned, so a line shorter than rest would wrap
  // around to a huge offset. The line is then split from its end, leaving just the stamp in front.
  ASSERT_GT(line.size(), rest.size());
  EXPECT_EQ(line.substr(line.size() - rest.size()), rest) << line;
  EXPECT_TRUE(std::regex_match(line.substr(0, line.size() - rest.size()), std::regex(kStamp)))
      << line;
  // The echo shows the category without padding, and its byte count covers the newline that
  // getline removed, hence the + 1.
  EXPECT_EQ(l.out.str(), "LOG [" + std::string(GetParam().category) + "]: Plan saved: a b (wrote " +
                             std::to_string(line.size() + 1) + " bytes)\n");
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, LogLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Before initialize() the three calls differ: log() prints a warning containing the lost line,
// while logCommand() and logPlayback() drop theirs silently. None of them opens a file or creates
// the folder on demand.
TEST(LogLine, WithoutSessionLogOnlyAWarningIsPrinted) {
  Logs l;
  l.logging.log("CUE_ADD", "Cue 3");
  l.logging.logCommand("VMIX_MAIN", "Cut", {}, false, "x");
  l.logging.logPlayback("Camera 1");
  EXPECT_EQ(l.out.str(), "WARNING: SessionLogger not initialized for: CUE_ADD - Cue 3\n");
  EXPECT_FALSE(fs::exists(l.folder()));
}

TEST(CommandRecord, Format) {
  Logs l;
  ASSERT_TRUE(l.logging.initialize());
  // Mix is passed first but Input is expected first: parameters are written in key order, which
  // keeps the line independent of how the caller listed them.
  l.logging.logCommand("VMIX_MAIN", "Cut", {{"Mix", "1"}, {"Input", "3"}}, true, "HTTP 200");
  EXPECT_TRUE(std::regex_match(
      l.lastSessionLine(),
      std::regex(
          kStamp +
          R"( \[SUCCESS   \] VMIX_MAIN \| Command: Cut \| Params: Input=3, Mix=1 \| Response: HTTP 200)")))
      << l.lastSessionLine();
  // An empty parameter map is written as "none". The failure category has 13 characters, so it
  // gets no padding.
  l.logging.logCommand("LETVIZ", "/api/scene", {}, false, "Network error: refused");
  EXPECT_TRUE(std::regex_match(
      l.lastSessionLine(),
      std::regex(
          kStamp +
          R"( \[LEDVIZ_FAILED\] LETVIZ \| Command: /api/scene \| Params: none \| Response: Network error: refused)")))
      << l.lastSessionLine();
}

TEST(PlaybackLine, DayMonthShortYearAndTime) {
  Logs l;
  ASSERT_TRUE(l.logging.initialize());
  l.logging.logPlayback("Opener.mp4");
  const auto lines = readLines(l.playbackFile());
  // Playback lines are plainer than command lines: no brackets, category or milliseconds, and the
  // day comes first.
  EXPECT_TRUE(
      std::regex_match(lines.back(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d Opener\.mp4)")))
      << lines.back();
}

// Every stamp and the day's file names come from the clock handed in. Noon UTC keeps the date
// the same in every time zone from UTC-11 to UTC+11.
TEST(LogFiles, NamesAndStampsComeFromTheClock) {
  TempDir dir;
  TempFolders folders{dir.path()};
  std::ostringstream out;
  cuvelo::testing::FakeClock clock{
      platform::Clock::WallTime(std::chrono::seconds(1746100800))};  // 2025-05-01 12:00
  // No config store or monitor is attached here, and both logs still open, so neither is a
  // precondition for initialize().
  Logging logging{folders, out, clock};
  ASSERT_TRUE(logging.initialize());
  logging.log("SYSTEM", "on the show's clock");
  logging.logPlayback("Opener.mp4");
  logging.shutdown();

  const fs::path folder = folders.localAppData() / "Cuvelo" / "logs";
  const auto session = readLines(folder / "vmix_commands_2025-05-01.log");
  ASSERT_FALSE(session.empty());
  EXPECT_EQ(session[1], "VMIX COMMAND LOG - 2025-05-01");
  // A search anchored at the start, since the last line is the shutdown message and its text does
  // not matter here. The hour stays open because the stamp is local time and depends on the
  // machine's zone.
  EXPECT_TRUE(
      std::regex_search(session.back(), std::regex(R"(^\[2025-05-01 \d\d:00:00\.000\] \[SYSTEM)")))
      << session.back();
  const auto playback = readLines(folder / "vmix_playback_2025-05-01.log");
  ASSERT_FALSE(playback.empty());
  EXPECT_TRUE(std::regex_match(playback.back(), std::regex(R"(01/05/25 \d\d:00:00 Opener\.mp4)")))
      << playback.back();
}

// The list lives in memory and works without initialize(). Entry 101 pushes out Cut1, so the front
// is Cut2 (even, success) and the back is Cut101 (odd, failure). The detail text is stored with "
// - " in front of it.
TEST(CommandList, KeepsTheLast100OldestFirst) {
  Logs l;
  for (int i = 1; i <= 101; ++i) {
    l.logging.addCommandEntry("main", "Cut" + std::to_string(i), "", i % 2 == 0, "HTTP 200");
  }
  const auto entries = l.logging.commandLog();
  ASSERT_EQ(entries.size(), 100u);
  EXPECT_EQ(entries.front().command, "Cut2");
  EXPECT_EQ(entries.back().command, "Cut101");
  EXPECT_EQ(entries.front().message, " - HTTP 200");
  EXPECT_EQ(entries.front().vmix_type, "main");
  EXPECT_EQ(entries.front().type, "");
  EXPECT_TRUE(entries.front().success);
  EXPECT_FALSE(entries.back().success);
  l.logging.clearCommandLog();
  EXPECT_TRUE(l.logging.commandLog().empty());
}

TEST(CommandList, JsonForm) {
  // The fields are filled by position: timestamp, type, vmix_type, command, message, success. The
  // instant is 2023-11-14 22:13:20.042 UTC.
  LogEntry e{std::chrono::system_clock::from_time_t(1700000000) + std::chrono::milliseconds(42),
             "",
             "letviz",
             "TEST_CONNECTION",
             " - Status: 200",
             true};
  const bridge::json j = encodeJson(e);
  EXPECT_EQ(j["vmix_type"], "letviz");
  EXPECT_EQ(j["command"], "TEST_CONNECTION");
  EXPECT_EQ(j["message"], " - Status: 200");
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["type"], "");
  // The timestamp is written as local time with an offset, so the day may read 14 or 15 and the
  // hour varies, while the seconds and milliseconds stay 20.042.
  EXPECT_TRUE(std::regex_match(j["timestamp"].get<std::string>(),
                               std::regex(R"(2023-11-1\dT\d\d:\d\d:20\.042[+-]\d\d:\d\d)")))
      << j["timestamp"];
  LogEntry back;
  bridge::decodeValue(j, back, "");
  EXPECT_EQ(back.timestamp, e.timestamp);
  EXPECT_EQ(back.command, e.command);
  // Decoding also accepts a "Z" suffix, a time without a fraction and an object that lacks the
  // other keys. The 42 ms from the first decode must be gone afterwards.
  bridge::decodeValue(bridge::json{{"timestamp", "2023-11-14T22:13:20Z"}}, back, "");
  EXPECT_EQ(back.timestamp, std::chrono::system_clock::from_time_t(1700000000));
}

TEST(RecentLines, LastLinesOrAllWhenFewer) {
  Logs l;
  // With no session open the result carries an error, whereas asking an open log for 0 lines
  // succeeds with an empty list.
  EXPECT_EQ(l.logging.recentLines(5).error().message(), "no active session log");
  ASSERT_TRUE(l.logging.initialize());
  const auto all = l.session();
  ASSERT_EQ(all.size(), 7u);  // header (5), session line, "started successfully"
  auto lines = l.logging.recentLines(200);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, all);
  lines = l.logging.recentLines(2);
  EXPECT_EQ(*lines, std::vector<std::string>(all.end() - 2, all.end()));
  EXPECT_TRUE(l.logging.recentLines(0)->empty());
}

TEST(RecentLines, StopAtAnOverlongLine) {
  Logs l;
  ASSERT_TRUE(l.logging.initialize());
  l.logging.log("INFO", "before");
  l.logging.log("INFO", std::string(Logging::kMaxLineLength + 10, 'x'));
  l.logging.log("INFO", "after");
  // Reading ends at the overlong line, so "after" is not reached. The last 2 of the lines before
  // it are the start message and "before"; the call still succeeds.
  auto lines = l.logging.recentLines(2);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_TRUE(lines->back().ends_with("] before")) << lines->back();
}

TEST(LogFolder, FallsBackToTempAndReportsThePreferredFolder) {
  Logs l;
  fs::create_directories(l.folders.localAppData().parent_path());
  // A plain file where a directory is needed makes creating the folder fail. Its parent has to
  // exist first, or the stream could not create the file.
  std::ofstream(l.folders.localAppData()) << "file in the way";
  ASSERT_TRUE(l.logging.initialize());
  const auto paths = l.logging.logPaths();
  // After the fallback the two paths disagree: "logs" still names the preferred folder, while
  // "current" names the file really in use.
  EXPECT_EQ(paths.at("logs"), l.folder().string());
  EXPECT_EQ(paths.at("current"),
            (l.folders.temp() / "Cuvelo-logs" / ("vmix_commands_" + today() + ".log")).string());
  EXPECT_TRUE(fs::exists(paths.at("current")));
  l.logging.shutdown();
  // Both keys remain after shutdown with empty values, so a caller can look them up without
  // checking that they exist.
  EXPECT_EQ(l.logging.logPaths(),
            (std::map<std::string, std::string>{{"logs", ""}, {"current", ""}}));
}

TEST(LogFolder, OpeningErrors) {
  {
    Logs l;
    fs::create_directories(l.folders.localAppData().parent_path());
    std::ofstream(l.folders.localAppData()) << "x";
    // Blocks the fallback folder as well. The error then names the last folder tried, the one
    // under temp().
    std::ofstream(l.folders.temp()) << "x";
    auto r = l.logging.initialize();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message().starts_with("cannot create any log directory: mkdir " +
                                                (l.folders.temp() / "Cuvelo-logs").string() + ": "))
        << r.error().message();
    EXPECT_FALSE(l.logging.sessionOpen());
  }
  {
    Logs l;
    // Creates a directory at the log file's own path. The log folder is therefore usable and the
    // failure comes from opening the file.
    fs::create_directories(l.sessionFile());
    auto r = l.logging.initialize();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "cannot create command log: open " + l.sessionFile().string() + ": Is a directory");
    ASSERT_NE(r.error().cause(), nullptr);
  }
  {
    Logs l;
    // The same obstacle for the playback file leads to a printed warning rather than an error, and
    // the monitor is not started because it has no log to feed.
    fs::create_directories(l.playbackFile());
    ASSERT_TRUE(l.logging.initialize()) << "a playback log is not needed to start";
    EXPECT_TRUE(l.logging.sessionOpen());
    EXPECT_FALSE(l.logging.playbackOpen());
    EXPECT_NE(l.out.str().find("Warning: Could not create playback log: open " +
                               l.playbackFile().string() + ": Is a directory\n"),
              std::string::npos);
    EXPECT_EQ(l.monitor.starts, 0);
  }
}

TEST(TestLogging, WritesTwoTestLines) {
  Logs l;
  l.logging.testLogging();
  EXPECT_EQ(l.out.str(), "ERROR: SessionLogger is nil!\n");
  ASSERT_TRUE(l.logging.initialize());
  l.logging.testLogging();
  const auto lines = l.session();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[lines.size() - 2].ends_with("[TEST        ] This is a test log entry"));
  EXPECT_TRUE(std::regex_match(
      lines.back(), std::regex(kStamp + R"( \[TEST        \] Current time: )" + kClock)));
  EXPECT_TRUE(l.out.str().ends_with("Test log entries written\n"));
}

TEST(LoggingSettings, UpdateReopensStoresTheFlagsAndSwitchesTheLogs) {
  Logs l;
  // Gives updateSettings() a stored config to load and change, so the language check below can
  // show that other values survive.
  l.config.writeDefaultIfMissing();
  ASSERT_TRUE(l.logging.initialize());
  ASSERT_EQ(l.monitor.starts, 1);
  const size_t before = l.session().size();

  ASSERT_TRUE(l.logging.updateSettings(false, false, l.config));
  // The session log gained a new session line and a new start line.
  const auto session = l.session();
  // Reopening appends to the same day's file: a session line and a start line, with no second
  // header and no shutdown line in between.
  ASSERT_EQ(session.size(), before + 2);
  EXPECT_TRUE(session[before].starts_with("------ Session ")) << session[before];
  EXPECT_TRUE(session[before + 1].ends_with("Cuvelo started successfully"));
  EXPECT_EQ(l.monitor.stops, 1);
  EXPECT_EQ(l.monitor.starts, 1) << "no monitor without the playback log";
  EXPECT_FALSE(l.logging.playbackOpen());
  const auto stored = l.config.load();
  EXPECT_FALSE(stored->enable_command_logging);
  EXPECT_FALSE(stored->enable_playback_logging);
  EXPECT_EQ(stored->language, "DE") << "only the two flags change";

  // Command logging off: the routine trace goes, failures and other lines stay.
  const size_t mark = l.session().size();
  l.logging.log("VMIX_MAIN_TRY", "Command: Cut | Params: Input=1");
  l.logging.log("VMIX_URL", "http://192.168.1.100:8088/api/?Function=Cut&Input=1");
  l.logging.log("VMIX_MAIN_OK", "Command: Cut | Status: 200");
  l.logging.log("LEDVIZ_TRY", "Command: /scene");
  l.logging.logCommand("LETVIZ", "/scene", {}, true, "HTTP 200");
  l.logging.log("VMIX_ADS_FAIL", "Command: Cut | Status: 500 | Response: no");
  l.logging.log("VMIX_ERROR", "vMix ads is disabled");
  l.logging.logCommand("VMIX_MAIN", "Cut", {}, false, "Network error: timeout");
  l.logging.log("PLAN_SAVE", "Saved");
  l.logging.addCommandEntry("main", "Cut", "", true, "HTTP 200");
  const auto lines = l.session();
  ASSERT_EQ(lines.size(), mark + 4);
  EXPECT_NE(lines[mark].find("[VMIX_ADS_FAIL]"), std::string::npos);
  EXPECT_NE(lines[mark + 1].find("[VMIX_ERROR  ]"), std::string::npos);
  // The category of a logCommand() line follows the outcome, not the target: a VMIX_MAIN failure
  // carries the same tag as a LETVIZ one.
  EXPECT_NE(lines[mark + 2].find("[LEDVIZ_FAILED] VMIX_MAIN"), std::string::npos);
  EXPECT_NE(lines[mark + 3].find("[PLAN_SAVE   ]"), std::string::npos);
  EXPECT_EQ(l.logging.commandLog().size(), 1u) << "the live list is no log file";

  // Both on again: the trace returns, the playback log and its monitor too.
  ASSERT_TRUE(l.logging.updateSettings(true, true, l.config));
  EXPECT_TRUE(l.logging.playbackOpen());
  // One start came from initialize() and one from this call; the update in between stopped the
  // monitor without starting it again.
  EXPECT_EQ(l.monitor.starts, 2);
  l.logging.log("VMIX_MAIN_TRY", "Command: Cut");
  EXPECT_NE(l.lastSessionLine().find("[VMIX_MAIN_TRY]"), std::string::npos);
}

TEST(LoggingSettings, StartUsesTheStoredFlags) {
  Logs l;
  Config c = defaultConfig();
  c.enable_playback_logging = false;
  // Saved before initialize(), which reads the flags when it opens the logs. With playback off the
  // file is not even created.
  ASSERT_TRUE(l.config.save(c));
  ASSERT_TRUE(l.logging.initialize());
  EXPECT_FALSE(l.logging.playbackOpen());
  EXPECT_FALSE(fs::exists(l.playbackFile()));
  EXPECT_EQ(l.monitor.starts, 0);
}

TEST(LoggingSettings, BrokenConfigIsNotOverwrittenButTheLogsReopen) {
  Logs l;
  fs::create_directories(l.config.path().parent_path());
  // The unclosed bracket is invalid YAML, so loading fails. initialize() still succeeds with such
  // a config.
  std::ofstream(l.config.path()) << "language: [";
  ASSERT_TRUE(l.logging.initialize());
  auto r = l.logging.updateSettings(true, false, l.config);
  // The update reports the load error, yet the logs have already switched to the flags passed in:
  // session open, playback closed. The file keeps its text because nothing is saved over a config
  // that could not be read.
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("yaml-cpp: error at line")) << r.error().message();
  EXPECT_TRUE(l.logging.sessionOpen());
  EXPECT_FALSE(l.logging.playbackOpen());
  EXPECT_EQ(readLines(l.config.path()), std::vector<std::string>{"language: ["});
}

TEST(CommandTrace, Categories) {
  for (const char* c : {"VMIX_MAIN_TRY", "VMIX_ADS_OK", "VMIX_URL", "LEDVIZ_TRY"}) {
    EXPECT_TRUE(isCommandTraceCategory(c)) << c;
  }
  // Near misses: a failure suffix, a VMIX name without the middle part (VMIX_OK), and an _OK
  // suffix under another prefix (EXPORT_OK). These lines must survive when command logging is off.
  for (const char* c :
       {"VMIX_MAIN_FAIL", "VMIX_ERROR", "VMIX", "VMIX_OK", "EXPORT_OK", "SYSTEM", "PTZ_VISCA"}) {
    EXPECT_FALSE(isCommandTraceCategory(c)) << c;
  }
}

TEST(LoggingOperations, ThroughTheBridge) {
  testing::AppHarness h;
  const auto call = [&](const char* name, bridge::json args = bridge::json::array()) {
    return h.call(name, std::move(args));
  };
  // The date comes from the harness clock, not the system clock, because the harness's logger
  // names its file by that clock.
  const fs::path session_file =
      h.folders.localAppData() / "Cuvelo" / "logs" /
      ("vmix_commands_" + core::formatLocal(h.clock.now(), "%Y-%m-%d") + ".log");

  EXPECT_TRUE(call("LogMessage", bridge::json::array({"[PLAYBACK] dropped"})).ok);
  EXPECT_EQ(h.out.str(), "") << "no warning: without a session log the line is dropped";
  EXPECT_EQ(call("GetRecentLogEntries", bridge::json::array({10})).error, "no active session log");
  EXPECT_EQ(call("GetLogPaths").result, (bridge::json{{"logs", ""}, {"current", ""}}));

  ASSERT_TRUE(h.logging().initialize());
  EXPECT_TRUE(call("LogMessage", bridge::json::array({"[PLAYBACK] started at cue 3"})).ok);
  EXPECT_TRUE(call("LogEvent", bridge::json::array({"CUE_DELETE", "Cue 4"})).ok);
  const auto recent = call("GetRecentLogEntries", bridge::json::array({2}));
  ASSERT_TRUE(recent.ok);
  ASSERT_EQ(recent.result.size(), 2u);
  // LogMessage files the text under the category VMIX and leaves a leading "[PLAYBACK]" in place
  // as part of the message. LogEvent takes its category from the caller.
  EXPECT_TRUE(
      recent.result[0].get<std::string>().ends_with("[VMIX        ] [PLAYBACK] started at cue 3"));
  EXPECT_TRUE(recent.result[1].get<std::string>().ends_with("[CUE_DELETE  ] Cue 4"));
  EXPECT_EQ(call("GetLogPaths").result["current"], session_file.string());

  h.logging().addCommandEntry("ads", "Fade", "", false, "HTTP 500");
  const auto list = call("GetCommandLog");
  ASSERT_EQ(list.result.size(), 1u);
  EXPECT_EQ(list.result[0]["vmix_type"], "ads");
  EXPECT_EQ(list.result[0]["message"], " - HTTP 500");
  EXPECT_TRUE(call("ClearCommandLog").ok);
  EXPECT_EQ(call("GetCommandLog").result, bridge::json::array());

  h.config().writeDefaultIfMissing();
  EXPECT_TRUE(call("UpdateLoggingSettings", bridge::json::array({true, false})).ok);
  EXPECT_FALSE(h.config().load()->enable_playback_logging);
  // One argument too few fails the call; the missing flag is not filled in with a default.
  EXPECT_FALSE(call("UpdateLoggingSettings", bridge::json::array({true})).ok);

  EXPECT_TRUE(call("TestLogging").ok);
  const auto lines = readLines(session_file);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("[TEST        ] Current time: "), std::string::npos);
}

TEST(Diagnostics, AConsoleNobodyReadsDoesNotHoldUpTheCaller) {
  // Standard output on a pipe that is never read, as under a launcher that ignores it: every
  // operation logs a line, and a full pipe held them all (a vMix send among them) for good.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Empties the stream's buffer while standard output still points to its real target, so earlier
  // text does not end up in the pipe.
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(::dup2(fds[1], STDOUT_FILENO), 0);
  // 5000 lines of 68 characters come to 340,000 bytes, far above the 65,536 a Linux pipe holds by
  // default. The async policy forces a separate thread, so the wait below can time out.
  auto printing = std::async(std::launch::async, [] {
    for (int i = 0; i < 5000; ++i) {
      printLine(std::cout, "LOG [VMIX_MAIN_TRY]: Command: Cut | Params: Input=1 (wrote 73 bytes)");
    }
  });
  // The outcome is only stored here and asserted at the very end, because a failed check must not
  // skip restoring standard output and joining the thread.
  const bool finished = printing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Read the pipe empty so that a writer stuck on it can end, then put standard output back.
  std::thread drain([&] {
    char buf[65536];
    // read() returns 0 once no write end of the pipe is open, and that is what ends this loop.
    while (::read(fds[0], buf, sizeof buf) > 0) {
    }
  });
  // The printing must be over before standard output is switched back, or its remaining lines
  // would go to the real console.
  printing.wait();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[1]);
  // Joining comes after both write ends are gone, the one on standard output and fds[1]. With
  // either still open the drain thread would wait in read() and the join would not return.
  drain.join();
  ::close(fds[0]);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace cuvelo::app
