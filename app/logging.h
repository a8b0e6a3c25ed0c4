#pragma once

// The three records of a session: the session log file (general lines and command records), the
// playback log file (which input was on air when) and the in-memory list of the last vMix command
// results that the UI's command log view shows.
//
// Logs live in <local app data>/Cuvelo/logs (else <temp>/Cuvelo-logs), one pair of files per
// start-up date, appended to by every session of that day.
//
// The two logging settings switch their log off:
// * enable_command_logging false drops the routine trace of commands that worked (the
//   "VMIX_<X>_OK" command lines of vMix sends, whichever road they took, the sender's "VMIX_URL"
//   lines, "VMIX_<X>_TRY", "LEDVIZ_TRY", and successful command records). Failures
//   ("VMIX_<X>_FAIL", failed records) are still written: a cut that did not happen during a show
//   is what the log is read for afterwards. All other session lines stay.
// * enable_playback_logging false leaves the playback log closed and the playback monitor, which
//   only feeds that log, stopped.
// The in-memory command list is a live view, not a log, and is kept either way.

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/json_codec.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/folders.h"

namespace cuvelo::app {

class ConfigStore;

// One entry of the in-memory command log.
struct LogEntry {
  std::chrono::system_clock::time_point timestamp;
  std::string type;       // always empty
  std::string vmix_type;  // "main", "ads" or "letviz"
  std::string command;
  std::string message;  // parameters text + " - " + response
  bool success = false;
};
// JSON keys timestamp (RFC 3339 local time with milliseconds), type, vmix_type, command, message,
// success.
codec::json encodeJson(const LogEntry& entry);
void decodeJson(const codec::json& j, LogEntry& out, const std::string& path);

// True for the categories of the routine command trace that enable_command_logging switches off.
bool isCommandTraceCategory(const std::string& category);

class Logging {
 public:
  static constexpr size_t kMaxCommandEntries = 100;
  // GetRecentLogEntries stops reading at a longer line.
  static constexpr size_t kMaxLineLength = 64 * 1024;

  // `clock` stamps every line and names the day's files.
  Logging(platform::Folders& folders, std::ostream& out,
          const platform::Clock& clock = platform::systemClock());
  ~Logging();
  Logging(const Logging&) = delete;
  Logging& operator=(const Logging&) = delete;

  // The logging settings are read from here when the logs open; without it, or when the file
  // cannot be read, both logs are on.
  void useConfig(const ConfigStore& config);

  // The playback monitor, which writes the playback log; it is started whenever the playback log
  // opens and stopped before the logs close.
  void setPlaybackMonitor(std::function<void()> start, std::function<void()> stop,
                          std::function<bool()> running);

  // initializeLogging: opens (or reopens) both logs. Errors: "cannot create any log directory:
  // %w", "cannot create command log: %w". A playback log that cannot be opened is only printed.
  Result<> initialize();
  // "Cuvelo shutting down" (SYSTEM), then the monitor stops and both files close.
  void shutdown();

  bool sessionOpen() const;
  bool playbackOpen() const;

  // Log: "[YYYY-MM-DD HH:MM:SS.mmm] [CATEGORY    ] message", flushed to disk.
  void log(const std::string& category, const std::string& message);
  // LogCommand: a command record in the session log.
  void logCommand(const std::string& type, const std::string& command,
                  const std::map<std::string, std::string>& params, bool success,
                  const std::string& response);
  // The in-memory list (logCommand of the vMix and LED-wall clients): at most 100, oldest first.
  void addCommandEntry(const std::string& type, const std::string& command,
                       const std::string& params_text, bool success, const std::string& response);
  // "DD/MM/YY HH:MM:SS text" in the playback log.
  void logPlayback(const std::string& text);

  std::vector<LogEntry> commandLog() const;
  void clearCommandLog();
  // "logs": <local app data>/Cuvelo/logs (also while the fallback folder is in use); "current":
  // the session log. Both empty without a session log.
  std::map<std::string, std::string> logPaths() const;
  // The last `count` lines of the session log. Errors: "no active session log", the open error.
  Result<std::vector<std::string>> recentLines(int count) const;
  void testLogging();
  // UpdateLoggingSettings: stops the monitor, closes both logs, stores the flags in the
  // configuration and opens the logs again with them. The opening's error wins; otherwise the
  // error of storing the flags (a broken config.yaml is not overwritten for this).
  Result<> updateSettings(bool command_logging, bool playback_logging, ConfigStore& config);

 private:
  struct Settings {
    bool command_logging = true;
    bool playback_logging = true;
  };
  struct LogFile {
    int fd = -1;
    std::filesystem::path path;
  };

  Result<> open(Settings settings);
  void closeFiles();
  void startMonitorUnlessRunning();
  void stopMonitorIfRunning();
  bool writeLocked(LogFile& file, const std::string& text, size_t* written);
  void print(const std::string& line) const;
  std::filesystem::path preferredFolder() const;

  platform::Folders& folders_;
  std::ostream& out_;
  const platform::Clock& clock_;

  mutable std::mutex config_mutex_;
  const ConfigStore* config_ = nullptr;
  std::atomic<bool> command_logging_{true};

  mutable std::mutex session_mutex_;
  LogFile session_;

  mutable std::mutex playback_mutex_;
  LogFile playback_;

  mutable std::mutex entries_mutex_;
  std::deque<LogEntry> entries_;

  mutable std::mutex monitor_mutex_;
  std::function<void()> monitor_start_;
  std::function<void()> monitor_stop_;
  std::function<bool()> monitor_running_;
};

}  // namespace cuvelo::app
