#pragma once

// The application's settings: one record, stored as config.yaml, read again by every operation
// that needs a setting (there is no cached copy), written whole with a backup of the previous
// file.

#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/delayed_tasks.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "vmix/settings.h"

namespace cuvelo::app {

// One vMix instance and the LED wall: their records belong to the vMix subsystem, which reads
// them through vmix::SettingsReader; config.yaml keeps them under vmix_main, vmix_ads, letviz.
using VmixConfig = vmix::InstanceSettings;
using LetVizConfig = vmix::LetVizSettings;

// Every field starts at its zero value; defaultConfig() has the values of a fresh installation.
// Member names are the YAML and JSON keys.
struct Config {
  std::string language;
  std::string media_path;  // stored only
  std::string theme;       // "light" or "dark"
  std::string live_grafik_column_name;
  VmixConfig vmix_main;
  VmixConfig vmix_ads;
  LetVizConfig letviz;
  std::string edit_password;  // stored only
  bool auto_backup = false;   // stored only
  bool snapshot_proxy_enabled = false;
  bool hide_thumbnail_hint = false;
  std::string snapshot_proxy_host;
  int snapshot_proxy_port = 0;  // 0 means 8098
  bool show_thumbnails = false;
  std::string thumbnail_mode;            // "hover" or "always"
  int thumbnail_cache_duration = 0;      // ms
  bool auto_calculate_duration = false;  // stored only
  int default_image_duration = 0;        // s
  std::string default_drag_transition;   // read as "Cut" when empty
  bool auto_restart_before_playback = false;
  bool audio_fade_enabled = false;
  int audio_fade_volume = 0;    // 0-100
  int audio_fade_duration = 0;  // ms
  bool audio_bus_enabled = false;
  std::string audio_bus_default;  // "M" or "A" ... "G"
  std::string last_used_directory;
  std::vector<std::string> recent_files;  // stored only; the recent list has its own file
  bool enable_command_logging = false;
  bool enable_playback_logging = false;
  bool keyboard_shortcuts_enabled = false;
  bool overlay_auto_switch = false;  // stored only
  int web_controller_port = 0;
  std::string web_controller_pin;  // empty: no PIN
  bool web_controller_enabled = false;

  bool operator==(const Config&) const = default;
};

inline constexpr int kDefaultThumbnailServerPort = 8098;
// The address of every host a fresh installation names (vMix, the second vMix, the LED wall,
// the thumbnail server) until the operator enters another.
inline constexpr const char* kThisMachine = "127.0.0.1";

// The keys in file order. One list serves the YAML file and the bridge's JSON (the instances'
// own lists are in vmix/settings.h).
template <class V>
void visitFields(V& v, Config& c) {
  v("language", c.language);
  v("media_path", c.media_path);
  v("theme", c.theme);
  v("live_grafik_column_name", c.live_grafik_column_name);
  v("vmix_main", c.vmix_main);
  v("vmix_ads", c.vmix_ads);
  v("letviz", c.letviz);
  v("edit_password", c.edit_password);
  v("auto_backup", c.auto_backup);
  v("snapshot_proxy_enabled", c.snapshot_proxy_enabled);
  v("hide_thumbnail_hint", c.hide_thumbnail_hint);
  v("snapshot_proxy_host", c.snapshot_proxy_host);
  v("snapshot_proxy_port", c.snapshot_proxy_port);
  v("show_thumbnails", c.show_thumbnails);
  v("thumbnail_mode", c.thumbnail_mode);
  v("thumbnail_cache_duration", c.thumbnail_cache_duration);
  v("auto_calculate_duration", c.auto_calculate_duration);
  v("default_image_duration", c.default_image_duration);
  v("default_drag_transition", c.default_drag_transition);
  v("auto_restart_before_playback", c.auto_restart_before_playback);
  v("audio_fade_enabled", c.audio_fade_enabled);
  v("audio_fade_volume", c.audio_fade_volume);
  v("audio_fade_duration", c.audio_fade_duration);
  v("audio_bus_enabled", c.audio_bus_enabled);
  v("audio_bus_default", c.audio_bus_default);
  v("last_used_directory", c.last_used_directory);
  v("recent_files", c.recent_files);
  v("enable_command_logging", c.enable_command_logging);
  v("enable_playback_logging", c.enable_playback_logging);
  v("keyboard_shortcuts_enabled", c.keyboard_shortcuts_enabled);
  v("overlay_auto_switch", c.overlay_auto_switch);
  v("web_controller_port", c.web_controller_port);
  v("web_controller_pin", c.web_controller_pin);
  v("web_controller_enabled", c.web_controller_enabled);
}

// The record a fresh installation writes.
Config defaultConfig();
// What loadSafe() answers when the file cannot be read even after writing the defaults: fewer
// values than defaultConfig() (media path, thumbnail host, cache duration, fade values, bus and
// web controller port stay zero), in memory only.
Config fallbackConfig();

// The YAML text of the file: every key, in order.
Result<std::string> encodeConfigYaml(const Config& config);
// Missing keys take the zero value, except keyboard_shortcuts_enabled, enable_command_logging and
// enable_playback_logging, which read true when absent (and false when present as false). A null
// value counts as absent. Errors carry the YAML reader's message.
Result<Config> decodeConfigYaml(const std::string& text);

// config.yaml with its backup. Reads take no lock (the rename replaces the file in one step);
// saves run one at a time.
class ConfigStore {
 public:
  ConfigStore(platform::Folders& folders, std::ostream& out);
  ~ConfigStore();
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // <documents>/Cuvelo/config/config.yaml; config/config.yaml (relative) when there is no
  // documents folder.
  std::filesystem::path path() const;

  // LoadConfig: the operating system's read error or the YAML reader's message, unchanged.
  Result<Config> load() const;
  // SaveConfig: folder, backup of a non-empty current file to config.yaml.bak, then a
  // temporary file renamed over config.yaml (platform::writeFileAtomically). Both files are
  // written with permission 0600: they hold the web controller's PIN and the edit password.
  Result<> save(const Config& config);
  // Reads, changes and writes the settings with no other save in between, so that a change made
  // in the background (the thumbnail host) never undoes a save that came just before it.
  // `change` answers whether it changed anything; nothing is written otherwise. A read failure
  // is returned and nothing is written.
  Result<bool> update(const std::function<bool(Config&)>& change);
  // loadConfigSafe: never fails. A broken file stays as it is; its readers get the fallback.
  Config loadSafe();
  // loadDefaultConfig: writes defaultConfig() when there is no file yet.
  void writeDefaultIfMissing();

  // Adds a listener that runs after every successful save, with the saved record. Every
  // subsystem that follows the settings (the hosts' vMix allow-lists, later the web controller
  // and MIDI) adds its own; they run one after another, in the order added, as one background
  // task per save.
  void addAfterSave(std::function<void(const Config&)> listener);
  // Cancels after-save tasks that have not started and waits for running ones; later saves start
  // none. Called at shutdown, before the objects the hook uses go away.
  void stopBackgroundTasks();

 private:
  void print(const std::string& line);
  Result<> saveLocked(const Config& config);  // save_mutex_ held

  platform::Folders& folders_;
  std::ostream& out_;
  std::mutex save_mutex_;
  std::mutex after_save_mutex_;
  std::vector<std::function<void(const Config&)>> after_save_;
  DelayedTasks tasks_;
};

}  // namespace cuvelo::app
