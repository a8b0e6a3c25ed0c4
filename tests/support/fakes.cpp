#include "tests/support/fakes.h"

#include <random>

namespace cuvelo::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("cuvelo-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ScriptedDialogs::script(std::vector<Answer> answers) {
  std::lock_guard lock(mutex_);
  answers_.assign(answers.begin(), answers.end());
}

std::vector<platform::MessageDialogOptions> ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<platform::FileDialogOptions> ScriptedDialogs::fileDialogs() const {
  std::lock_guard lock(mutex_);
  return file_dialogs_;
}

Result<std::string> ScriptedDialogs::next() {
  if (answers_.empty()) return std::string();
  Answer a = answers_.front();
  answers_.pop_front();
  if (a.fails) return fail("dialog failed");
  return a.text;
}

Result<std::string> ScriptedDialogs::message(const platform::MessageDialogOptions& options) {
  std::lock_guard lock(mutex_);
  shown_.push_back(options);
  return next();
}

Result<std::string> ScriptedDialogs::openFile(const platform::FileDialogOptions& options) {
  std::lock_guard lock(mutex_);
  file_dialogs_.push_back(options);
  return next();
}

Result<std::string> ScriptedDialogs::saveFile(const platform::FileDialogOptions& options) {
  std::lock_guard lock(mutex_);
  file_dialogs_.push_back(options);
  return next();
}

void RecordingShell::restoreAndShowWindow() {
  std::lock_guard lock(mutex_);
  ++restores_;
}

Result<> RecordingShell::openUrl(const std::string& url) {
  std::lock_guard lock(mutex_);
  urls_.push_back(url);
  return {};
}

int RecordingShell::restores() const {
  std::lock_guard lock(mutex_);
  return restores_;
}

std::vector<std::string> RecordingShell::urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

}  // namespace cuvelo::testing
