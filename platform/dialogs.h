#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace cuvelo::platform {

enum class DialogKind { Info, Warning, Error, Question };

struct MessageDialogOptions {
  DialogKind kind = DialogKind::Info;
  std::string title;
  std::string message;
  // Question dialogs: the captions of the yes and the no button. The pressed caption is the
  // answer; closing the dialog (Escape, window close) answers "".
  std::string default_button;
  std::string cancel_button;
  // Question dialogs: the captions in the order shown, when the dialog names them itself (three
  // buttons, or captions in the UI language); empty leaves them to `questionButtons`' rule.
  std::vector<std::string> buttons{};
};

struct FileFilter {
  std::string display_name;
  std::string pattern;  // "*.cuvelo;*.yaml"
};

struct FileDialogOptions {
  std::string title;
  std::string default_directory;
  std::string default_filename;
  std::vector<FileFilter> filters;
};

// Native dialogs of the host. Every call blocks until the user answers; a cancelled file dialog
// answers "" (not an error). An error means the dialog could not be shown at all.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual Result<std::string> message(const MessageDialogOptions& options) = 0;
  virtual Result<std::string> openFile(const FileDialogOptions& options) = 0;
  virtual Result<std::string> saveFile(const FileDialogOptions& options) = 0;
};

// The captions a question dialog offers: its own `buttons` when it names them, else yes and no:
// German dialogs get German buttons, everything else "Yes"/"No".
std::vector<std::string> questionButtons(const MessageDialogOptions& options);

const char* dialogKindName(DialogKind kind);

}  // namespace cuvelo::platform
