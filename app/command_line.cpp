#include "app/command_line.h"

#include <algorithm>

#include "core/utf8.h"

namespace cuvelo::app {

std::string toLowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return text;
}

std::string trimLower(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return toLowerAscii(text.substr(first, last - first + 1));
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
    const std::string lower = toLowerAscii(arg);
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
