// The state side of the vMix link: input lists (live or from a mock file), the connection test
// and status, and mock mode. Every operation reads the settings afresh and picks the instance by
// the target rule (SettingsReader).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/file_util.h"
#include "vmix/log_sink.h"
#include "vmix/mock_files.h"
#include "vmix/operations.h"
#include "vmix/settings.h"
#include "vmix/vmix_address.h"
#include "vmix/vmix_state.h"

namespace cuvelo::vmix {
namespace {

namespace fs = std::filesystem;
using bridge::json;

// An instance serves its inputs from a file only with both the switch and a path; GetVmixMode
// reports the switch alone.
bool readsMockFile(const InstanceSettings& instance) {
  return instance.use_mock_file && !instance.mock_file_path.empty();
}

const std::vector<platform::FileFilter>& mockFilters() {
  static const std::vector<platform::FileFilter> kFilters = {{"vMix Mock Files", "*.json;*.xml"},
                                                             {"Enhanced Mock (JSON)", "*.json"},
                                                             {"Legacy Mock (XML)", "*.xml"},
                                                             {"All Files", "*.*"}};
  return kFilters;
}

}  // namespace

void registerStateOperations(bridge::Bridge& bridge, StateDeps deps) {
  SettingsReader& settings = deps.settings;
  LogSink& logging = deps.log;
  platform::Dialogs& dialogs = deps.dialogs;
  platform::Folders& folders = deps.folders;
  platform::Clock& clock = deps.clock;
  const StateLog log = [&logging](const std::string& category, const std::string& message) {
    logging.line(category, message);
  };

  // GetVmixInputs(target) -> [VmixInput]. In mock mode from the file (".json": as stored, with
  // thumbnails and list lengths; else a saved state document), otherwise GET /api (5 s).
  // Errors: the config read error; "vMix <target> ist deaktiviert"; "Enhanced
  // Mock-Datei konnte nicht geladen werden: %w"; "Mock-Datei konnte nicht geladen werden: %w";
  // "vMix nicht erreichbar: %w"; "vMix API returned status <n>"; "XML Parse Error: %w".
  bridge.addWaiting(
      "GetVmixInputs",
      [&settings, &logging](const std::string& target) -> Result<std::vector<VmixInput>> {
        auto loaded = settings.instance(target);
        if (!loaded) return std::unexpected(loaded.error());
        const InstanceSettings& instance = *loaded;
        if (!instance.enabled) return fail("vMix " + target + " ist deaktiviert");
        if (!readsMockFile(instance)) return readLiveInputs(instance.ip, instance.port);

        const std::string& path = instance.mock_file_path;
        if (isEnhancedMockPath(path)) {
          auto data = loadMockFileEnhanced(path);
          if (!data) {
            return std::unexpected(
                Error::wrap("Enhanced Mock-Datei konnte nicht geladen werden", data.error()));
          }
          logging.line("MOCK_LOAD", "Loaded " + std::to_string(data->inputs.size()) +
                                        " inputs from enhanced mock file (JSON)");
          return std::move(data->inputs);
        }
        auto bytes = platform::readWholeFile(path);
        if (!bytes) {
          return std::unexpected(
              Error::wrap("Mock-Datei konnte nicht geladen werden", bytes.error()));
        }
        // Logged before the document is parsed, so the line names the target, not a
        // count: "Loaded main inputs from mock file (XML)".
        logging.line("MOCK_LOAD", "Loaded " + target + " inputs from mock file (XML)");
        return parseVmixInputsFromXML(*bytes);
      });

  // TestVmixConnection(target) -> whether GET /api answered 200 (5 s). Always the network, also
  // in mock mode. Logged under "VMIX_TEST". Errors: the config read error, "vMix <target> is
  // disabled", the transport error.
  bridge.addWaiting("TestVmixConnection",
                    [&settings, log](const std::string& target) -> Result<bool> {
                      log("VMIX_TEST", "Testing connection to vMix " + target);
                      auto loaded = settings.instance(target);
                      if (!loaded) {
                        log("VMIX_TEST", "Config error: " + loaded.error().message());
                        return std::unexpected(loaded.error());
                      }
                      const InstanceSettings& instance = *loaded;
                      if (!instance.enabled) {
                        const std::string disabled = "vMix " + target + " is disabled";
                        log("VMIX_TEST", disabled);
                        return fail(disabled);
                      }
                      return testStateConnection(target, instance.ip, instance.port, log);
                    });

  // GetVmixStatus() -> {"main": flag, "ads": flag}. Never fails: settings from the safe reader;
  // a disabled instance is false without a request, one in mock mode true, a live one true when
  // /api answers 200 within 2 s.
  bridge.addWaiting("GetVmixStatus", [&settings]() {
    const BothInstances loaded = settings.instancesOrFallback();
    const auto connected = [](const InstanceSettings& instance) {
      if (!instance.enabled) return false;
      if (readsMockFile(instance)) return true;
      return stateAnswers(instance.ip, instance.port);
    };
    return std::map<std::string, bool>{{"main", connected(loaded.main)},
                                       {"ads", connected(loaded.ads)}};
  });

  // GetPreviewImage(target, index) -> "http://<host>:<port>/snapshot/<index>". No request, and
  // the enabled switch is not looked at. Error: the config read error.
  bridge.addWaiting("GetPreviewImage",
                    [&settings](const std::string& target, int index) -> Result<std::string> {
                      auto loaded = settings.instance(target);
                      if (!loaded) return std::unexpected(loaded.error());
                      const InstanceSettings& instance = *loaded;
                      return previewImageUrl(instance.ip, instance.port, index);
                    });

  // SaveVmixStateAsMockEnhanced(target, withThumbnails, videoListDurations) -> full path of
  // <mock folder>/vmix_<target>_mock_<time>[_with_thumbnails].json. Reads vMix (10 s) whatever
  // the instance's switches say. Thumbnails only when asked for and the thumbnail source has a
  // retrieval (the thumbnail server is on).
  // Errors: the config read error; "invalid vMix target for a file name: %q"; "vMix nicht
  // erreichbar: %w"; "XML Parse Error: %w"; "Datei konnte nicht gespeichert werden: %w".
  bridge.addWaiting("SaveVmixStateAsMockEnhanced",
                    [&settings, &folders, &clock, log, thumbnails = std::move(deps.thumbnails)](
                        const std::string& target, bool with_thumbnails,
                        const VideoListDurations& durations) -> Result<std::string> {
                      auto loaded = settings.instance(target);
                      if (!loaded) return std::unexpected(loaded.error());
                      const InstanceSettings& instance = *loaded;
                      EnhancedMockRequest request;
                      request.target = target;
                      request.ip = instance.ip;
                      request.port = instance.port;
                      request.with_thumbnails = with_thumbnails;
                      if (with_thumbnails && thumbnails) request.thumbnails = thumbnails();
                      request.durations = durations;
                      request.folder = mockFolder(folders);
                      request.at = clock.now();
                      auto file = saveVmixStateAsMockEnhanced(request, log);
                      if (!file) return std::unexpected(file.error());
                      return file->string();
                    });

  // SaveVmixStateAsMock(target) -> nothing: vMix's state document, unchanged, as
  // <mock folder>/vmix_<target>_mock_<time>.xml. Errors: the config read error, then those of
  // saveVmixStateAsMock.
  bridge.addWaiting("SaveVmixStateAsMock",
                    [&settings, &folders, &clock, log](const std::string& target) -> Result<> {
                      auto loaded = settings.instance(target);
                      if (!loaded) return std::unexpected(loaded.error());
                      const InstanceSettings& instance = *loaded;
                      auto file = saveVmixStateAsMock(target, instance.ip, instance.port,
                                                      mockFolder(folders), log, clock.now());
                      if (!file) return std::unexpected(file.error());
                      return {};
                    });

  // LoadMockFileEnhanced(path) -> the mock record of either file form. Errors: the read error,
  // "JSON Parse Error: %w", "XML Parse Error: %w".
  bridge.add("LoadMockFileEnhanced",
             [&clock](const std::string& path) { return loadMockFileEnhanced(path, clock.now()); });

  // GetMockInputs(target) -> the inputs of the instance's mock file. Errors: the config read
  // error, "mock mode not enabled" (switch off or no path), those of LoadMockFileEnhanced.
  bridge.add("GetMockInputs",
             [&settings, &clock](const std::string& target) -> Result<std::vector<VmixInput>> {
               auto loaded = settings.instance(target);
               if (!loaded) return std::unexpected(loaded.error());
               const InstanceSettings& instance = *loaded;
               if (!readsMockFile(instance)) return fail("mock mode not enabled");
               auto data = loadMockFileEnhanced(instance.mock_file_path, clock.now());
               if (!data) return std::unexpected(data.error());
               return std::move(data->inputs);
             });

  // SelectMockFile() -> the chosen path, "" when cancelled. The dialog opens in the mock folder,
  // which is created first. Error: the dialog could not be shown.
  bridge.addWaiting("SelectMockFile", [&dialogs, &folders]() -> Result<std::string> {
    const fs::path folder = mockFolder(folders);
    std::error_code ec;
    fs::create_directories(folder, ec);  // a dialog in a missing folder still opens
    return dialogs.openFile({"vMix Mock-Datei auswählen...", folder.string(), "", mockFilters()});
  });

  // SetMockMode(target, enabled, path) -> nothing. Stores both fields on the instance (the path
  // also when switching off) and logs "MOCK_MODE". Errors: the config read error, the save's.
  bridge.add("SetMockMode",
             [&settings, &logging](const std::string& target, bool enabled,
                                   const std::string& path) -> Result<> {
               return settings.changeInstance(target, [&](InstanceSettings& instance) {
                 instance.use_mock_file = enabled;
                 instance.mock_file_path = path;
                 logging.line("MOCK_MODE", enabled ? "Mock mode ENABLED for " + target + ": " +
                                                         std::string(core::baseName(path))
                                                   : "Mock mode DISABLED for " + target);
               });
             });

  // GetVmixMode(target) -> {"mode": "mock" | "live", "mock_file", "enabled", "ip", "port"}.
  // "mock" follows the switch alone, also without a path. Error: the config read error.
  bridge.add("GetVmixMode", [&settings](const std::string& target) -> Result<json> {
    auto loaded = settings.instance(target);
    if (!loaded) return std::unexpected(loaded.error());
    const InstanceSettings& instance = *loaded;
    return json{{"mode", instance.use_mock_file ? "mock" : "live"},
                {"mock_file", instance.mock_file_path},
                {"enabled", instance.enabled},
                {"ip", instance.ip},
                {"port", instance.port}};
  });
}

}  // namespace cuvelo::vmix
