#include "vmix/acts_feed.h"
#include "vmix/playback_monitor.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "net/tcp_stream.h"
#include "tests/support/shared_fixtures.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::vmix {
namespace {

using cuvelo::testing::eventually;
using cuvelo::testing::SimProcess;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// The line parser

struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  ActsMap expected;
};

const LineCase kLineCases[] = {
    {"ProgramInput", {"ACTS OK Input 3 1"}, {{"Input:3", "1"}}},
    {"InputLevel", {"ACTS OK InputVolume 2 0.75"}, {{"InputVolume:2", "0.75"}}},
    {"GlobalValue", {"ACTS OK MasterVolume 0.5"}, {{"MasterVolume", "0.5"}}},
    {"EveryArgumentButTheLastInTheKey", {"ACTS OK Name a b c"}, {{"Name:a:b", "c"}}},
    {"RunsOfBlanksAndTabs", {"ACTS OK  Overlay1 \t 5   1 "}, {{"Overlay1:5", "1"}}},
    {"LaterValueWins", {"ACTS OK Input 3 1", "ACTS OK Input 3 0"}, {{"Input:3", "0"}}},
    {"PlayingTwiceCountsTwice",
     {"ACTS OK InputPlaying 4 1", "ACTS OK InputPlaying 4 1"},
     {{"InputPlaying:4", "1"}, {"InputPlayingSeq:4", "2"}}},
    {"PausingLeavesTheCounter",
     {"ACTS OK InputPlaying 4 1", "ACTS OK InputPlaying 4 0"},
     {{"InputPlaying:4", "0"}, {"InputPlayingSeq:4", "1"}}},
    {"CounterOverAnythingButANumberStartsAtOne",
     {"ACTS OK InputPlayingSeq 4 x", "ACTS OK InputPlaying 4 1"},
     {{"InputPlayingSeq:4", "1"}, {"InputPlaying:4", "1"}}},
    // The counter is ours: a peer cannot set it, neither to overflow it nor to fake a change.
    {"PeerCannotSetTheCounter",
     {"ACTS OK InputPlayingSeq 1 9223372036854775807", "ACTS OK InputPlaying 1 1"},
     {{"InputPlaying:1", "1"}, {"InputPlayingSeq:1", "1"}}},
    {"PeerCannotSetTheCounterWithTheColonInTheName",
     {"ACTS OK InputPlaying 1 1", "ACTS OK InputPlayingSeq:1 18446744073709551615",
      "ACTS OK InputPlayingSeq 7"},
     {{"InputPlaying:1", "1"}, {"InputPlayingSeq:1", "1"}}},
    {"PlayingWithMoreArgumentsIsNotCounted",
     {"ACTS OK InputPlaying 4 2 1"},
     {{"InputPlaying:4:2", "1"}}},
    {"OtherLinesAreIgnored",
     {"VERSION OK 27.0.0.81", "SUBSCRIBE OK ACTS", "ACTS ER No Input", "acts ok Input 3 1",
      "ACTS OK Input", "ACTS OK ", "ACTS OKInput 3 1", " ACTS OK Input 3 1", ""},
     {}},
};

class ActsParseLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ActsParseLine, FoldsLinesIntoTheMap) {
  ActsMap values;
  for (const auto& line : GetParam().lines) actsParseLine(line, values);
  EXPECT_EQ(values, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, ActsParseLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ActsParseLineChange, IsReportedOnlyWhenTheMapChanges) {
  ActsMap values;
  EXPECT_TRUE(actsParseLine("ACTS OK Input 3 1", values));
  EXPECT_FALSE(actsParseLine("ACTS OK Input 3 1", values));
  EXPECT_FALSE(actsParseLine("SUBSCRIBE OK ACTS", values));
  EXPECT_TRUE(actsParseLine("ACTS OK InputPlaying 3 1", values));
  // The counter moves even though the playing state stays "1".
  EXPECT_TRUE(actsParseLine("ACTS OK InputPlaying 3 1", values));
  EXPECT_FALSE(actsParseLine("ACTS OK InputPlayingSeq 3 9", values));
}

TEST(ActsParseLineChange, TheCounterWrapsInsteadOfOverflowing) {
  ActsMap values{{"InputPlayingSeq:3", "18446744073709551615"}};
  EXPECT_TRUE(actsParseLine("ACTS OK InputPlaying 3 1", values));
  EXPECT_EQ(values.at("InputPlayingSeq:3"), "0");  // still a change for a reader that compares
}

// ---------------------------------------------------------------------------------------------
// Tally and levels of a snapshot

struct SnapshotCase {
  const char* name;
  std::string document;
  ActsMap before;
  ActsMap expected;
};

const SnapshotCase kSnapshotCases[] = {
    {"TallyReplacesOldProgramAndPreview",
     "<vmix><preview>2</preview><active>5</active></vmix>",
     {{"Input:3", "1"}, {"InputPreview:3", "1"}, {"InputPlaying:3", "1"}, {"Input:7", "0"}},
     {{"Input:3", "0"},
      {"InputPreview:3", "0"},
      {"InputPlaying:3", "1"},
      {"Input:7", "0"},
      {"Input:5", "1"},
      {"InputPreview:2", "1"}}},
    {"FirstActiveWithDigitsWins",
     "<vmix><active></active><active>4</active><mix number=\"2\"><active>9</active>"
     "<preview>8</preview></mix></vmix>",
     {},
     {{"Input:4", "1"}, {"InputPreview:8", "1"}}},
    {"NoTallyStillClearsTheOldOne", "<vmix></vmix>", {{"Input:3", "1"}}, {{"Input:3", "0"}}},
    {"MasterLevels",
     R"(<audio><master volume="37.5" muted="False" headphonesVolume="74" /></audio>)",
     {},
     {{"MasterVolume", "0.375"}}},
    {"LevelsAreLimitedToOne", R"(<master volume="250"/>)", {}, {{"MasterVolume", "1"}}},
    {"FullLevelIsOne", R"(<master volume="100">)", {}, {{"MasterVolume", "1"}}},
    {"OnlyTheFirstMasterWithAVolume",
     R"(<master muted="True"/><master volume="50"/><master volume="80"/>)",
     {},
     {{"MasterVolume", "0.5"}}},
    {"BusLevels",
     R"(<busA volume="80" /><busG volume='0'/><busH volume="50"/><bus volume="50"/><busAB volume="5"/>)",
     {},
     {{"BusAVolume", "0.8"}, {"BusGVolume", "0"}}},
    {"InputLevelsNeedNumberAndVolume",
     R"(<inputs volume="10"><input key="k" number="2" title="a > b" volume="1.5">x</input>)"
     R"(<input number="3" title="no audio"/><input volume="40" title="no number"/>)"
     R"(<input1 number="4" volume="40"></input1><input number="5" volume="-5"/>)"
     R"(<input number="6" volume="1.2.3"/><input number="7" inputvolume="40"/></inputs>)",
     {},
     {{"InputVolume:2", "0.015"}}},
    {"ChangedLevelReplacesTheOld",
     R"(<input number="2" volume="50"/>)",
     {{"InputVolume:2", "0.9"}},
     {{"InputVolume:2", "0.5"}}},
};

class ActsSnapshotTest : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(ActsSnapshotTest, AppliesLevelsAndTally) {
  ActsMap values = GetParam().before;
  actsApplySnapshot(actsReadSnapshot(GetParam().document), values);
  EXPECT_EQ(values, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, ActsSnapshotTest, ::testing::ValuesIn(kSnapshotCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ActsSnapshotChange, LevelsThatStayTheSameChangeNothing) {
  ActsMap values = {{"MasterVolume", "1"}};
  EXPECT_FALSE(actsApplySnapshot(actsReadSnapshot(R"(<master volume="100"/>)"), values));
  EXPECT_TRUE(actsApplySnapshot(actsReadSnapshot(R"(<master volume="90"/>)"), values));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Documents of real vMix versions: CR LF, blank lines, "/>" without a blank, odd numbering.
TEST(ActsSnapshotTest, ReadsCapturedDocuments) {
  const fs::path folder = fs::path(CUVELO_SHARED_FIXTURES) / "vmix-xml";
  CUVELO_NEED_SHARED_FIXTURES(folder);
  const struct {
    const char* file;
    ActsMap expected;
  } kFiles[] = {
      {"vmixjsutils-v20-full.xml",
       {{"Input:2", "1"},
        {"InputPreview:1", "1"},
        {"MasterVolume", "1"},
        {"BusAVolume", "1"},
        {"BusBVolume", "1"}}},
      {"vmixjsutils-v20-replay.xml", {{"InputVolume:7", "1"}, {"InputVolume:8", "1"}}},
      {"companionvmix-v27-allbuses.xml",
       {{"Input:1", "1"},
        {"InputPreview:2", "1"},
        {"MasterVolume", "1"},
        {"BusAVolume", "1"},
        {"BusBVolume", "1"},
        {"BusCVolume", "1"},
        {"BusDVolume", "1"},
        {"BusEVolume", "1"},
        {"BusFVolume", "1"},
        {"BusGVolume", "1"}}},
      {"vmixrs-v27-videolist-layers.xml",
       {{"Input:1", "1"},
        {"InputPreview:1", "1"},
        {"MasterVolume", "1"},
        {"BusAVolume", "0.5996953"},
        {"BusBVolume", "0.5996953"},
        {"InputVolume:21", "1"}}},
      {"vmixhelp-v11-example.xml", {{"Input:2", "1"}, {"InputPreview:1", "1"}}},
  };
  for (const auto& f : kFiles) {
    ActsMap values;
    const std::string document = readFile(folder / f.file);
    const ActsSnapshot snapshot = actsReadSnapshot(document);
    actsApplySnapshot(snapshot, values);
    EXPECT_EQ(values, f.expected) << f.file;
    // The feed names the program input as the playback monitor's poll does.
    if (snapshot.program) {
      EXPECT_EQ(snapshot.names.at(*snapshot.program), programInputName(document)) << f.file;
    }
  }
}

// The playback log's names of the inputs, as its poll of the document would give them.
TEST(ActsSnapshotTest, NamesInputsAsThePlaybackLogDoes) {
  const std::string document =
      "<vmix><inputs>"
      "<input key=\"a\" number=\"1\" title=\"Tom &amp; Jerry&#x21;\" shortTitle=\"T\">x</input>"
      "<input number=\"2\" type=\"VideoList\" title=\"Clips - intro.mp4\" shortTitle=\"Clips\"/>"
      "<input number=\"3\" title=\"line\r\nbreak\" />"
      "<input number=\"2\" title=\"second of two\"/>"
      "<input number=\"x\" title=\"no number\"/>"
      "</inputs><active>2</active></vmix>";
  const ActsSnapshot snapshot = actsReadSnapshot(document);
  EXPECT_EQ(snapshot.names, (std::map<std::string, std::string, std::less<>>{
                                {"1", "Tom & Jerry!"}, {"2", "intro.mp4"}, {"3", "line break"}}));
  for (const auto& [number, name] : snapshot.names) {
    std::string active = document;
    active.replace(active.find("<active>2"), 9, "<active>" + number);
    EXPECT_EQ(programInputName(active), name) << number;
  }
}

// ---------------------------------------------------------------------------------------------
// The feed against a TCP peer

// The feed's events and log lines as they arrive.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ActsMap> events;
  std::vector<std::chrono::steady_clock::time_point> times;  // of each event
  std::vector<std::string> log;
  std::vector<bool> links;  // every link change, in order
  std::string link_host;    // the host of the last one

  ActsFeed::Emit emit() {
    return [this](const ActsMap& values) {
      std::lock_guard lock(mutex);
      events.push_back(values);
      times.push_back(std::chrono::steady_clock::now());
      changed.notify_all();
    };
  }
  ActsFeed::Log logger() {
    return [this](const std::string& category, const std::string& message) {
      std::lock_guard lock(mutex);
      log.push_back(category + " " + message);
    };
  }
  ActsFeed::LinkChanged linker() {
    return [this](const std::string& host, bool linked) {
      std::lock_guard lock(mutex);
      link_host = host;
      links.push_back(linked);
      changed.notify_all();
    };
  }
  std::vector<bool> linkChanges() {
    std::lock_guard lock(mutex);
    return links;
  }
  // Waits until the link changes have reached `count` with the last one `linked`.
  bool waitForLink(size_t count, bool linked, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout,
                            [&] { return links.size() >= count && links[count - 1] == linked; });
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  std::vector<std::string> logLines() {
    std::lock_guard lock(mutex);
    return log;
  }
  // Waits for an event whose map satisfies `wanted`.
  bool waitFor(const std::function<bool(const ActsMap&)>& wanted,
               std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout,
                            [&] { return !events.empty() && wanted(events.back()); });
  }
};

std::function<bool(const ActsMap&)> has(ActsMap subset) {
  return [subset = std::move(subset)](const ActsMap& values) {
    for (const auto& [key, value] : subset) {
      const auto it = values.find(key);
      if (it == values.end() || it->second != value) return false;
    }
    return true;
  };
}

// True when vMix's TCP port refuses connections now (and so has dropped the old ones).
bool refused(int port) {
  net::StopSignal never;
  const auto connection = net::TcpStream::connect("127.0.0.1", port, 1s, never);
  return !connection && connection.error().message().find("refused") != std::string::npos;
}

ActsFeedOptions onPort(int port) {
  ActsFeedOptions options;
  options.port = port;
  return options;
}

// A TCP peer in place of vMix: keeps subscription connections open after sending them
// `subscriber_lines`, and answers every "XML" connection with `xml_answer`, then waits until the
// feed closes that connection (so the feed has decided what to do with the answer).
class ScriptedVmix {
 public:
  explicit ScriptedVmix(std::string xml_answer, std::string subscriber_lines = {})
      : xml_answer_(std::move(xml_answer)), subscriber_lines_(std::move(subscriber_lines)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
      ADD_FAILURE() << "cannot listen";
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedVmix() {
    stop_.request();
    if (thread_.joinable()) thread_.join();
    for (const int fd : subscribers_) ::close(fd);
    ::close(listen_fd_);
  }

  int port() const { return port_; }
  int snapshots() const { return snapshots_.load(); }
  int subscriptions() const { return subscriptions_.load(); }

  // Sends `lines` to every open subscription at once, as vMix pushes a change.
  void push(std::string_view lines) {
    std::lock_guard lock(subscribers_mutex_);
    for (const int fd : subscribers_) sendAll(fd, lines);
  }

 private:
  void run() {
    while (true) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || stop_.requested()) return;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const std::string first = readLine(fd);
      if (first == "SUBSCRIBE ACTS\r\n") {
        std::lock_guard lock(subscribers_mutex_);
        sendAll(fd, subscriber_lines_);
        subscribers_.push_back(fd);
        ++subscriptions_;
      } else if (first == "XML\r\n") {
        sendAll(fd, xml_answer_);
        ::shutdown(fd, SHUT_WR);
        char buf[256];
        while (waitReadable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
        ++snapshots_;
      } else {
        ::close(fd);
      }
    }
  }
  bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0;
  }
  std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 64 && waitReadable(fd) && ::recv(fd, &c, 1, 0) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }
  static void sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<size_t>(n));
    }
  }

  std::string xml_answer_;
  std::string subscriber_lines_;
  int listen_fd_ = -1;
  int port_ = 0;
  net::StopSignal stop_;
  std::thread thread_;
  std::mutex subscribers_mutex_;
  std::vector<int> subscribers_;  // guarded by subscribers_mutex_
  std::atomic<int> snapshots_{0};
  std::atomic<int> subscriptions_{0};
};

const std::string kSmallDocument =
    R"(<vmix><active>4</active><audio><master volume="50"/></audio></vmix>)";

std::string frame(const std::string& document) {
  return "XML " + std::to_string(document.size() + 2) + "\r\n" + document + "\r\n";
}

struct FrameCase {
  const char* name;
  std::string answer;
  bool applied;
};

const FrameCase kFrameCases[] = {
    {"AfterGreetingAndLateActsLines",
     "VERSION OK 27.0.0.81\r\nACTS OK Input 9 1\r\n" + frame(kSmallDocument), true},
    {"LengthWithoutTheLineEnd",
     "XML " + std::to_string(kSmallDocument.size()) + "\r\n" + kSmallDocument, true},
    {"ZeroLength", "XML 0\r\n", false},
    {"OverTwentyMebibytes", "XML 30000000\r\n" + kSmallDocument, false},
    {"ErrorAnswer", "XML ER Not available\r\n", false},
    {"ShortDocument",
     "XML " + std::to_string(kSmallDocument.size() + 100) + "\r\n" + kSmallDocument, false},
    {"NoAnswerLine", "VERSION OK 27.0.0.81\r\n", false},
};

class ActsSnapshotFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ActsSnapshotFrame, TakesOnlyACompleteDocument) {
  ScriptedVmix vmix(GetParam().answer);
  Recorder recorder;
  ActsFeed feed(recorder.emit(), recorder.logger(), onPort(vmix.port()));
  ASSERT_TRUE(feed.start("127.0.0.1"));
  ASSERT_TRUE(eventually([&] { return vmix.snapshots() == 1; }));
  if (GetParam().applied) {
    EXPECT_TRUE(recorder.waitFor(has({{"Input:4", "1"}, {"MasterVolume", "0.5"}})));
    // Lines before the answer belong to no subscription and are not folded in.
    EXPECT_EQ(feed.values().count("Input:9"), 0u);
  } else {
    EXPECT_TRUE(feed.values().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(All, ActsSnapshotFrame, ::testing::ValuesIn(kFrameCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ActsFeed, OverlongLineEndsTheConnectionAndTheFeedSubscribesAgain) {
  const std::string lines = "ACTS OK Overlay1 3 1\r\nACTS OK Junk " +
                            std::string(ActsFeed::kMaxLineLength + 10, 'x') + " 1\r\n";
  ScriptedVmix vmix(frame(kSmallDocument), lines);
  Recorder recorder;
  auto options = onPort(vmix.port());
  options.reconnect_delay = 50ms;
  ActsFeed feed(recorder.emit(), recorder.logger(), options);
  ASSERT_TRUE(feed.start("127.0.0.1"));
  EXPECT_TRUE(eventually([&] { return vmix.subscriptions() >= 2; }));
  EXPECT_EQ(feed.values().at("Overlay1:3"), "1");
  for (const auto& [key, value] : feed.values()) EXPECT_FALSE(key.starts_with("Junk")) << key;
}

// The emit period is stretched so that what goes out at once cannot be a tick of the period.
struct EmitFeed {
  ScriptedVmix vmix{"XML 0\r\n"};  // a snapshot that changes nothing: only pushed lines count
  Recorder recorder;
  std::unique_ptr<ActsFeed> feed;

  explicit EmitFeed(std::chrono::milliseconds emit_period) {
    auto options = onPort(vmix.port());
    options.emit_period = emit_period;
    feed = std::make_unique<ActsFeed>(recorder.emit(), recorder.logger(), options);
  }
  ~EmitFeed() { feed.reset(); }  // before the recorder it reports to
  bool subscribe() {
    return feed->start("127.0.0.1").has_value() &&
           eventually([&] { return vmix.subscriptions() == 1; });
  }
};

// vMix's lines for `count` level changes of input 9, the last one at "0.<count>".
std::string levelLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "ACTS OK InputVolume 9 0." + std::to_string(i) + "\r\n";
  return lines;
}

TEST(ActsFeedEmit, ALoneChangeGoesOutAtOnceAndABurstAfterItWaitsForThePeriodOrTheStop) {
  EmitFeed f(std::chrono::hours(1));
  ASSERT_TRUE(f.subscribe());
  f.vmix.push("ACTS OK Input 3 1\r\n");
  ASSERT_TRUE(f.recorder.waitFor(has({{"Input:3", "1"}})));

  // Within the hour after that event: folded into the map, held back.
  f.vmix.push("ACTS OK Input 3 0\r\nACTS OK Input 4 1\r\n" + levelLines(50));
  ASSERT_TRUE(eventually([&] {
    const auto values = f.feed->values();
    return values.contains("InputVolume:9") && values.at("InputVolume:9") == "0.50";
  }));
  EXPECT_EQ(f.recorder.count(), 1u);

  // A stop does not wait out the hour, and does not drop what is unsent.
  auto stopped = std::async(std::launch::async, [&] { f.feed->stop(); });
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
  std::lock_guard lock(f.recorder.mutex);
  ASSERT_EQ(f.recorder.events.size(), 2u);
  EXPECT_TRUE(
      has({{"Input:3", "0"}, {"Input:4", "1"}, {"InputVolume:9", "0.50"}})(f.recorder.events[1]));
}

TEST(ActsFeedEmit, ChangesWithinThePeriodGoOutTogetherAtItsEnd) {
  constexpr auto kPeriod = 300ms;
  EmitFeed f(kPeriod);
  ASSERT_TRUE(f.subscribe());
  // A fader pulled for a second: a change every 10 ms.
  for (int i = 1; i <= 100; ++i) {
    f.vmix.push("ACTS OK InputVolume 9 " + std::to_string(i) + "\r\n");
    std::this_thread::sleep_for(10ms);
  }
  // The last change reaches the page without another change to carry it.
  ASSERT_TRUE(f.recorder.waitFor(has({{"InputVolume:9", "100"}})));

  std::lock_guard lock(f.recorder.mutex);
  EXPECT_GE(f.recorder.events.size(), 2u);
  // The period bounds the rate. Checked with half of it: a late wake-up only widens a gap, and
  // an event per change would leave gaps of 10 ms.
  for (size_t i = 1; i < f.recorder.times.size(); ++i) {
    EXPECT_GE(f.recorder.times[i] - f.recorder.times[i - 1], kPeriod / 2) << "event " << i;
  }
}

TEST(ActsFeed, APeerThatAnswersNothingIsLostAfterTheSilenceTimeOut) {
  // Answers the subscription, then neither pushes nor answers the feed's "VERSION" probes.
  ScriptedVmix vmix(frame(kSmallDocument), "SUBSCRIBE OK ACTS\r\n");
  Recorder recorder;
  auto options = onPort(vmix.port());
  options.probe_period = 50ms;
  options.silence_timeout = 300ms;
  options.reconnect_delay = 1h;
  ActsFeed feed(recorder.emit(), recorder.logger(), options, recorder.linker());
  ASSERT_TRUE(feed.start("127.0.0.1"));
  ASSERT_TRUE(recorder.waitForLink(1, true));
  ASSERT_TRUE(recorder.waitForLink(2, false));
  EXPECT_FALSE(feed.linked());
  EXPECT_TRUE(feed.running());  // lost is not stopped: the loop connects again
  const auto port = std::to_string(vmix.port());
  EXPECT_TRUE(eventually([&] {
    const auto lines = recorder.logLines();
    return std::ranges::find(lines, "VMIX_ACTS ACTS connection lost (silent): 127.0.0.1:" + port) !=
           lines.end();
  }));
}

TEST(ActsFeed, APeerThatNeverSpeaksIsNeverLinked) {
  ScriptedVmix vmix(frame(kSmallDocument));
  Recorder recorder;
  auto options = onPort(vmix.port());
  options.probe_period = 20ms;
  options.silence_timeout = 100ms;
  options.reconnect_delay = 20ms;
  ActsFeed feed(recorder.emit(), recorder.logger(), options, recorder.linker());
  ASSERT_TRUE(feed.start("127.0.0.1"));
  // Connections come and go for silence; none of them counts as hearing vMix, and the page is
  // told so once.
  ASSERT_TRUE(eventually([&] { return vmix.subscriptions() >= 3; }));
  EXPECT_EQ(recorder.linkChanges(), std::vector<bool>{false});
}

// A feed that cannot reach vMix at all (nothing listens at its port: a firewall, another TCP
// port) says once that it does not hear vMix, so that the page does not show "connected" on the
// strength of HTTP alone; it goes on trying, and says nothing more until it hears vMix.
TEST(ActsFeed, AFeedThatNeverConnectsSaysSoOnce) {
  int port = 0;
  {
    ScriptedVmix gone(frame(kSmallDocument));
    port = gone.port();
  }
  Recorder recorder;
  auto options = onPort(port);
  options.reconnect_delay = 20ms;
  ActsFeed feed(recorder.emit(), recorder.logger(), options, recorder.linker());
  ASSERT_TRUE(feed.start("127.0.0.1"));
  ASSERT_TRUE(recorder.waitForLink(1, false));
  std::this_thread::sleep_for(200ms);  // about ten more attempts
  EXPECT_EQ(recorder.linkChanges(), std::vector<bool>{false});
  EXPECT_FALSE(feed.linked());
}

// vMix's bytes need not be UTF-8 (an input named in Latin-1). The map goes out as JSON, whose
// encoder throws on such bytes on the emit thread, which ended the program; the feed hands on
// U+FFFD instead, and an emit that throws is logged and does not end the thread.
TEST(ActsFeed, BytesThatAreNotUtf8ArriveReplacedAndAThrowingEmitIsSurvived) {
  ScriptedVmix vmix(frame(kSmallDocument), "ACTS OK Input\xe9 1\r\nACTS OK Overlay1 3 1\r\n");
  Recorder recorder;
  std::atomic<int> calls{0};
  ActsFeed feed(
      [&calls, record = recorder.emit()](const ActsMap& values) {
        nlohmann::json payload = nlohmann::json::object();
        for (const auto& [key, value] : values) payload[key] = value;
        (void)payload.dump();  // strict, as the event path encoded it
        if (calls++ == 0) throw std::runtime_error("sink failed");
        record(values);
      },
      recorder.logger(), onPort(vmix.port()));
  ASSERT_TRUE(feed.start("127.0.0.1"));
  ASSERT_TRUE(eventually([&] { return calls.load() >= 1; }));
  feed.refresh();  // a snapshot changes the map, so another event follows
  EXPECT_TRUE(recorder.waitFor(has({{"Input\xef\xbf\xbd", "1"}, {"Overlay1:3", "1"}})));
  const auto log = recorder.logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "VMIX_ACTS ACTS emit failed: sink failed"),
            log.end());
}

// ---------------------------------------------------------------------------------------------
// The feed against vmix-sim

struct SimFeed {
  SimProcess sim;
  Recorder recorder;
  std::unique_ptr<ActsFeed> feed;

  explicit SimFeed(ActsFeedOptions options = {}) {
    options.port = sim.tcpPort();
    feed =
        std::make_unique<ActsFeed>(recorder.emit(), recorder.logger(), options, recorder.linker());
  }
  ~SimFeed() { feed.reset(); }  // before the recorder it reports to
};

TEST(ActsFeed, SeedsTheMapFromASnapshotAndFollowsActsLines) {
  SimFeed f;
  ASSERT_TRUE(f.sim.started());
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  // The built-in scenario: Camera1 (2) on program, Camera2 (3) on preview, the mic (9) at 80,
  // bus A at 80.
  EXPECT_TRUE(f.recorder.waitFor(has({{"Input:2", "1"},
                                      {"InputPreview:3", "1"},
                                      {"MasterVolume", "1"},
                                      {"BusAVolume", "0.8"},
                                      {"InputVolume:9", "0.8"}})));

  ASSERT_TRUE(f.sim.call("Function=Cut"));
  EXPECT_TRUE(f.recorder.waitFor(
      has({{"Input:2", "0"}, {"Input:3", "1"}, {"InputPreview:3", "0"}, {"InputPreview:2", "1"}})));
  ASSERT_TRUE(f.sim.call("Function=SetVolume&Input=9&Value=50"));
  EXPECT_TRUE(f.recorder.waitFor(has({{"InputVolume:9", "0.5"}})));
  ASSERT_TRUE(f.sim.call("Function=OverlayInput1In&Input=5"));
  EXPECT_TRUE(f.recorder.waitFor(has({{"Overlay1:5", "1"}})));

  // A refresh reads tally and levels again and sends the map; the overlay, known only from its
  // line, stays.
  const size_t before_refresh = f.recorder.count();
  f.feed->refresh();
  EXPECT_TRUE(eventually([&] { return f.recorder.count() > before_refresh; }));
  EXPECT_TRUE(f.recorder.waitFor(has({{"Input:3", "1"}, {"Overlay1:5", "1"}})));

  const auto port = std::to_string(f.sim.tcpPort());
  EXPECT_EQ(f.recorder.logLines(),
            std::vector<std::string>{"VMIX_ACTS ACTS subscription started: 127.0.0.1:" + port});
}

TEST(ActsFeed, StartKeepsTheRunForTheSameHostAndStartsAfreshForAnother) {
  SimFeed f;
  ASSERT_TRUE(f.sim.started());
  EXPECT_EQ(f.feed->start("").error().message(), "no host");
  EXPECT_FALSE(f.feed->running());

  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Input:2", "1"}})));
  ASSERT_TRUE(f.sim.call("Function=OverlayInput1In&Input=5"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Overlay1:5", "1"}})));

  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  EXPECT_EQ(f.feed->values().count("Overlay1:5"), 1u);
  EXPECT_EQ(f.feed->start("").error().message(), "no host");
  EXPECT_TRUE(f.feed->running());

  // Another host text, even for the same machine, is a new run with a new map.
  ASSERT_TRUE(f.feed->start("localhost"));
  EXPECT_EQ(f.feed->values().count("Overlay1:5"), 0u);
  // The new run's first event (its snapshot) may come before this line runs: wait for a map
  // without the old run's overlay instead of for an event after this point.
  EXPECT_TRUE(f.recorder.waitFor([](const ActsMap& values) {
    return has({{"Input:2", "1"}})(values) && !values.contains("Overlay1:5");
  }));
  EXPECT_EQ(f.feed->host(), "localhost");

  // Stopping keeps the map; starting again after a stop begins with an empty one.
  ASSERT_TRUE(f.sim.call("Function=OverlayInput1Out"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Overlay1:5", "0"}})));
  f.feed->stop();
  EXPECT_FALSE(f.feed->running());
  EXPECT_EQ(f.feed->values().at("Overlay1:5"), "0");
  ASSERT_TRUE(f.feed->start("localhost"));
  EXPECT_EQ(f.feed->values().count("Overlay1:5"), 0u);

  const auto port = std::to_string(f.sim.tcpPort());
  EXPECT_EQ(f.recorder.logLines(),
            (std::vector<std::string>{"VMIX_ACTS ACTS subscription started: 127.0.0.1:" + port,
                                      "VMIX_ACTS ACTS subscription started: localhost:" + port,
                                      "VMIX_ACTS ACTS subscription started: localhost:" + port}));
}

TEST(ActsFeed, KeepsTheMapAcrossAReconnect) {
  ActsFeedOptions options;
  options.reconnect_delay = 100ms;
  SimFeed f(options);
  ASSERT_TRUE(f.sim.started());
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Input:2", "1"}})));
  ASSERT_TRUE(f.sim.call("Function=OverlayInput1In&Input=5"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Overlay1:5", "1"}})));

  // vMix goes away; what changes meanwhile reaches the feed only through the next snapshot.
  f.sim.fault({{"tcp", {{"dropAll", true}, {"refuse", true}}}});
  ASSERT_TRUE(eventually([&] { return refused(f.sim.tcpPort()); }));
  ASSERT_TRUE(f.sim.call("Function=CutDirect&Input=4"));
  f.sim.clearFaults();

  EXPECT_TRUE(f.recorder.waitFor(has({{"Input:4", "1"}, {"Input:2", "0"}, {"Overlay1:5", "1"}})));
}

std::string mixers(int count, int volume) {
  nlohmann::json inputs = nlohmann::json::array();
  for (int i = 1; i <= count; ++i) {
    inputs.push_back(
        {{"type", "Audio"}, {"title", "Mic " + std::to_string(i)}, {"volume", volume}});
  }
  return nlohmann::json{{"inputs", inputs}}.dump();
}

TEST(ActsFeed, SendsABurstOfLinesInOneOrTwoEvents) {
  SimFeed f;
  ASSERT_TRUE(f.sim.started());
  f.sim.loadScenario(mixers(100, 100));
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"InputVolume:100", "1"}})));
  const size_t before = f.recorder.count();

  // One scenario change: vmix-sim writes its 100 "InputVolume" lines at once.
  f.sim.loadScenario(mixers(100, 50));
  ActsMap all_halved;
  for (int i = 1; i <= 100; ++i) all_halved["InputVolume:" + std::to_string(i)] = "0.5";
  ASSERT_TRUE(f.recorder.waitFor(has(all_halved)));
  // Several emit periods of quiet: nothing more comes.
  std::this_thread::sleep_for(400ms);

  std::lock_guard lock(f.recorder.mutex);
  const size_t events = f.recorder.events.size() - before;
  EXPECT_GE(events, 1u);
  EXPECT_LE(events, 2u);
  for (size_t i = before; i < f.recorder.events.size(); ++i) {
    const auto& values = f.recorder.events[i];
    // Whole maps: tally from the snapshot beside all 100 levels.
    EXPECT_EQ(values.at("Input:1"), "1");
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(values.count("InputVolume:" + std::to_string(n)), 1u);
  }
}

TEST(ActsFeed, RetriesWhileVmixRefusesAndSendsNothing) {
  ActsFeedOptions options;
  options.reconnect_delay = 50ms;
  SimFeed f(options);
  ASSERT_TRUE(f.sim.started());
  f.sim.fault({{"tcp", {{"refuse", true}}}});
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(f.recorder.count(), 0u);
  EXPECT_TRUE(f.feed->running());

  f.sim.clearFaults();
  EXPECT_TRUE(f.recorder.waitFor(has({{"Input:2", "1"}})));
}

TEST(ActsFeed, StopEndsTheRetriesWithoutWaitingForTheDelay) {
  ActsFeedOptions options;
  options.reconnect_delay = std::chrono::hours(1);
  SimFeed f(options);
  ASSERT_TRUE(f.sim.started());
  f.sim.fault({{"tcp", {{"refuse", true}}}});
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  std::this_thread::sleep_for(100ms);  // the first attempt failed; the loop waits now

  auto stopped = std::async(std::launch::async, [&] { f.feed->stop(); });
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(f.feed->running());
  EXPECT_EQ(f.recorder.count(), 0u);
}

TEST(ActsFeed, StopEndsAReadThatWaitsForData) {
  SimFeed f;
  ASSERT_TRUE(f.sim.started());
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitFor(has({{"Input:2", "1"}})));
  auto stopped = std::async(std::launch::async, [&] { f.feed->stop(); });
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);

  // Nothing reaches the map or the UI once the feed is stopped.
  const size_t events = f.recorder.count();
  ASSERT_TRUE(f.sim.call("Function=Cut"));
  f.feed->refresh();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(f.feed->values().at("Input:2"), "1");
  EXPECT_EQ(f.recorder.count(), events);
}

// How fast the link follows vMix is the point; the options that are not under test are set so
// they cannot be what ends a connection.
struct LinkCase {
  const char* name;
  nlohmann::json fault;
  std::string reason;
};

class ActsFeedLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ActsFeedLink, LostAsSoonAsVmixGoesAndLinkedWhenItIsBack) {
  ActsFeedOptions options;
  options.reconnect_delay = 50ms;
  options.probe_period = 100ms;
  const bool silent = GetParam().reason == "silent";
  // A closed connection must be seen without waiting for silence.
  options.silence_timeout = silent ? 600ms : 1h;
  SimFeed f(options);
  ASSERT_TRUE(f.sim.started());
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitForLink(1, true));
  EXPECT_TRUE(f.feed->linked());
  EXPECT_EQ(f.recorder.link_host, "127.0.0.1");

  // An idle vMix pushes nothing; its answers to the probes keep the link.
  std::this_thread::sleep_for(silent ? 1500ms : 300ms);
  EXPECT_EQ(f.recorder.linkChanges(), std::vector<bool>{true});

  f.sim.fault(GetParam().fault);
  ASSERT_TRUE(f.recorder.waitForLink(2, false));
  EXPECT_FALSE(f.feed->linked());
  // The read loop writes the log line just after it reports the link lost.
  const auto lost = "VMIX_ACTS ACTS connection lost (" + GetParam().reason +
                    "): 127.0.0.1:" + std::to_string(f.sim.tcpPort());
  EXPECT_TRUE(eventually([&] {
    const auto lines = f.recorder.logLines();
    return std::ranges::find(lines, lost) != lines.end();
  }));

  f.sim.clearFaults();
  EXPECT_TRUE(f.recorder.waitForLink(3, true));
}

const LinkCase kLinkCases[] = {
    {"ConnectionDropped", {{"tcp", {{"dropAll", true}}}}, "closed"},
    // Open but mute, as a vMix that lost power or its cable.
    {"VmixFallsSilent", {{"tcp", {{"silent", true}}}}, "silent"},
};

INSTANTIATE_TEST_SUITE_P(All, ActsFeedLink, ::testing::ValuesIn(kLinkCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ActsFeed, StopIsNotReportedAsLost) {
  SimFeed f;
  ASSERT_TRUE(f.sim.started());
  ASSERT_TRUE(f.feed->start("127.0.0.1"));
  ASSERT_TRUE(f.recorder.waitForLink(1, true));
  f.feed->stop();
  EXPECT_FALSE(f.feed->linked());
  EXPECT_EQ(f.recorder.linkChanges(), std::vector<bool>{true});
}

// The program input as the playback log follows it: named from the snapshot, the old input
// counting while both read "1", and a new snapshot for an input the last one did not name.
TEST(ActsFeed, FollowsTheProgramInputByName) {
  ScriptedVmix vmix(frame(R"(<vmix><inputs><input number="1" title="Cam A"/>)"
                          R"(<input number="2" title="Cam B"/></inputs><active>1</active></vmix>)"),
                    "VERSION OK 27.0.0.81\r\n");
  Recorder recorder;
  ActsFeed feed(recorder.emit(), recorder.logger(), onPort(vmix.port()), recorder.linker());
  EXPECT_EQ(feed.programName("127.0.0.1"), std::nullopt);
  ASSERT_TRUE(feed.start("127.0.0.1"));
  ASSERT_TRUE(recorder.waitForLink(1, true));
  ASSERT_TRUE(eventually([&] { return feed.programName("127.0.0.1") == "Cam A"; }));
  EXPECT_EQ(feed.programName("127.0.0.2"), std::nullopt);

  vmix.push("ACTS OK Input 2 1\r\n");
  ASSERT_TRUE(recorder.waitFor(has({{"Input:2", "1"}})));
  EXPECT_EQ(feed.programName("127.0.0.1"), "Cam A");
  vmix.push("ACTS OK Input 1 0\r\n");
  ASSERT_TRUE(recorder.waitFor(has({{"Input:1", "0"}})));
  EXPECT_EQ(feed.programName("127.0.0.1"), "Cam B");

  vmix.push("ACTS OK Input 2 0\r\nACTS OK Input 3 1\r\n");
  ASSERT_TRUE(eventually([&] { return vmix.snapshots() == 2; }));
  feed.stop();
  EXPECT_EQ(feed.programName("127.0.0.1"), std::nullopt);
}

}  // namespace
}  // namespace cuvelo::vmix
