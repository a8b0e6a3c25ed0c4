#include "app/operations.h"

namespace cuvelo::app {

void registerLoggingOperations(OperationContext& context) {
  bridge::Bridge& bridge = context.bridge;
  Logging& logging = context.logging;
  ConfigStore& config = context.config;
  // LogMessage(message) -> nothing. The UI's own lines ("[PLAYBACK] ...") under category "VMIX";
  // dropped while there is no session log.
  bridge.add("LogMessage", [&logging](const std::string& message) {
    if (logging.sessionOpen()) logging.log("VMIX", message);
  });

  // LogEvent(category, message) -> nothing. One session log line; dropped without a session log.
  bridge.add("LogEvent", [&logging](const std::string& category, const std::string& message) {
    if (logging.sessionOpen()) logging.log(category, message);
  });

  // GetCommandLog() -> list of LogEntry, oldest first (at most 100).
  bridge.add("GetCommandLog", [&logging]() { return logging.commandLog(); });

  // ClearCommandLog() -> nothing. Empties the in-memory command list.
  bridge.add("ClearCommandLog", [&logging]() { logging.clearCommandLog(); });

  // GetLogPaths() -> {"logs": folder, "current": session log file}; both "" without a session log.
  bridge.add("GetLogPaths", [&logging]() { return logging.logPaths(); });

  // GetRecentLogEntries(count) -> list of the session log's last `count` lines (fewer when the
  // file has fewer). Errors: "no active session log", or the open error of the file.
  bridge.add("GetRecentLogEntries", [&logging](int count) { return logging.recentLines(count); });

  // UpdateLoggingSettings(commandLogging, playbackLogging) -> nothing. Closes both logs, stores
  // the flags as enable_command_logging and enable_playback_logging and opens the logs again
  // with them. Errors: those of opening the logs ("cannot create any log directory: %w",
  // "cannot create command log: %w"), else those of storing the flags (LoadConfig's or
  // SaveConfig's).
  bridge.add("UpdateLoggingSettings", [&logging, &config](bool command, bool playback) {
    return logging.updateSettings(command, playback, config);
  });

  // TestLogging() -> nothing. Two "TEST" lines in the session log.
  bridge.add("TestLogging", [&logging]() { logging.testLogging(); });
}

}  // namespace cuvelo::app
