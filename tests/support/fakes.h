#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/shell.h"

namespace cuvelo::testing {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The lines of a session log file as "CATEGORY message" (time stamps and padding dropped).
std::vector<std::string> sessionLogEntries(const std::filesystem::path& file);

// Every user folder inside one temporary root.
class TempFolders final : public platform::Folders {
 public:
  explicit TempFolders(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path home() const override { return root_ / "home"; }
  std::filesystem::path documents() const override { return root_ / "home" / "Documents"; }
  std::filesystem::path localAppData() const override { return root_ / "home" / ".local/share"; }
  std::filesystem::path cache() const override { return root_ / "home" / ".cache"; }
  std::filesystem::path temp() const override { return root_ / "tmp"; }

 private:
  std::filesystem::path root_;
};

// Dialogs answered from a script; records what was shown. An empty script answers "".
class ScriptedDialogs final : public platform::Dialogs {
 public:
  struct Answer {
    std::string text;
    bool fails = false;  // the dialog could not be shown
  };
  void script(std::vector<Answer> answers);
  std::vector<platform::MessageDialogOptions> shown() const;
  std::vector<platform::FileDialogOptions> fileDialogs() const;

  Result<std::string> message(const platform::MessageDialogOptions& options) override;
  Result<std::string> openFile(const platform::FileDialogOptions& options) override;
  Result<std::string> saveFile(const platform::FileDialogOptions& options) override;

 private:
  Result<std::string> next();
  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<platform::MessageDialogOptions> shown_;
  std::vector<platform::FileDialogOptions> file_dialogs_;
};

class RecordingShell final : public platform::Shell {
 public:
  void restoreAndShowWindow() override;
  Result<> openUrl(const std::string& url) override;
  int restores() const;
  std::vector<std::string> urls() const;

 private:
  mutable std::mutex mutex_;
  int restores_ = 0;
  std::vector<std::string> urls_;
};

}  // namespace cuvelo::testing
