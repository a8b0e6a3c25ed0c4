#include "app/command_line.h"

#include "core/text.h"
#include "core/utf8.h"

namespace cuvelo::app {

std::string trimLower(const std::string& text) {
  return core::toLowerAscii(core::trim(text, " \t\r\n"));
}

void printStartLines(const std::vector<std::string>& argv, std::ostream& out) {
  out << "Starting Cuvelo, Args: " << argv.size() << '\n';
  for (size_t i = 0; i < argv.size(); ++i) out << "  Arg[" << i << "]: " << argv[i] << '\n';
  out.flush();
}

std::optional<std::string> findStartupFile(const std::vector<std::string>& argv, std::ostream& out,
                                           const std::function<bool(const std::string&)>& exists) {
  for (size_t i = 1; i < argv.size(); ++i) {
    // The path travels to the page as JSON, which holds only UTF-8: a name in another encoding
    // is taken with U+FFFD for its bad bytes (and then is not found) rather than becoming a
    // current file that no event or reply could carry.
    const std::string arg = core::toValidUtf8(argv[i]);
    const std::string lower = core::toLowerAscii(arg);
    if (!lower.ends_with(".cuvelo") && !lower.ends_with(".yaml")) continue;
    if (exists(arg)) {
      out << "📂 Found file to open: " << arg << std::endl;
      return arg;
    }
    out << "⚠️ File not found: " << arg << std::endl;
  }
  return std::nullopt;
}

}  // namespace cuvelo::app
