#pragma once

// Where the vMix subsystem's operations leave their trace: the session log's lines and command
// records, and the in-memory command list the UI's command log view shows. The application keeps
// the logs and supplies the one implementation.

#include <string>

#include "vmix/command_client.h"

namespace cuvelo::vmix {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One session log line; with no session log open the line is reported as lost.
  virtual void line(const std::string& category, const std::string& message) = 0;
  // One session log line of routine trace, left out without a word while no session log is open.
  virtual void trace(const std::string& category, const std::string& message) = 0;
  // A command record in the session log: what went where with which parameters, and the result.
  virtual void command(const std::string& type, const std::string& command,
                       const CommandParams& params, bool success, const std::string& response) = 0;
  // An entry of the in-memory command list.
  virtual void listEntry(const std::string& type, const std::string& command,
                         const std::string& params_text, bool success,
                         const std::string& response) = 0;
};

}  // namespace cuvelo::vmix
