// The vMix state operations as the UI calls them: settings, instance choice, mock mode and the
// session log. Most tests point the live instance at a port nobody listens on; one goes the whole
// way with vmix-sim (the answers themselves are tested in vmix/tests/vmix_state_live_test.cpp).

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "app/app.h"
#include "app/documents.h"
#include "app/tests/app_harness.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using bridge::json;
using cuvelo::testing::RecordingShell;
using cuvelo::testing::ScriptedDialogs;
using cuvelo::testing::TempDir;
using cuvelo::testing::TempFolders;

constexpr int kRefusedPort = 1;  // nothing listens on a privileged port here

const char* kEnhancedMock = R"({
  "version": "1.0", "vmixType": "main", "timestamp": "2025-05-01T18:30:00+02:00",
  "source": "192.168.1.100:8088", "preview": 2, "program": 1,
  "inputs": [
    {"key": "a1", "number": 1, "type": "Capture", "title": "Camera1", "state": "Running",
     "duration": 0, "position": 0, "volume": 100, "muted": false},
    {"key": "b2", "number": 2, "type": "VideoList", "title": "Clips - a.mp4", "state": "Paused",
     "duration": 42000, "position": 0, "volume": 80, "muted": true,
     "thumbnail": "data:image/jpeg;base64,/9j/AA==",
     "items": [{"index": 1, "source": "C:\\a.mp4", "name": "a.mp4", "selected": true,
                "duration": 42000}]}]})";

const char* kSavedDocument =
    "<vmix><inputs><input key=\"k\" number=\"4\" type=\"Video\" title=\"Opener.mp4\" "
    "volume=\"59.96953\" muted=\"True\"/></inputs><active>4</active></vmix>";

struct Harness : testing::AppHarness {
  Harness() {
    app.onStartup();
    // Both instances on this machine, at a port where nothing answers.
    configure([](Config& c) {
      c.vmix_main = {"127.0.0.1", kRefusedPort, true, false, ""};
      c.vmix_ads = {"127.0.0.1", kRefusedPort, false, false, ""};
    });
  }
  // Session log lines of the categories these operations write.
  std::vector<std::string> logged() { return sessionLines({"VMIX_TEST", "MOCK_"}); }
  std::string file(const std::string& name, const std::string& content) {
    const fs::path p = dir.path() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
};

TEST(GetVmixInputs, ReadsTheInstancesMockFileInEitherForm) {
  Harness h;
  const std::string enhanced = h.file("mock/STATE.JSON", kEnhancedMock);
  h.configure([&](Config& c) { c.vmix_main = {"127.0.0.1", kRefusedPort, true, true, enhanced}; });
  const json inputs = h.ok("GetVmixInputs", {"main"});
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[1]["thumbnail"], "data:image/jpeg;base64,/9j/AA==") << "as stored";
  EXPECT_EQ(inputs[1]["items"][0]["duration"], 42000);
  EXPECT_FALSE(inputs[0].contains("items"));

  // "x" is the second instance, enabled here with a saved state document.
  const std::string document = h.file("mock/state.xml", kSavedDocument);
  h.configure([&](Config& c) { c.vmix_ads = {"", 0, true, true, document}; });
  const json raw = h.ok("GetVmixInputs", {"x"});
  EXPECT_EQ(raw, json::parse(R"([{"key": "k", "number": 4, "type": "Video", "title": "Opener.mp4",
      "state": "", "duration": 0, "position": 0, "volume": 60, "muted": true}])"));

  EXPECT_EQ(h.logged(),
            (std::vector<std::string>{"MOCK_LOAD Loaded 2 inputs from enhanced mock file (JSON)",
                                      "MOCK_LOAD Loaded x inputs from mock file (XML)"}));
}

// A title from a Latin-1 system (in vMix, or a mock file edited by hand) is not UTF-8; the list
// still arrives, with U+FFFD for the bad byte, instead of failing as a whole.
TEST(GetVmixInputs, TextThatIsNotUtf8ArrivesWithReplacement) {
  Harness h;
  const std::string xml = h.file(
      "mock/latin1.xml",
      "<vmix><inputs><input key=\"k\xe9\" number=\"1\" type=\"VideoList\" title=\"Caf\xe9 1\" "
      "state=\"Paused\"><list><item selected=\"true\">C:\\Clips\\Caf\xe9.mp4</item></list>"
      "</input></inputs></vmix>");
  const std::string enhanced =
      h.file("mock/latin1.json", R"({"inputs": [{"key": "k", "number": 1, "title": "Caf)"
                                 "\xe9"
                                 R"( 1"}]})");
  const std::string r = "\xef\xbf\xbd";

  h.configure([&](Config& c) { c.vmix_main = {"127.0.0.1", kRefusedPort, true, true, xml}; });
  const json inputs = h.ok("GetVmixInputs", {"main"});
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0]["key"], "k" + r);
  EXPECT_EQ(inputs[0]["title"], "Caf" + r + " 1");
  EXPECT_EQ(inputs[0]["items"][0]["source"], "C:\\Clips\\Caf" + r + ".mp4");
  EXPECT_EQ(inputs[0]["items"][0]["name"], "Caf" + r + ".mp4");

  h.configure([&](Config& c) { c.vmix_main.mock_file_path = enhanced; });
  const json from_json = h.ok("GetVmixInputs", {"main"});
  ASSERT_EQ(from_json.size(), 1u);
  EXPECT_EQ(from_json[0]["title"], "Caf" + r + " 1");
}

TEST(GetVmixInputs, ExplainsWhyThereAreNoInputs) {
  Harness h;
  EXPECT_EQ(h.error("GetVmixInputs", {"ads"}), "vMix ads ist deaktiviert");
  EXPECT_EQ(h.error("GetVmixInputs", {"Main"}), "vMix Main ist deaktiviert") << "ads, by name";
  EXPECT_TRUE(h.error("GetVmixInputs", {"main"}).starts_with("vMix nicht erreichbar: "));

  // The switch without a path reads live.
  h.configure([](Config& c) { c.vmix_main.use_mock_file = true; });
  EXPECT_TRUE(h.error("GetVmixInputs", {"main"}).starts_with("vMix nicht erreichbar: "));

  const std::string missing_json = (h.dir.path() / "gone.json").string();
  h.configure([&](Config& c) { c.vmix_main.mock_file_path = missing_json; });
  EXPECT_EQ(h.error("GetVmixInputs", {"main"}),
            "Enhanced Mock-Datei konnte nicht geladen werden: open " + missing_json +
                ": No such file or directory");
  const std::string missing_xml = (h.dir.path() / "gone.xml").string();
  h.configure([&](Config& c) { c.vmix_main.mock_file_path = missing_xml; });
  EXPECT_EQ(h.error("GetVmixInputs", {"main"}), "Mock-Datei konnte nicht geladen werden: open " +
                                                    missing_xml + ": No such file or directory");
  const std::string broken = h.file("broken.xml", "<vmix><inputs>");
  h.configure([&](Config& c) { c.vmix_main.mock_file_path = broken; });
  EXPECT_TRUE(h.error("GetVmixInputs", {"main"}).starts_with("XML Parse Error: "));
}

TEST(TestVmixConnection, GoesToTheNetworkEvenInMockModeAndLogsEachStep) {
  Harness h;
  const std::string mock = h.file("mock/state.json", kEnhancedMock);
  h.configure([&](Config& c) { c.vmix_main = {"127.0.0.1", kRefusedPort, true, true, mock}; });
  const std::string failure = h.error("TestVmixConnection", {"main"});
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(h.error("TestVmixConnection", {"ads"}), "vMix ads is disabled");
  EXPECT_EQ(h.logged(), (std::vector<std::string>{"VMIX_TEST Testing connection to vMix main",
                                                  "VMIX_TEST Testing URL: http://127.0.0.1:1/api",
                                                  "VMIX_TEST Connection failed - main: " + failure,
                                                  "VMIX_TEST Testing connection to vMix ads",
                                                  "VMIX_TEST vMix ads is disabled"}));
}

TEST(GetVmixStatus, CountsMockAsConnectedAndNeverFails) {
  Harness h;
  EXPECT_EQ(h.ok("GetVmixStatus"), json::parse(R"({"main": false, "ads": false})"));
  const std::string mock = h.file("mock/state.json", kEnhancedMock);
  h.configure([&](Config& c) {
    c.vmix_main.use_mock_file = true;
    c.vmix_main.mock_file_path = mock;
    c.vmix_ads = {"127.0.0.1", kRefusedPort, false, true, mock};  // disabled wins over mock
  });
  EXPECT_EQ(h.ok("GetVmixStatus"), json::parse(R"({"main": true, "ads": false})"));
}

TEST(GetPreviewImage, IsTheSnapshotAddressWhateverTheSwitches) {
  Harness h;
  h.configure([](Config& c) { c.vmix_ads = {" ", 8088, false, false, ""}; });
  EXPECT_EQ(h.ok("GetPreviewImage", {"ads", 3}), "http://localhost:8088/snapshot/3");
  EXPECT_EQ(h.ok("GetPreviewImage", {"main", 12}), "http://127.0.0.1:1/snapshot/12");
}

TEST(MockMode, SetAndReadBackPerInstance) {
  Harness h;
  ASSERT_TRUE(h.call("SetMockMode", {"x", true, "/shows/mock/vmix_ads_mock.json"}).ok);
  EXPECT_EQ(h.ok("GetVmixMode", {"ads"}),
            json::parse(R"({"mode": "mock", "mock_file": "/shows/mock/vmix_ads_mock.json",
                            "enabled": false, "ip": "127.0.0.1", "port": 1})"));
  EXPECT_EQ(h.ok("GetVmixMode", {"main"})["mode"], "live") << "the other instance is untouched";

  // "mock" from the switch alone; reading then stays live and GetMockInputs refuses.
  ASSERT_TRUE(h.call("SetMockMode", {"main", true, ""}).ok);
  EXPECT_EQ(h.ok("GetVmixMode", {"main"})["mode"], "mock");
  EXPECT_TRUE(h.error("GetVmixInputs", {"main"}).starts_with("vMix nicht erreichbar: "));
  EXPECT_EQ(h.error("GetMockInputs", {"main"}), "mock mode not enabled");

  ASSERT_TRUE(h.call("SetMockMode", {"main", false, ""}).ok);
  EXPECT_EQ(h.ok("GetVmixMode", {"main"})["mode"], "live");
  EXPECT_EQ(h.logged(),
            (std::vector<std::string>{"MOCK_MODE Mock mode ENABLED for x: vmix_ads_mock.json",
                                      "MOCK_MODE Mock mode ENABLED for main: ",
                                      "MOCK_MODE Mock mode DISABLED for main"}));
  // Stored in config.yaml: it survives a restart.
  EXPECT_EQ(h.app.config().load()->vmix_ads.mock_file_path, "/shows/mock/vmix_ads_mock.json");
}

TEST(MockMode, GetMockInputsReadsEitherForm) {
  Harness h;
  const std::string enhanced = h.file("m/a.json", kEnhancedMock);
  ASSERT_TRUE(h.call("SetMockMode", {"main", true, enhanced}).ok);
  EXPECT_EQ(h.ok("GetMockInputs", {"main"}).size(), 2u);
  ASSERT_TRUE(h.call("SetMockMode", {"main", true, h.file("m/b.xml", kSavedDocument)}).ok);
  EXPECT_EQ(h.ok("GetMockInputs", {"main"})[0]["key"], "k");
  const json record = h.ok("LoadMockFileEnhanced", {enhanced});
  EXPECT_EQ(record["vmixType"], "main");
  EXPECT_EQ(record["program"], 1);
}

TEST(SelectMockFile, OpensInTheMockFolderOfTheGermanDocumentsWhenThereIsOne) {
  Harness h;
  h.dialogs.script({{"/chosen/state.json"}, {""}});
  EXPECT_EQ(h.ok("SelectMockFile"), "/chosen/state.json");
  fs::create_directories(h.folders.home() / "Dokumente");
  EXPECT_EQ(h.ok("SelectMockFile"), "") << "cancelled";

  const auto shown = h.dialogs.fileDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "vMix Mock-Datei auswählen...");
  EXPECT_EQ(shown[0].default_directory, (h.folders.home() / "Documents/Cuvelo/mock").string());
  EXPECT_EQ(shown[1].default_directory, (h.folders.home() / "Dokumente/Cuvelo/mock").string());
  EXPECT_TRUE(fs::is_directory(shown[1].default_directory)) << "made before the dialog opens";
  std::vector<std::string> filters;
  for (const auto& f : shown[0].filters) filters.push_back(f.display_name + " " + f.pattern);
  EXPECT_EQ(filters,
            (std::vector<std::string>{"vMix Mock Files *.json;*.xml", "Enhanced Mock (JSON) *.json",
                                      "Legacy Mock (XML) *.xml", "All Files *.*"}));
}

TEST(SaveVmixStateAsMock, NeedsVmixAndASafeTarget) {
  Harness h;
  EXPECT_TRUE(h.error("SaveVmixStateAsMockEnhanced", {"ads", true, nullptr})
                  .starts_with("vMix nicht erreichbar: "))
      << "the enabled switch is not looked at";
  EXPECT_EQ(h.error("SaveVmixStateAsMockEnhanced", {"../main", false, json::object()}),
            "invalid vMix target for a file name: \"../main\"");
  EXPECT_TRUE(h.error("SaveVmixStateAsMock", {"main"}).starts_with("vMix nicht erreichbar: "));
  EXPECT_TRUE(
      h.error("SaveVmixStateAsMockEnhanced", {"main", true, json::parse(R"({"k": {"1": "4000"}})")})
          .starts_with("invalid arguments"))
      << "lengths are whole numbers";
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(h.folders.home() / "Documents/Cuvelo/mock", ec) || ec);
}

// Save both forms from a running vMix, switch to each, and plan on without vMix.
TEST(VmixStateOperations, MockFilesSavedFromVmixServeItsInputsWhenItIsGone) {
  std::optional<cuvelo::testing::SimProcess> sim(std::in_place);
  ASSERT_TRUE(sim->started());
  Harness h;
  h.configure([&](Config& c) { c.vmix_main = {"127.0.0.1", sim->httpPort(), true, false, ""}; });
  const json live = h.ok("GetVmixInputs", {"main"});
  ASSERT_EQ(live.size(), 9u);
  EXPECT_EQ(h.ok("TestVmixConnection", {"main"}), true);
  EXPECT_EQ(h.ok("GetVmixStatus")["main"], true);

  const std::string clips = live[5]["key"];
  const std::string enhanced =
      h.ok("SaveVmixStateAsMockEnhanced", {"main", false, {{clips, {{"2", 4000}}}}});
  const fs::path folder = h.folders.home() / "Documents/Cuvelo/mock";
  EXPECT_EQ(fs::path(enhanced).parent_path(), folder);
  ASSERT_TRUE(h.call("SaveVmixStateAsMock", {"main"}).ok);
  std::string raw;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") raw = entry.path().string();
  }
  ASSERT_FALSE(raw.empty());
  sim.reset();  // vMix goes away

  ASSERT_TRUE(h.call("SetMockMode", {"main", true, enhanced}).ok);
  json expected = live;
  expected[5]["items"][1]["duration"] = 4000;
  EXPECT_EQ(h.ok("GetVmixInputs", {"main"}), expected);
  EXPECT_EQ(h.ok("GetVmixStatus")["main"], true) << "mock counts as connected";
  ASSERT_TRUE(h.call("SetMockMode", {"main", true, raw}).ok);
  EXPECT_EQ(h.ok("GetVmixInputs", {"main"}), live);

  std::vector<std::string> mock_lines;
  for (const auto& line : h.logged()) {
    if (!line.starts_with("VMIX_TEST")) mock_lines.push_back(line);
  }
  EXPECT_EQ(mock_lines,
            (std::vector<std::string>{
                "MOCK_SAVE Enhanced mock saved: " + fs::path(enhanced).filename().string() +
                    " (9 inputs, thumbnails: false)",
                "MOCK_SAVE Mock file saved successfully: " + fs::path(raw).filename().string() +
                    " (" + std::to_string(fs::file_size(raw)) + " bytes)",
                "MOCK_MODE Mock mode ENABLED for main: " + fs::path(enhanced).filename().string(),
                "MOCK_LOAD Loaded 9 inputs from enhanced mock file (JSON)",
                "MOCK_MODE Mock mode ENABLED for main: " + fs::path(raw).filename().string(),
                "MOCK_LOAD Loaded main inputs from mock file (XML)"}));
}

TEST(VmixStateOperations, PassOnABrokenSettingsFile) {
  Harness h;
  // The harness's save is followed in the background (the thumbnail server's rule saves the
  // thumbnail host once); that is over before the file is broken.
  h.app.config().stopBackgroundTasks();
  std::ofstream(h.app.config().path()) << "vmix_main: [unclosed\n";
  const std::string broken = h.app.config().load().error().message();
  const std::vector<std::pair<std::string, json>> calls = {
      {"GetVmixInputs", {"main"}},
      {"TestVmixConnection", {"main"}},
      {"GetPreviewImage", {"main", 1}},
      {"SaveVmixStateAsMockEnhanced", {"main", false, nullptr}},
      {"SaveVmixStateAsMock", {"main"}},
      {"GetMockInputs", {"main"}},
      {"SetMockMode", {"main", true, "/x.json"}},
      {"GetVmixMode", {"main"}}};
  for (const auto& [name, args] : calls) EXPECT_EQ(h.error(name, args), broken) << name;
  EXPECT_EQ(h.logged().back(), "VMIX_TEST Config error: " + broken);
}

}  // namespace
}  // namespace cuvelo::app
