// The state side of the vMix link: input lists (live or from a mock file), the connection test
// and status, and mock mode. Every operation reads config.yaml afresh and picks the instance by
// the target rule (vmixInstance).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/operations.h"
#include "app/vmix_link.h"
#include "core/text.h"
#include "platform/file_util.h"
#include "vmix/mock_files.h"
#include "vmix/vmix_address.h"
#include "vmix/vmix_state.h"

namespace cuvelo::app {
namespace {

namespace fs = std::filesystem;
using bridge::json;

// An instance serves its inputs from a file only with both the switch and a path; GetVmixMode
// reports the switch alone.
bool readsMockFile(const VmixConfig& instance) {
  return instance.use_mock_file && !instance.mock_file_path.empty();
}

// Thumbnails of the enhanced mock file come from the thumbnail retrieval, which this build does
// not have yet; until it arrives, mock files are saved without them (grey tiles offline).
vmix::ThumbnailFetch thumbnailRetrieval() {
  return nullptr;
}

const std::vector<platform::FileFilter>& mockFilters() {
  static const std::vector<platform::FileFilter> kFilters = {{"vMix Mock Files", "*.json;*.xml"},
                                                             {"Enhanced Mock (JSON)", "*.json"},
                                                             {"Legacy Mock (XML)", "*.xml"},
                                                             {"All Files", "*.*"}};
  return kFilters;
}

}  // namespace

void registerVmixStateOperations(OperationContext& context) {
  auto& bridge = context.bridge;
  ConfigStore& config = context.config;
  Logging& logging = context.logging;
  platform::Dialogs& dialogs = context.dialogs;
  platform::Folders& folders = context.folders;
  platform::Clock& clock = context.clock;
  const vmix::StateLog log = [&logging](const std::string& category, const std::string& message) {
    logging.log(category, message);
  };

  // GetVmixInputs(target) -> [VmixInput]. In mock mode from the file (".json": as stored, with
  // thumbnails and list lengths; else a saved state document), otherwise GET /api (5 s).
  // Errors: the config read error; "vMix <target> ist deaktiviert"; "Enhanced
  // Mock-Datei konnte nicht geladen werden: %w"; "Mock-Datei konnte nicht geladen werden: %w";
  // "vMix nicht erreichbar: %w"; "vMix API returned status <n>"; "XML Parse Error: %w".
  bridge.addWaiting(
      "GetVmixInputs",
      [&config, &logging](const std::string& target) -> Result<std::vector<vmix::VmixInput>> {
        auto loaded = config.load();
        if (!loaded) return std::unexpected(loaded.error());
        const VmixConfig& instance = vmixInstance(*loaded, target);
        if (!instance.enabled) return fail("vMix " + target + " ist deaktiviert");
        if (!readsMockFile(instance)) return vmix::readLiveInputs(instance.ip, instance.port);

        const std::string& path = instance.mock_file_path;
        if (vmix::isEnhancedMockPath(path)) {
          auto data = vmix::loadMockFileEnhanced(path);
          if (!data) {
            return std::unexpected(
                Error::wrap("Enhanced Mock-Datei konnte nicht geladen werden", data.error()));
          }
          logging.log("MOCK_LOAD", "Loaded " + std::to_string(data->inputs.size()) +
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
        logging.log("MOCK_LOAD", "Loaded " + target + " inputs from mock file (XML)");
        return vmix::parseVmixInputsFromXML(*bytes);
      });

  // TestVmixConnection(target) -> whether GET /api answered 200 (5 s). Always the network, also
  // in mock mode. Logged under "VMIX_TEST". Errors: the config read error, "vMix <target> is
  // disabled", the transport error.
  bridge.addWaiting("TestVmixConnection",
                    [&config, log](const std::string& target) -> Result<bool> {
                      log("VMIX_TEST", "Testing connection to vMix " + target);
                      auto loaded = config.load();
                      if (!loaded) {
                        log("VMIX_TEST", "Config error: " + loaded.error().message());
                        return std::unexpected(loaded.error());
                      }
                      const VmixConfig& instance = vmixInstance(*loaded, target);
                      if (!instance.enabled) {
                        const std::string disabled = "vMix " + target + " is disabled";
                        log("VMIX_TEST", disabled);
                        return fail(disabled);
                      }
                      return vmix::testStateConnection(target, instance.ip, instance.port, log);
                    });

  // GetVmixStatus() -> {"main": flag, "ads": flag}. Never fails: settings from the safe reader;
  // a disabled instance is false without a request, one in mock mode true, a live one true when
  // /api answers 200 within 2 s.
  bridge.addWaiting("GetVmixStatus", [&config]() {
    Config loaded = config.loadSafe();
    const auto connected = [](const VmixConfig& instance) {
      if (!instance.enabled) return false;
      if (readsMockFile(instance)) return true;
      return vmix::stateAnswers(instance.ip, instance.port);
    };
    return std::map<std::string, bool>{{"main", connected(loaded.vmix_main)},
                                       {"ads", connected(loaded.vmix_ads)}};
  });

  // GetPreviewImage(target, index) -> "http://<host>:<port>/snapshot/<index>". No request, and
  // the enabled switch is not looked at. Error: the config read error.
  bridge.addWaiting("GetPreviewImage",
                    [&config](const std::string& target, int index) -> Result<std::string> {
                      auto loaded = config.load();
                      if (!loaded) return std::unexpected(loaded.error());
                      const VmixConfig& instance = vmixInstance(*loaded, target);
                      return vmix::previewImageUrl(instance.ip, instance.port, index);
                    });

  // SaveVmixStateAsMockEnhanced(target, withThumbnails, videoListDurations) -> full path of
  // <mock folder>/vmix_<target>_mock_<time>[_with_thumbnails].json. Reads vMix (10 s) whatever
  // the instance's switches say. Thumbnails only when asked for and snapshot_proxy_enabled.
  // Errors: the config read error; "invalid vMix target for a file name: %q"; "vMix nicht
  // erreichbar: %w"; "XML Parse Error: %w"; "Datei konnte nicht gespeichert werden: %w".
  bridge.addWaiting("SaveVmixStateAsMockEnhanced",
                    [&config, &folders, &clock, log](
                        const std::string& target, bool with_thumbnails,
                        const vmix::VideoListDurations& durations) -> Result<std::string> {
                      auto loaded = config.load();
                      if (!loaded) return std::unexpected(loaded.error());
                      const VmixConfig& instance = vmixInstance(*loaded, target);
                      vmix::EnhancedMockRequest request;
                      request.target = target;
                      request.ip = instance.ip;
                      request.port = instance.port;
                      request.with_thumbnails = with_thumbnails;
                      if (with_thumbnails && loaded->snapshot_proxy_enabled) {
                        request.thumbnails = thumbnailRetrieval();
                      }
                      request.durations = durations;
                      request.folder = vmix::mockFolder(folders);
                      request.at = clock.now();
                      auto file = vmix::saveVmixStateAsMockEnhanced(request, log);
                      if (!file) return std::unexpected(file.error());
                      return file->string();
                    });

  // SaveVmixStateAsMock(target) -> nothing: vMix's state document, unchanged, as
  // <mock folder>/vmix_<target>_mock_<time>.xml. Errors: the config read error, then those of
  // vmix::saveVmixStateAsMock.
  bridge.addWaiting("SaveVmixStateAsMock",
                    [&config, &folders, &clock, log](const std::string& target) -> Result<> {
                      auto loaded = config.load();
                      if (!loaded) return std::unexpected(loaded.error());
                      const VmixConfig& instance = vmixInstance(*loaded, target);
                      auto file =
                          vmix::saveVmixStateAsMock(target, instance.ip, instance.port,
                                                    vmix::mockFolder(folders), log, clock.now());
                      if (!file) return std::unexpected(file.error());
                      return {};
                    });

  // LoadMockFileEnhanced(path) -> the mock record of either file form. Errors: the read error,
  // "JSON Parse Error: %w", "XML Parse Error: %w".
  bridge.add("LoadMockFileEnhanced", [&clock](const std::string& path) {
    return vmix::loadMockFileEnhanced(path, clock.now());
  });

  // GetMockInputs(target) -> the inputs of the instance's mock file. Errors: the config read
  // error, "mock mode not enabled" (switch off or no path), those of LoadMockFileEnhanced.
  bridge.add("GetMockInputs",
             [&config, &clock](const std::string& target) -> Result<std::vector<vmix::VmixInput>> {
               auto loaded = config.load();
               if (!loaded) return std::unexpected(loaded.error());
               const VmixConfig& instance = vmixInstance(*loaded, target);
               if (!readsMockFile(instance)) return fail("mock mode not enabled");
               auto data = vmix::loadMockFileEnhanced(instance.mock_file_path, clock.now());
               if (!data) return std::unexpected(data.error());
               return std::move(data->inputs);
             });

  // SelectMockFile() -> the chosen path, "" when cancelled. The dialog opens in the mock folder,
  // which is created first. Error: the dialog could not be shown.
  bridge.addWaiting("SelectMockFile", [&dialogs, &folders]() -> Result<std::string> {
    const fs::path folder = vmix::mockFolder(folders);
    std::error_code ec;
    fs::create_directories(folder, ec);  // a dialog in a missing folder still opens
    return dialogs.openFile({"vMix Mock-Datei auswählen...", folder.string(), "", mockFilters()});
  });

  // SetMockMode(target, enabled, path) -> nothing. Stores both fields on the instance (the path
  // also when switching off) and logs "MOCK_MODE". Errors: the config read error, the save's.
  bridge.add("SetMockMode",
             [&config, &logging](const std::string& target, bool enabled,
                                 const std::string& path) -> Result<> {
               auto loaded = config.load();
               if (!loaded) return std::unexpected(loaded.error());
               VmixConfig& instance = vmixInstance(*loaded, target);
               instance.use_mock_file = enabled;
               instance.mock_file_path = path;
               logging.log("MOCK_MODE", enabled ? "Mock mode ENABLED for " + target + ": " +
                                                      std::string(core::baseName(path))
                                                : "Mock mode DISABLED for " + target);
               return config.save(*loaded);
             });

  // GetVmixMode(target) -> {"mode": "mock" | "live", "mock_file", "enabled", "ip", "port"}.
  // "mock" follows the switch alone, also without a path. Error: the config read error.
  bridge.add("GetVmixMode", [&config](const std::string& target) -> Result<json> {
    auto loaded = config.load();
    if (!loaded) return std::unexpected(loaded.error());
    const VmixConfig& instance = vmixInstance(*loaded, target);
    return json{{"mode", instance.use_mock_file ? "mock" : "live"},
                {"mock_file", instance.mock_file_path},
                {"enabled", instance.enabled},
                {"ip", instance.ip},
                {"port", instance.port}};
  });
}

}  // namespace cuvelo::app
