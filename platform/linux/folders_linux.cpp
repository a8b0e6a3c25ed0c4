#include "platform/linux/folders_linux.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cuvelo::platform {
namespace {

std::filesystem::path envPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path p(value);
  // XDG says relative values are invalid and must be ignored.
  return p.is_absolute() ? p : std::filesystem::path{};
}

std::filesystem::path xdgOr(const char* name, const std::filesystem::path& home, const char* rel) {
  if (auto p = envPath(name); !p.empty()) return p;
  return (home.empty() ? std::filesystem::path(".") : home) / rel;
}

}  // namespace

std::filesystem::path parseUserDirsDocuments(const std::string& text,
                                             const std::filesystem::path& home) {
  std::istringstream in(text);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.starts_with("$HOME")) value = home.string() + value.substr(5);
    std::filesystem::path p(value);
    // A documents entry equal to home means "no documents folder" in xdg-user-dirs.
    if (!p.is_absolute() || (p / "").lexically_normal() == (home / "").lexically_normal()) {
      return {};
    }
    return p;
  }
  return {};
}

std::filesystem::path LinuxFolders::home() const {
  if (auto p = envPath("HOME"); !p.empty()) return p;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::filesystem::path LinuxFolders::documents() const {
  const auto h = home();
  if (auto p = envPath("XDG_DOCUMENTS_DIR"); !p.empty()) return p;
  std::ifstream in(xdgOr("XDG_CONFIG_HOME", h, ".config") / "user-dirs.dirs");
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    if (auto p = parseUserDirsDocuments(text.str(), h); !p.empty()) return p;
  }
  return (h.empty() ? std::filesystem::path(".") : h) / "Documents";
}

std::filesystem::path LinuxFolders::localAppData() const {
  return xdgOr("XDG_DATA_HOME", home(), ".local/share");
}

std::filesystem::path LinuxFolders::cache() const {
  return xdgOr("XDG_CACHE_HOME", home(), ".cache");
}

std::filesystem::path LinuxFolders::temp() const {
  if (auto p = envPath("TMPDIR"); !p.empty()) return p;
  return "/tmp";
}

}  // namespace cuvelo::platform
