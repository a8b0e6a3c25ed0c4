#include "platform/folders.h"

#include <system_error>

namespace cuvelo::platform {

std::filesystem::path documentsPreferringDokumente(const Folders& folders) {
  const std::filesystem::path home = folders.home().empty() ? "." : folders.home();
  std::error_code ec;
  if (std::filesystem::is_directory(home / "Dokumente", ec)) return home / "Dokumente";
  return home / "Documents";
}

}  // namespace cuvelo::platform
