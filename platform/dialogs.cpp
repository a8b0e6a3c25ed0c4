#include "platform/dialogs.h"

namespace cuvelo::platform {

std::vector<std::string> questionButtons(const MessageDialogOptions& options) {
  if (!options.buttons.empty()) return options.buttons;
  auto german = [](const std::string& caption) { return caption == "Ja" || caption == "Nein"; };
  if (german(options.default_button) || german(options.cancel_button)) return {"Ja", "Nein"};
  return {"Yes", "No"};
}

const char* dialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Info:
      return "info";
    case DialogKind::Warning:
      return "warning";
    case DialogKind::Error:
      return "error";
    case DialogKind::Question:
      return "question";
  }
  return "info";
}

}  // namespace cuvelo::platform
