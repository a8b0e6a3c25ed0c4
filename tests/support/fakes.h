#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/network_interfaces.h"
#include "platform/process.h"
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

// A clock that stands still until a test moves it; both clocks move together.
class FakeClock final : public platform::Clock {
 public:
  // 2025-05-01 18:30:00 UTC: a show evening.
  explicit FakeClock(WallTime start = WallTime(std::chrono::seconds(1746124200))) : wall_(start) {}
  WallTime now() const override;
  MonotonicTime monotonic() const override;
  void set(WallTime time);
  void advance(std::chrono::nanoseconds by);

 private:
  mutable std::mutex mutex_;
  WallTime wall_;
  MonotonicTime monotonic_{};
};

// Answers each run from a script (the last answer repeats; none: exit status 0, no output) and
// records what was asked.
class FakeProcessRunner final : public platform::ProcessRunner {
 public:
  void script(std::vector<Result<platform::ProcessResult>> answers);
  std::vector<platform::ProcessRequest> requests() const;
  Result<platform::ProcessResult> run(const platform::ProcessRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<Result<platform::ProcessResult>> answers_;
  std::vector<platform::ProcessRequest> requests_;
};

class FakeNetworkInterfaces final : public platform::NetworkInterfaces {
 public:
  explicit FakeNetworkInterfaces(std::vector<platform::InterfaceAddress> addresses = {})
      : addresses_(std::move(addresses)) {}
  std::vector<platform::InterfaceAddress> ipv4Addresses() const override { return addresses_; }

 private:
  std::vector<platform::InterfaceAddress> addresses_;
};

}  // namespace cuvelo::testing
