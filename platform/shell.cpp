/*
 * Decides from the text of a URL, and for folders also from the file system, whether it may be
 * opened.
 */
#include "platform/shell.h"

#include <filesystem>
#include <system_error>

#include "core/text.h"

namespace cuvelo::platform {

bool isOpenableUrl(const std::string& url) {
  const std::string lower = core::toLowerAscii(std::string_view(url).substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://") ||
         lower.starts_with("mailto:");
}

bool isOpenableFolderUrl(const std::string& url) {
  constexpr std::string_view kPrefix = "file://";
  if (!url.starts_with(kPrefix)) return false;
  const std::string path = url.substr(kPrefix.size());
  // Escapes are not decoded, so a "%" is refused.
  if (!path.starts_with('/') || path.find('%') != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace cuvelo::platform
