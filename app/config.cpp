#include "app/config.h"

#include <fcntl.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <type_traits>

#include "app/diagnostics.h"
#include "core/utf8.h"
#include "core/yaml_scalar.h"
#include "platform/file_util.h"

namespace cuvelo::app {

using platform::osError;
using platform::readWholeFile;
using platform::writeAll;
using platform::writeFileAtomically;

namespace {

// The file holds the web controller's PIN and the edit password.
constexpr unsigned kConfigFileMode = 0600;

template <class T>
concept YamlRecord =
    std::is_same_v<T, Config> || std::is_same_v<T, VmixConfig> || std::is_same_v<T, LetVizConfig>;

// --- writing ----------------------------------------------------------------------------------

// A plain scalar that a YAML reader would take for a flag, a number or null ("1234", "yes",
// "~") is written in double quotes, so that a PIN or an address reads back as text in any tool.
bool looksLikeOtherKind(const std::string& text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return true;
  }
  const YAML::Node node(text);
  bool flag = false;
  double number = 0;
  long long integer = 0;
  return YAML::convert<bool>::decode(node, flag) || YAML::convert<double>::decode(node, number) ||
         YAML::convert<long long>::decode(node, integer);
}

// yaml-cpp writes control characters into plain scalars as they are; a carriage return there
// reads back as part of a line break ("theme: \r" written and read is "theme:", absent), a
// tab at the end as a blank. In double quotes they are escapes.
bool hasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

void emit(YAML::Emitter& e, const std::string& text) {
  if (looksLikeOtherKind(text) || hasControl(text)) e << YAML::DoubleQuoted;
  e << text;
}
void emit(YAML::Emitter& e, bool flag) {
  e << flag;
}
void emit(YAML::Emitter& e, int number) {
  e << number;
}
void emit(YAML::Emitter& e, const std::vector<std::string>& list) {
  if (list.empty()) e << YAML::Flow;  // "recent_files: []"
  e << YAML::BeginSeq;
  for (const auto& item : list) emit(e, item);
  e << YAML::EndSeq;
}

struct YamlFieldWriter {
  YAML::Emitter& e;
  template <class T>
  void operator()(const char* key, const T& value);
};

template <YamlRecord R>
void emit(YAML::Emitter& e, const R& record) {
  e << YAML::BeginMap;
  YamlFieldWriter writer{e};
  visitFields(writer, const_cast<R&>(record));  // the writer only reads
  e << YAML::EndMap;
}

template <class T>
void YamlFieldWriter::operator()(const char* key, const T& value) {
  e << YAML::Key << key << YAML::Value;
  emit(e, value);
}

// --- reading ----------------------------------------------------------------------------------
// yaml-cpp throws; its messages ("yaml-cpp: error at line 3, column 9: bad conversion") are what
// the caller gets. A node of the wrong shape fails with the same message at its position.

// yaml-cpp's writer puts U+FFFD in the place of the 66 noncharacters (U+FDD0 to U+FDEF and the
// last two of every plane) in double quotes, which control characters force; they read as
// U+FFFD here already, so what is read is what a save writes back.
void replaceNoncharacters(std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = core::utf8SequenceLength(text, i);
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    char32_t code = 0;
    if (n == 3) code = (byte(0) & 0x0fu) << 12 | (byte(1) & 0x3fu) << 6 | (byte(2) & 0x3fu);
    if (n == 4) {
      code = (byte(0) & 0x07u) << 18 | (byte(1) & 0x3fu) << 12 | (byte(2) & 0x3fu) << 6 |
             (byte(3) & 0x3fu);
    }
    if ((code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe) {
      text.replace(i, n, "\xef\xbf\xbd");
      i += 3;
      continue;
    }
    i += n == 0 ? 1 : n;
  }
}

void read(const YAML::Node& node, std::string& out) {
  if (!node.IsScalar()) throw YAML::BadConversion(node.Mark());
  out = core::yaml::repairYamlCppScalar(node.Scalar());
  replaceNoncharacters(out);
}
void read(const YAML::Node& node, bool& out) {
  out = node.as<bool>();
}
void read(const YAML::Node& node, int& out) {
  out = node.as<int>();
}
void read(const YAML::Node& node, std::vector<std::string>& out) {
  if (!node.IsSequence()) throw YAML::BadConversion(node.Mark());
  out.clear();
  for (const auto& item : node) {
    std::string text;
    if (!item.IsNull()) read(item, text);
    out.push_back(std::move(text));
  }
}

struct YamlFieldReader {
  const YAML::Node& map;
  template <class T>
  void operator()(const char* key, T& field);
};

template <YamlRecord R>
void readFields(const YAML::Node& node, R& out) {
  if (!node.IsMap()) throw YAML::BadConversion(node.Mark());
  YamlFieldReader reader{node};
  visitFields(reader, out);
}

template <YamlRecord R>
void read(const YAML::Node& node, R& out) {
  out = R{};
  readFields(node, out);
}

template <class T>
void YamlFieldReader::operator()(const char* key, T& field) {
  const YAML::Node value = map[key];
  if (!value.IsDefined() || value.IsNull()) return;  // absent: the field keeps its start value
  read(value, field);
}

}  // namespace

Config defaultConfig() {
  Config c;
  c.language = "DE";
  c.media_path = "media";
  c.theme = "light";
  // Every address of a first start is this machine: the only set-up a default can be right for
  // is vMix on the same computer, and a guessed LAN address would reach someone else's machine.
  c.vmix_main = {kThisMachine, 8088, true, false, ""};
  c.vmix_ads = {kThisMachine, 8088, false, false, ""};
  c.letviz = {kThisMachine, 12400, false};
  c.auto_backup = true;
  c.snapshot_proxy_host = kThisMachine;
  c.snapshot_proxy_port = kDefaultThumbnailServerPort;
  c.thumbnail_mode = "hover";
  c.thumbnail_cache_duration = 300000;
  c.auto_calculate_duration = true;
  c.default_image_duration = 5;
  c.default_drag_transition = "Cut";
  c.audio_fade_volume = 100;
  c.audio_fade_duration = 1000;
  c.audio_bus_default = "M";
  c.enable_command_logging = true;
  c.enable_playback_logging = true;
  c.keyboard_shortcuts_enabled = true;
  c.web_controller_port = 8570;
  return c;
}

Config fallbackConfig() {
  const Config d = defaultConfig();
  Config c;
  c.language = d.language;
  c.theme = d.theme;
  c.vmix_main = d.vmix_main;
  c.vmix_ads = d.vmix_ads;
  c.letviz = d.letviz;
  c.auto_backup = true;
  c.snapshot_proxy_port = kDefaultThumbnailServerPort;
  c.thumbnail_mode = d.thumbnail_mode;
  c.default_image_duration = d.default_image_duration;
  c.default_drag_transition = d.default_drag_transition;
  c.enable_command_logging = true;
  c.enable_playback_logging = true;
  c.keyboard_shortcuts_enabled = true;
  return c;
}

Result<std::string> encodeConfigYaml(const Config& config) {
  YAML::Emitter e;
  e.SetIndent(2);
  emit(e, config);
  if (!e.good()) return fail(e.GetLastError());
  return std::string(e.c_str()) + "\n";
}

Result<Config> decodeConfigYaml(const std::string& text) {
  Config config;
  config.keyboard_shortcuts_enabled = true;
  config.enable_command_logging = true;
  config.enable_playback_logging = true;
  try {
    // A hand edit in a Latin-1 editor leaves bytes that are not UTF-8; they read as U+FFFD, so
    // the settings still load, go to the page as JSON, and are saved back as what was read.
    const YAML::Node root = YAML::Load(core::toValidUtf8(text));
    if (root.IsNull()) return config;  // an empty file: every key absent
    readFields(root, config);
  } catch (const YAML::Exception& e) {
    return fail(e.what());
  }
  return config;
}

ConfigStore::ConfigStore(platform::Folders& folders, std::ostream& out)
    : folders_(folders), out_(out) {}

ConfigStore::~ConfigStore() {
  stopBackgroundTasks();
}

std::filesystem::path ConfigStore::path() const {
  const auto documents = folders_.documents();
  if (documents.empty()) return std::filesystem::path("config") / "config.yaml";
  return documents / "Cuvelo" / "config" / "config.yaml";
}

void ConfigStore::print(const std::string& line) {
  printLine(out_, line);
}

Result<Config> ConfigStore::load() const {
  auto text = readWholeFile(path());
  if (!text) return std::unexpected(text.error());
  return decodeConfigYaml(*text);
}

Result<> ConfigStore::save(const Config& config) {
  std::lock_guard lock(save_mutex_);
  return saveLocked(config);
}

Result<bool> ConfigStore::update(const std::function<bool(Config&)>& change) {
  std::lock_guard lock(save_mutex_);
  auto config = load();
  if (!config) return std::unexpected(config.error());
  if (!change(*config)) return false;
  if (auto saved = saveLocked(*config); !saved) return std::unexpected(saved.error());
  return true;
}

Result<> ConfigStore::saveLocked(const Config& config) {
  const auto file = path();
  const auto folder = file.parent_path();

  if (!folder.empty()) {
    std::error_code ec;
    if (std::filesystem::create_directories(folder, ec)) {
      std::error_code ignored;  // a folder that exists but keeps its umask mode is still usable
      std::filesystem::permissions(folder, std::filesystem::perms(0755),
                                   std::filesystem::perm_options::replace, ignored);
    }
    if (ec) {
      return std::unexpected(
          Error::wrap("failed to create config directory", osError("mkdir", folder, ec.value())));
    }
  }

  auto text = encodeConfigYaml(config);
  if (!text) return std::unexpected(Error::wrap("failed to marshal config", text.error()));

  // The previous version survives as config.yaml.bak; a failed backup does not stop the save.
  // Both get exactly 0600, also over a laxer old file: they hold the PIN and the edit password.
  if (auto previous = readWholeFile(file); previous && !previous->empty()) {
    (void)writeFileAtomically(file.string() + ".bak", *previous, kConfigFileMode,
                              platform::ModeRule::Exactly);
  }

  if (auto written = writeFileAtomically(file, *text, kConfigFileMode, platform::ModeRule::Exactly);
      !written) {
    return std::unexpected(Error::wrap("failed to write config file", written.error()));
  }

  std::vector<std::function<void(const Config&)>> listeners;
  {
    std::lock_guard hook_lock(after_save_mutex_);
    listeners = after_save_;
  }
  if (!listeners.empty()) {
    tasks_.after(std::chrono::milliseconds(0), [listeners = std::move(listeners), config] {
      for (const auto& listener : listeners) listener(config);
    });
  }
  return {};
}

void ConfigStore::writeDefaultIfMissing() {
  std::error_code ec;
  if (std::filesystem::symlink_status(path(), ec).type() != std::filesystem::file_type::not_found) {
    return;
  }
  if (auto saved = save(defaultConfig()); !saved) {
    print("Warning: Could not save default config: " + saved.error().message());
  }
}

Config ConfigStore::loadSafe() {
  auto config = load();
  if (!config) {
    print("⚠️ Config load failed: " + config.error().message() + " - creating default config");
    writeDefaultIfMissing();
    config = load();
    if (!config) {
      print("❌ Config still failed after default creation: " + config.error().message());
      return fallbackConfig();
    }
  }
  if (config->default_drag_transition.empty()) config->default_drag_transition = "Cut";
  return *config;
}

void ConfigStore::addAfterSave(std::function<void(const Config&)> listener) {
  std::lock_guard lock(after_save_mutex_);
  after_save_.push_back(std::move(listener));
}

void ConfigStore::stopBackgroundTasks() {
  tasks_.stop();
}

}  // namespace cuvelo::app
