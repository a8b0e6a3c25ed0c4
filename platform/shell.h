#pragma once

#include <string>

#include "platform/error.h"

namespace cuvelo::platform {

// What the application asks of the window it lives in.
class Shell {
 public:
  virtual ~Shell() = default;
  // Brings the window back from the minimised state and to the front.
  virtual void restoreAndShowWindow() = 0;
  // Opens an http(s) or mailto URL in the system's browser.
  virtual Result<> openUrl(const std::string& url) = 0;
};

// Only web and mail addresses leave the application; anything else (file:, a program path)
// could start a program on the operator's machine.
bool isOpenableUrl(const std::string& url);

// A "file://" URL that names an existing folder: shown in the file manager, nothing runs.
bool isOpenableFolderUrl(const std::string& url);

}  // namespace cuvelo::platform
