#pragma once

#include <filesystem>

namespace cuvelo::platform {

// The user's folders. Tests point every one of them at a temporary directory.
class Folders {
 public:
  virtual ~Folders() = default;
  // The home folder; empty when unknown.
  virtual std::filesystem::path home() const = 0;
  // The user's documents folder (XDG_DOCUMENTS_DIR on Linux, else <home>/Documents).
  virtual std::filesystem::path documents() const = 0;
  // Per-user application data that is not synced (XDG_DATA_HOME on Linux).
  virtual std::filesystem::path localAppData() const = 0;
  virtual std::filesystem::path cache() const = 0;
  virtual std::filesystem::path temp() const = 0;
};

// <home>/Dokumente when that folder exists, else <home>/Documents. Used for the files that
// follow the German desktop's folder name.
std::filesystem::path documentsPreferringDokumente(const Folders& folders);

}  // namespace cuvelo::platform
