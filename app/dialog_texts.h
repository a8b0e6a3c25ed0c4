#pragma once

#include <string>
#include <string_view>

namespace cuvelo::app {

// The texts of the program's own dialogs (the save dialog's title, the close and the quit
// questions and their buttons), in the UI language. They live here, where the dialogs are
// built: the quit question comes from the window's close button, when the page is not asked.
struct DialogTexts {
  std::string_view save_as_title;
  std::string_view unsaved_title;
  std::string_view save_before_quit;
  std::string_view save_before_close;
  std::string_view quit_unsaved_title;
  std::string_view quit_unsaved_message;
  std::string_view close_unsaved_title;
  std::string_view close_unsaved_message;
  std::string_view yes;
  std::string_view no;
  std::string_view cancel;
};

// The texts of a language code of the settings ("EN", "DE", …, any case); German, the UI's own
// fallback, for a code the UI does not know.
const DialogTexts& dialogTexts(std::string_view language);

// Whether a dialog's answer (trimmed, in lower case) is the button `caption`, or one of the two
// words the hosts have always answered for it ("ja"/"yes", "nein"/"no"), whatever the language.
bool isAnswer(const std::string& answer, std::string_view caption, std::string_view german,
              std::string_view english);

}  // namespace cuvelo::app
