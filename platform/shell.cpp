#include "platform/shell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace cuvelo::platform {

bool isOpenableUrl(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.starts_with("http://") || lower.starts_with("https://") ||
         lower.starts_with("mailto:");
}

bool isOpenableFolderUrl(const std::string& url) {
  constexpr std::string_view kPrefix = "file://";
  if (!url.starts_with(kPrefix)) return false;
  const std::string path = url.substr(kPrefix.size());
  if (!path.starts_with('/') || path.find('%') != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace cuvelo::platform
