#pragma once

#include "platform/folders.h"

namespace cuvelo::platform {

// XDG folders, read from the environment on every call so that a changed environment (tests)
// is seen at once.
class LinuxFolders final : public Folders {
 public:
  std::filesystem::path home() const override;
  std::filesystem::path documents() const override;
  std::filesystem::path localAppData() const override;
  std::filesystem::path cache() const override;
  std::filesystem::path temp() const override;
};

// Reads XDG_DOCUMENTS_DIR out of a user-dirs.dirs text; empty when absent or pointing at home.
std::filesystem::path parseUserDirsDocuments(const std::string& text,
                                             const std::filesystem::path& home);

}  // namespace cuvelo::platform
