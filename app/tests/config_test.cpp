/*
 * Checks how the settings travel between memory, config.yaml and the page. Tests of the file build
 * a Store, which points a ConfigStore at a temporary documents folder, put a file there by save or
 * writeText, and compare what load or loadSafe gives with an expected Config. Tests of single
 * values skip the disk and call decodeConfigYaml and encodeConfigYaml directly, and the
 * ConfigOperations tests go through the bridge of a whole application. kDefaultFile fixes a fresh
 * file byte for byte, so a new setting must be added there and to the key count in the JSON test.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "app/tests/app_harness.h"
#include "bridge/bridge.h"
#include "tests/support/fakes.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened reads as an
// empty string, the same as an empty file.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders first; some tests use this to turn config.yaml itself into a
// folder. The temporary stream closes the file at the end of the statement, so the next read sees
// the whole text.
void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Follows symbolic links and keeps the special bits as well as the nine access bits, so a
// comparison with 0600 also demands that no setuid, setgid or sticky bit is set.
unsigned modeOf(const fs::path& p) {
  return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask);
}

// The order of the members matters: folders is built from dir, and store from folders and out.
// They are destroyed in reverse, so the store goes before the stream it prints to and before the
// temporary folder is removed.
struct Store {
  TempDir dir;
  TempFolders folders{dir.path()};
  std::ostringstream out;
  ConfigStore store{folders, out};
  fs::path file() const { return store.path(); }
};

// The whole default file: every key, in order, with the texts that would read as another kind
// quoted.
constexpr const char* kDefaultFile = R"(language: DE
media_path: media
theme: light
live_grafik_column_name: ""
vmix_main:
  ip: 127.0.0.1
  port: 8088
  enabled: true
  use_mock_file: false
  mock_file_path: ""
vmix_ads:
  ip: 127.0.0.1
  port: 8088
  enabled: false
  use_mock_file: false
  mock_file_path: ""
letviz:
  ip: 127.0.0.1
  port: 12400
  enabled: false
edit_password: ""
auto_backup: true
snapshot_proxy_enabled: false
hide_thumbnail_hint: false
snapshot_proxy_host: 127.0.0.1
snapshot_proxy_port: 8098
show_thumbnails: false
thumbnail_mode: hover
thumbnail_cache_duration: 300000
auto_calculate_duration: true
default_image_duration: 5
default_drag_transition: Cut
auto_restart_before_playback: false
audio_fade_enabled: false
audio_fade_volume: 100
audio_fade_duration: 1000
audio_bus_enabled: false
audio_bus_default: M
last_used_directory: ""
recent_files: []
enable_command_logging: true
enable_playback_logging: true
keyboard_shortcuts_enabled: true
overlay_auto_switch: false
web_controller_port: 8570
web_controller_pin: ""
web_controller_enabled: false
)";

TEST(ConfigFile, DefaultFileHasEveryKeyInOrderAndIsPrivate) {
  Store s;
  EXPECT_EQ(s.file(), s.folders.documents() / "Cuvelo" / "config" / "config.yaml");
  s.store.writeDefaultIfMissing();
  EXPECT_EQ(readText(s.file()), kDefaultFile);
  // Mode 0600 lets only the owner read and write. The file holds edit_password and
  // web_controller_pin as plain text.
  EXPECT_EQ(modeOf(s.file()), 0600u);
  EXPECT_EQ(s.store.load(), defaultConfig());

  // An existing file, even a broken one, is left alone.
  writeText(s.file(), "language: [");
  s.store.writeDefaultIfMissing();
  EXPECT_EQ(readText(s.file()), "language: [");
}

TEST(ConfigFile, EveryAddressOfAFirstStartIsThisMachine) {
  // fallbackConfig is checked too because loadSafe returns it for a broken file, and a typo in the
  // settings must not point the program at some other machine.
  for (const Config& c : {defaultConfig(), fallbackConfig()}) {
    EXPECT_EQ(c.vmix_main.ip, "127.0.0.1");
    EXPECT_EQ(c.vmix_ads.ip, "127.0.0.1");
    EXPECT_EQ(c.letviz.ip, "127.0.0.1");
    EXPECT_EQ(std::tuple(c.vmix_main.port, c.vmix_ads.port, c.letviz.port),
              std::tuple(8088, 8088, 12400));
  }
  EXPECT_EQ(defaultConfig().snapshot_proxy_host, "127.0.0.1");
}

TEST(ConfigFile, TheAddressesAFileNamesAreKept) {
  Store s;
  std::string text = kDefaultFile;
  const std::pair<std::string, std::string> addresses[] = {
      {"vmix_main:\n  ip: 127.0.0.1", "vmix_main:\n  ip: 192.168.1.100"},
      {"vmix_ads:\n  ip: 127.0.0.1", "vmix_ads:\n  ip: vmix-ads.local"},
      {"letviz:\n  ip: 127.0.0.1", "letviz:\n  ip: 10.0.0.200"},
      {"snapshot_proxy_host: 127.0.0.1", "snapshot_proxy_host: 172.16.0.9"},
  };
  for (const auto& [from, to] : addresses) {
    const auto at = text.find(from);
    // Stops the test when a pattern no longer matches the default text; replace would throw on the
    // position npos.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  writeText(s.file(), text);
  s.store.writeDefaultIfMissing();
  EXPECT_EQ(readText(s.file()), text);
  const auto loaded = s.store.load();
  ASSERT_TRUE(loaded) << loaded.error().message();
  // loadSafe can put in values of its own, so it is held to the same addresses as load.
  for (const Config& c : {*loaded, s.store.loadSafe()}) {
    EXPECT_EQ(c.vmix_main.ip, "192.168.1.100");
    EXPECT_EQ(c.vmix_ads.ip, "vmix-ads.local");
    EXPECT_EQ(c.letviz.ip, "10.0.0.200");
    EXPECT_EQ(c.snapshot_proxy_host, "172.16.0.9");
  }
}

// Every folder is empty here, as on a machine where none can be found. The path then becomes
// relative to the working directory and loses its "Cuvelo" part. Only the path is asked for and
// nothing is saved, so the test leaves no file in the working directory.
TEST(ConfigFile, RelativePathWithoutDocumentsFolder) {
  struct NoDocuments final : platform::Folders {
    fs::path home() const override { return {}; }
    fs::path documents() const override { return {}; }
    fs::path localAppData() const override { return {}; }
    fs::path cache() const override { return {}; }
    fs::path temp() const override { return {}; }
  } folders;
  std::ostringstream out;
  EXPECT_EQ(ConfigStore(folders, out).path(), fs::path("config/config.yaml"));
}

TEST(ConfigFile, TextsThatLookLikeOtherKindsRoundTrip) {
  Store s;
  Config c = defaultConfig();
  // Written without quotes, these texts would change their meaning: "0123" looks like a number,
  // "#geheim" starts a comment, "yes" is a boolean in YAML 1.1, "~" is null, "1e3" is a float, and
  // the blanks around the mock path would be trimmed.
  c.web_controller_pin = "0123";
  c.edit_password = "#geheim: - x";
  c.language = "yes";
  c.media_path = "~";
  c.live_grafik_column_name = "Live/Grafik Ä\nzweite Zeile";
  c.snapshot_proxy_host = "1e3";
  c.vmix_ads.mock_file_path = " C:\\mock\\state.xml ";
  c.recent_files = {"/a/show.cuvelo", "true", ""};
  ASSERT_TRUE(s.store.save(c));
  // The text of the file is checked as well, because a YAML 1.1 reader takes a bare 0123 as octal,
  // which is 83, and the PIN would lose its leading zero.
  EXPECT_NE(readText(s.file()).find("web_controller_pin: \"0123\"\n"), std::string::npos);
  EXPECT_EQ(s.store.load(), c);
}

// What the file holds must read to a text that writes and reads back to itself: invalid UTF-8
// (a Latin-1 hand edit) reads as U+FFFD, yaml-cpp's raw bytes for \N and \_ as U+0085 and
// U+00A0; texts with control characters, line separators, quotes and blanks round-trip.
struct ScalarCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string in_file;  // the scalar as the file holds it after "edit_password: "
  std::string value;    // what it reads as
};

// In latin1_plain the byte E9 starts a UTF-8 sequence that never continues, so it becomes EF BF
// BD, which is U+FFFD. In truncated_sequence the two bytes E2 82 belong to one unfinished
// character and give one replacement, not two. Some literals are split because a hex escape
// swallows every hex digit after it: "\x01b" would be the single byte 1B. The controls case passes
// a length of 4 because its first byte is zero and would otherwise end the string.
const ScalarCase kScalarCases[] = {
    {"latin1_plain", "Caf\xe9", "Caf\xef\xbf\xbd"},
    {"invalid_next_to_control", "\"a\xff\\x01b\"",
     "a\xef\xbf\xbd\x01"
     "b"},
    {"truncated_sequence", "\"x\xe2\x82\"", "x\xef\xbf\xbd"},
    {"nel_escape", "\"b\\Nc\"",
     "b\xc2\x85"
     "c"},
    {"nbsp_escape", "\"\\_x\"", "\xc2\xa0x"},
    {"line_paragraph", "\"\\L\\P\"", "\xe2\x80\xa8\xe2\x80\xa9"},
    {"hex_and_unicode", "\"\\x85\\u00e9\\U0001F3AC\"", "\xc2\x85\xc3\xa9\xf0\x9f\x8e\xac"},
    {"bom_inside", "\"a\\uFEFFb\"",
     "a\xef\xbb\xbf"
     "b"},
    {"controls", "\"\\0\\t\\e\\x7f\"", std::string("\0\t\x1b\x7f", 4)},
    // A carriage return at the end of a plain scalar would meet the writer's line break and
    // read back as a CRLF line end.
    {"carriage_return_alone", "\"\\r\"", "\r"},
    {"carriage_return_last", "\"x\\r\"", "x\r"},
    {"tab_last", "\"x\\t\"", "x\t"},
    // yaml-cpp cannot write noncharacters where control characters force double quotes.
    {"noncharacters_beside_control", "\"\\x01\\uFFFF\\uFDD0\\U0010FFFE\xef\xbf\xbe\"",
     "\x01\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"quotes_and_blanks", "\" 'a' \\\"b\\\" \"", " 'a' \"b\" "},
    {"colon_and_hash", "\"k: v #c\"", "k: v #c"},
    {"empty", "\"\"", ""},
};

class ConfigScalar : public ::testing::TestWithParam<ScalarCase> {};

// Goes twice around: decode, encode, decode, encode. The last comparison shows that the written
// text is stable, so saving settings that nobody changed does not alter the file again.
TEST_P(ConfigScalar, ReadsToAValueThatSavesAndReadsBackTheSame) {
  const ScalarCase& c = GetParam();
  // The scalar is pasted in as it stands, so a case that needs quotes brings its own.
  auto first = decodeConfigYaml("edit_password: " + c.in_file + "\n");
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->edit_password, c.value);
  const auto written = encodeConfigYaml(*first);
  ASSERT_TRUE(written);
  auto second = decodeConfigYaml(*written);
  ASSERT_TRUE(second) << second.error().message() << "\n" << *written;
  EXPECT_EQ(second->edit_password, c.value) << *written;
  EXPECT_EQ(encodeConfigYaml(*second).value_or(""), *written);
}

INSTANTIATE_TEST_SUITE_P(All, ConfigScalar, ::testing::ValuesIn(kScalarCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The settings reach the page as JSON: one bad byte anywhere must not fail LoadConfig.
TEST(ConfigOperations, LoadConfigAnswersWithABadByteInTheFile) {
  testing::AppHarness h;
  ASSERT_TRUE(h.config().save(defaultConfig()));
  std::string text = readText(h.config().path());
  // 12 is the length of "theme: light". The new text puts a lone E9 byte in the middle of the
  // word, which is not valid UTF-8.
  text.replace(text.find("theme: light"), 12, "theme: l\xe9ght");
  writeText(h.config().path(), text);
  const auto reply = h.call("LoadConfig");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.result["theme"], "l\xef\xbf\xbdght");
  // Turning the reply into text is the step that throws on invalid UTF-8, so comparing the value
  // alone would not be enough.
  EXPECT_NO_THROW((void)reply.toJson().dump());
}

struct AbsentCase {
  const char* name;
  const char* yaml;
  // The values expected after decoding, in this order; these are the flags that read true when
  // their key is missing.
  bool shortcuts, command_logging, playback_logging;
};
// GoogleTest finds this overload through the namespace of the type and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const AbsentCase& c, std::ostream* os) {
  *os << c.name;
}
// The last case covers both spellings of a YAML null, "~" and nothing after the colon. Neither
// counts as false.
const AbsentCase kAbsentCases[] = {
    {"empty_file", "", true, true, true},
    {"other_keys_only", "language: EN\n", true, true, true},
    {"false_stays_false", "enable_command_logging: false\n", true, false, true},
    {"all_false",
     "keyboard_shortcuts_enabled: false\nenable_command_logging: false\n"
     "enable_playback_logging: false\n",
     false, false, false},
    {"null_counts_as_absent", "enable_playback_logging: ~\nkeyboard_shortcuts_enabled:\n", true,
     true, true},
};

class AbsentKeys : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentKeys, ThreeFlagsReadTrueEverythingElseZero) {
  const auto& c = GetParam();
  auto config = decodeConfigYaml(c.yaml);
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->keyboard_shortcuts_enabled, c.shortcuts);
  EXPECT_EQ(config->enable_command_logging, c.command_logging);
  EXPECT_EQ(config->enable_playback_logging, c.playback_logging);
  // Every other absent key is zero, not the default of a fresh installation.
  Config zero;
  // Copied from the result, which takes the language out of the comparison; the case
  // other_keys_only sets it to EN.
  zero.language = config->language;
  zero.keyboard_shortcuts_enabled = c.shortcuts;
  zero.enable_command_logging = c.command_logging;
  zero.enable_playback_logging = c.playback_logging;
  EXPECT_EQ(*config, zero);
}

INSTANTIATE_TEST_SUITE_P(All, AbsentKeys, ::testing::ValuesIn(kAbsentCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ConfigFile, PartialInstanceKeepsZeroForItsMissingKeys) {
  auto config = decodeConfigYaml("vmix_main:\n  ip: 10.0.0.5\nsnapshot_proxy_port: 0\n");
  ASSERT_TRUE(config);
  // Only the ip comes from the file. The port is 0 and not 8088, and enabled is false and not
  // true, as a fresh file would have them.
  EXPECT_EQ(config->vmix_main, (VmixConfig{"10.0.0.5", 0, false, false, ""}));
  EXPECT_EQ(config->vmix_ads, VmixConfig{});
  EXPECT_EQ(config->snapshot_proxy_port, 0);  // stays 0; readers take it as 8098
}

struct WrongKindCase {
  const char* name;
  const char* yaml;
  const char* error;
};
void PrintTo(const WrongKindCase& c, std::ostream* os) {
  *os << c.name;
}
const WrongKindCase kWrongKindCases[] = {
    {"text_for_port", "snapshot_proxy_port: abc\n",
     "yaml-cpp: error at line 1, column 22: bad conversion"},
    {"text_for_nested_port", "language: DE\nvmix_main:\n  port: \"abc\"\n",
     "yaml-cpp: error at line 3, column 9: bad conversion"},
    {"word_for_flag", "auto_backup: maybe\n",
     "yaml-cpp: error at line 1, column 14: bad conversion"},
    {"list_for_text", "language: [DE, EN]\n",
     "yaml-cpp: error at line 1, column 11: bad conversion"},
    {"text_for_instance", "vmix_main: 192.168.1.5\n",
     "yaml-cpp: error at line 1, column 12: bad conversion"},
    {"text_for_list", "recent_files: show.cuvelo\n",
     "yaml-cpp: error at line 1, column 15: bad conversion"},
    {"not_a_mapping", "just text\n", "yaml-cpp: error at line 1, column 1: bad conversion"},
    {"broken_yaml", "language: [DE\n",
     "yaml-cpp: error at line 2, column 1: end of sequence flow not found"},
};

class WrongKinds : public ::testing::TestWithParam<WrongKindCase> {};

// Goes through a real file to show that load passes the reader's message on without a prefix of
// its own.
TEST_P(WrongKinds, FailWithTheReadersMessage) {
  Store s;
  writeText(s.file(), GetParam().yaml);
  auto config = s.store.load();
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(All, WrongKinds, ::testing::ValuesIn(kWrongKindCases),
                         [](const auto& i) { return std::string(i.param.name); });

// load only reports that the file is missing; creating it is left to writeDefaultIfMissing and
// loadSafe.
TEST(ConfigLoad, MissingFileGivesTheReadError) {
  Store s;
  auto config = s.store.load();
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(), "open " + s.file().string() + ": No such file or directory");
}

TEST(ConfigLoadSafe, BrokenFileIsKeptAndGivesTheFallback) {
  Store s;
  writeText(s.file(), "vmix_main: [\n");
  // loadSafe fails to read the file, tries to create the default one, leaves the existing file
  // alone as writeDefaultIfMissing does, and fails again. That is why two messages are expected
  // below and why the result is the fallback.
  const Config config = s.store.loadSafe();
  EXPECT_EQ(config, fallbackConfig());
  EXPECT_EQ(config.default_drag_transition, "Cut");
  EXPECT_EQ(config.web_controller_port, 0);  // the fallback is smaller than the defaults
  EXPECT_EQ(readText(s.file()), "vmix_main: [\n");
  const std::string out = s.out.str();
  EXPECT_NE(out.find("⚠️ Config load failed: yaml-cpp: error at line"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" - creating default config\n"), std::string::npos) << out;
  EXPECT_NE(out.find("❌ Config still failed after default creation: yaml-cpp: error at line"),
            std::string::npos)
      << out;

  // Saving settings replaces the broken file; the broken text survives as the backup.
  ASSERT_TRUE(s.store.save(defaultConfig()));
  EXPECT_EQ(s.store.load(), defaultConfig());
  EXPECT_EQ(readText(s.file().string() + ".bak"), "vmix_main: [\n");
}

// The same path as for a broken file, except that the default file can be created here, so the
// second read succeeds and the fallback is not needed.
TEST(ConfigLoadSafe, MissingFileWritesAndReturnsTheDefaults) {
  Store s;
  EXPECT_EQ(s.store.loadSafe(), defaultConfig());
  EXPECT_EQ(readText(s.file()), kDefaultFile);
}

TEST(ConfigLoadSafe, EmptyDragTransitionReadsAsCutOnlyThroughLoadSafe) {
  Store s;
  Config c = defaultConfig();
  c.default_drag_transition = "";
  ASSERT_TRUE(s.store.save(c));
  // load shows what is stored. The replacement belongs to loadSafe alone and does not change the
  // file.
  EXPECT_EQ(s.store.load()->default_drag_transition, "");
  EXPECT_EQ(s.store.loadSafe().default_drag_transition, "Cut");
}

TEST(ConfigSave, SecondSaveKeepsTheFirstAsBackup) {
  Store s;
  Config first = defaultConfig();
  first.language = "EN";
  Config second = first;
  second.theme = "dark";
  ASSERT_TRUE(s.store.save(first));
  EXPECT_FALSE(fs::exists(s.file().string() + ".bak")) << "no backup of a file that was not there";
  const std::string first_text = readText(s.file());
  ASSERT_TRUE(s.store.save(second));
  EXPECT_EQ(readText(s.file().string() + ".bak"), first_text);
  EXPECT_EQ(s.store.load(), second);
  // The backup can hold the same password and PIN as the settings, so it needs the same mode.
  EXPECT_EQ(modeOf(s.file().string() + ".bak"), 0600u);
}

TEST(ConfigSave, EmptyCurrentFileIsNotBackedUp) {
  Store s;
  writeText(s.file(), "language: EN\n");
  ASSERT_TRUE(s.store.save(defaultConfig()));
  // The save above has moved the EN text into the backup. If the next save backed up this empty
  // file too, the last usable settings would be gone.
  writeText(s.file(), "");
  ASSERT_TRUE(s.store.save(defaultConfig()));
  EXPECT_EQ(readText(s.file().string() + ".bak"), "language: EN\n");
}

TEST(ConfigSave, FailedRenameKeepsTheTargetAndLeavesNoTemporaryFile) {
  Store s;
  // A folder with content where config.yaml belongs: the rename cannot replace it.
  writeText(s.file() / "keep.txt", "x");
  auto saved = s.store.save(defaultConfig());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(),
            "failed to write config file: rename " + s.file().string() + ": Is a directory");
  // The error is a chain: the outer message is a prefix followed by the message of its cause, so
  // both levels are compared.
  ASSERT_NE(saved.error().cause(), nullptr);
  EXPECT_EQ(saved.error().cause()->message(), "rename " + s.file().string() + ": Is a directory");
  EXPECT_EQ(readText(s.file() / "keep.txt"), "x");
  // The folder that stands in for config.yaml must be the only entry; a leftover temporary file
  // would have another name and fail here.
  for (const auto& e : fs::directory_iterator(s.file().parent_path())) {
    EXPECT_EQ(e.path().filename(), "config.yaml") << "temporary left";
  }
}

TEST(ConfigSave, WritesThroughALinkedSettingsFileWithMode0600) {
  Store s;
  const fs::path real = s.folders.documents() / "elsewhere" / "config.yaml";
  writeText(real, "language: EN\n");
  // The target starts out readable by everyone, so the mode checked below can only come from the
  // save.
  fs::permissions(real, fs::perms(0644));
  fs::create_directories(s.file().parent_path());
  fs::create_symlink(real, s.file());
  ASSERT_TRUE(s.store.save(defaultConfig()));
  // A rename onto the link itself would put a regular file in its place and leave the real file
  // with the old settings. The save has to replace what the link points to.
  EXPECT_TRUE(fs::is_symlink(s.file()));
  EXPECT_EQ(s.store.load(), defaultConfig());
  EXPECT_EQ(modeOf(real), 0600u) << "the PIN must not stay readable by others";
  // The backup stands next to the link, not next to the real file.
  EXPECT_EQ(readText(s.file().string() + ".bak"), "language: EN\n");
}

TEST(ConfigSave, FolderThatCannotBeCreated) {
  Store s;
  // A regular file takes the name of the parent folder, so creating the config folder fails
  // whatever rights the test runs with.
  writeText(s.folders.documents() / "Cuvelo", "a file, not a folder");
  auto saved = s.store.save(defaultConfig());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message().starts_with("failed to create config directory: mkdir " +
                                                  s.file().parent_path().string() + ": "))
      << saved.error().message();
  ASSERT_NE(saved.error().cause(), nullptr);

  // Returns nothing to its caller, so the failure is visible only as a printed warning.
  s.store.writeDefaultIfMissing();
  EXPECT_NE(s.out.str().find("Warning: Could not save default config: failed to create config "
                             "directory: "),
            std::string::npos)
      << s.out.str();
}

TEST(ConfigSave, ConcurrentSavesEachLeaveACompleteFile) {
  Store s;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Four threads save 15 times each, 60 saves on one path. Failures are counted in an atomic and
  // checked after the join; t is captured by value because the loop goes on changing it.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        Config c = defaultConfig();
        c.language = "L" + std::to_string(t);
        // Each thread fills the list with its own letter, 50 texts of 100 characters, so a file
        // mixed from two saves would not match its language.
        c.recent_files.assign(50, std::string(100, static_cast<char>('a' + t)));
        if (!s.store.save(c)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  auto loaded = s.store.load();
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->recent_files.size(), 50u);
  // Ties the list to the language of the same save: "L2" gives '2' - '0' + 'a', which is 'c', the
  // letter of thread 2.
  EXPECT_EQ(loaded->recent_files[0][0], loaded->language[1] - '0' + 'a');
}

TEST(ConfigSave, AfterSaveListenersRunInTheBackgroundWithTheSavedRecord) {
  Store s;
  std::promise<Config> seen;
  auto future = seen.get_future();
  const auto caller = std::this_thread::get_id();
  std::thread::id hook_thread;
  // A second subsystem's listener must not replace the first one's.
  std::promise<Config> second;
  auto second_future = second.get_future();
  s.store.addAfterSave([&](const Config& c) {
    // A plain variable is enough: it is set before set_value and read only after the future is
    // ready, which puts the two in order.
    hook_thread = std::this_thread::get_id();
    seen.set_value(c);
  });
  s.store.addAfterSave([&](const Config& c) { second.set_value(c); });

  writeText(s.file() / "x", "");  // first a failing save: no hook
  EXPECT_FALSE(s.store.save(defaultConfig()));
  // Removes the folder that made the save fail; otherwise the next save could not succeed either.
  fs::remove_all(s.file());

  Config c = defaultConfig();
  c.snapshot_proxy_enabled = true;
  ASSERT_TRUE(s.store.save(c));
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(future.get(), c);  // a second call of set_value would have thrown in the hook
  EXPECT_NE(hook_thread, caller);
  ASSERT_EQ(second_future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(second_future.get(), c);

  // Only the listeners end with the background tasks; saving itself must go on working, as the
  // last line shows.
  s.store.stopBackgroundTasks();
  s.store.addAfterSave([](const Config&) { FAIL() << "ran after stop"; });
  EXPECT_TRUE(s.store.save(c));
}

TEST(ConfigOperations, JsonCarriesTheFileKeys) {
  testing::AppHarness h;
  bridge::Bridge& bridge = h.bridge;
  ConfigStore& store = h.config();

  const auto missing = bridge.callNow("LoadConfig", bridge::json::array());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "open " + store.path().string() + ": No such file or directory");

  store.writeDefaultIfMissing();
  const auto loaded = bridge.callNow("LoadConfig", bridge::json::array());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  // Counts the top-level keys of the default file; vmix_main, vmix_ads and letviz count as one
  // each, whatever they contain.
  EXPECT_EQ(loaded.result.size(), 34u);
  EXPECT_EQ(loaded.result["vmix_main"], (bridge::json{{"ip", "127.0.0.1"},
                                                      {"port", 8088},
                                                      {"enabled", true},
                                                      {"use_mock_file", false},
                                                      {"mock_file_path", ""}}));
  EXPECT_EQ(loaded.result["letviz"],
            (bridge::json{{"ip", "127.0.0.1"}, {"port", 12400}, {"enabled", false}}));
  EXPECT_EQ(loaded.result["snapshot_proxy_enabled"], false);
  EXPECT_EQ(loaded.result["recent_files"], bridge::json::array());

  // The UI's copy goes back as it came, with its changes; unknown keys are dropped.
  bridge::json changed = loaded.result;
  changed["theme"] = "dark";
  changed["vmix_main"]["port"] = 8099;
  changed["not_a_setting"] = 1;
  ASSERT_TRUE(bridge.callNow("SaveConfig", bridge::json::array({changed})).ok);
  // Starts from the defaults and changes two fields, so any other value altered on the way to the
  // page and back fails the comparison.
  Config want = defaultConfig();
  want.theme = "dark";
  want.vmix_main.port = 8099;
  EXPECT_EQ(store.load(), want);

  // Here the port is text that happens to look like a number. It is refused, not converted, and
  // the message gives the argument, counted from 1, and the path of the field inside it.
  const auto wrong =
      bridge.callNow("SaveConfig", bridge::json::array({{{"vmix_main", {{"port", "8088"}}}}}));
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error,
            "invalid arguments to 'SaveConfig': argument 1 at vmix_main.port: expected an integer, "
            "got string");
  EXPECT_EQ(store.load(), want) << "a refused call must not write";
}

}  // namespace
}  // namespace cuvelo::app
