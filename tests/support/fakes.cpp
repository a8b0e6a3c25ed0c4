/*
 * Implements the test doubles for the platform interfaces, a temporary folder and a reader for
 * session logs. The doubles record what the code under test asks for and answer from values the
 * test set beforehand. Their public methods take the object's mutex and the getters return copies,
 * so a test can look at them while other threads still use them.
 */
#include "tests/support/fakes.h"

#include <fstream>
#include <random>
#include <regex>

namespace cuvelo::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("cuvelo-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all does not throw for file system errors, which would end the
  // program from a destructor; a folder that cannot be removed stays behind.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Lines that do not fit the pattern are skipped, and a file that cannot be opened gives an empty
// list. For example "[18:30:00] [NET  ] up" becomes "NET up".
std::vector<std::string> sessionLogEntries(const std::filesystem::path& file) {
  static const std::regex kLine(R"(^\[[^\]]+\] \[(\S+) *\] (.*)$)");
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, kLine)) lines.push_back(m[1].str() + " " + m[2].str());
  }
  return lines;
}

void ScriptedDialogs::script(std::vector<Answer> answers) {
  std::lock_guard lock(mutex_);
  // Replaces answers left from an earlier script; the recorded dialogs are kept.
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

// Callers hold mutex_ already; locking it again here would deadlock, as std::mutex is not
// recursive. Each answer is used once.
Result<std::string> ScriptedDialogs::next() {
  if (answers_.empty()) return std::string();
  Answer a = answers_.front();
  answers_.pop_front();
  if (a.fails) return fail("dialog failed");
  return a.text;
}

Result<std::string> ScriptedDialogs::message(const platform::MessageDialogOptions& options) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer is taken, so a dialog scripted to fail is listed too.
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

platform::Clock::WallTime FakeClock::now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

platform::Clock::MonotonicTime FakeClock::monotonic() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

void FakeClock::set(WallTime time) {
  std::lock_guard lock(mutex_);
  // The monotonic clock stays where it is, as when somebody changes the system time.
  wall_ = time;
}

void FakeClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  wall_ += std::chrono::duration_cast<WallTime::duration>(by);
  monotonic_ += std::chrono::duration_cast<MonotonicTime::duration>(by);
}

void FakeProcessRunner::script(std::vector<Result<platform::ProcessResult>> answers) {
  std::lock_guard lock(mutex_);
  answers_.assign(answers.begin(), answers.end());
}

std::vector<platform::ProcessRequest> FakeProcessRunner::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Result<platform::ProcessResult> FakeProcessRunner::run(const platform::ProcessRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (answers_.empty()) return platform::ProcessResult{};
  Result<platform::ProcessResult> answer = answers_.front();
  // The last answer stays in the queue: a script of A, B answers A, B, B and so on.
  if (answers_.size() > 1) answers_.pop_front();
  return answer;
}

}  // namespace cuvelo::testing
