/*
 * Recognises the type a plain YAML scalar reads as, by matching characters alone and keeping no
 * state between calls. One group of functions converts text and returns an empty optional when the
 * form does not match; another only tests the form and accepts more spellings than the converters
 * do. The quoting decision joins both groups with the timestamp parser, so a form added to a
 * reader must be caught there too. Float output and scalar repair are separate helpers for writing
 * and for yaml-cpp's results.
 */
#include "core/yaml_scalar.h"

#include <charconv>
#include <cmath>

#include "core/timestamp.h"
#include "core/utf8.h"

namespace cuvelo::core::yaml {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// All of `text` consists of characters accepted by `ok`, and there is at least one.
template <class Pred>
bool allOf(std::string_view text, Pred ok) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!ok(c)) return false;
  }
  return true;
}

// Drops one sign at most: "+-5" becomes "-5", which the digit tests that follow then reject.
std::string_view dropSign(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

// 12:30, 1:00:00, 190:20:30.15 — numbers in base 60 for YAML 1.1 readers.
bool looksSexagesimal(std::string_view text) {
  text = dropSign(text);
  // The leading digit has to be checked here because the parts below also accept "_"; "_1:30" is
  // text.
  if (text.empty() || !isDigit(text[0])) return false;
  const auto dot = text.find('.');
  if (dot != std::string_view::npos) {
    const auto fraction = text.substr(dot + 1);
    if (!fraction.empty() && !allOf(fraction, [](char c) { return isDigit(c) || c == '_'; })) {
      return false;
    }
    text = text.substr(0, dot);
  }
  if (text.find(':') == std::string_view::npos) return false;
  std::size_t start = 0;
  // With "<=" the empty part after a trailing colon is examined too: for "12:" the second pass
  // starts at 3, the size, finds no digits and rejects the text.
  while (start <= text.size()) {
    const auto end = std::min(text.find(':', start), text.size());
    if (!allOf(text.substr(start, end - start), [](char c) { return isDigit(c) || c == '_'; })) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool looksDecimalFloat(std::string_view text) {
  text = dropSign(text);
  std::size_t i = 0;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++int_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++frac_digits;
    // A point needs a digit on at least one side: "5." and ".5" pass, "." and "-." do not.
    if (int_digits == 0 && frac_digits == 0) return false;
  } else if (int_digits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Leftover characters mean no match: "1.2.3" stops at the second point, index 3 of 5.
  return i == text.size();
}

bool isIndicator(char c) {
  using namespace std::string_view_literals;
  return "-?:,[]{}#&*!|>'\"%@`"sv.find(c) != std::string_view::npos;
}

// Characters a plain scalar cannot carry: C0 controls, DEL, and the Unicode line breaks, C1
// controls and byte-order mark that YAML treats specially.
bool hasSpecialCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      return true;  // U+0080 … U+009F, including NEL
    }
    // Near the end substr returns fewer than three bytes, so a cut-off sequence compares unequal
    // and nothing is read past the text.
    if (c == 0xe2 && text.substr(i, 3) == "\xe2\x80\xa8") return true;  // U+2028
    if (c == 0xe2 && text.substr(i, 3) == "\xe2\x80\xa9") return true;  // U+2029
    if (c == 0xef && text.substr(i, 3) == "\xef\xbb\xbf") return true;  // U+FEFF
  }
  return false;
}

}  // namespace

bool isNullWord(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

std::optional<bool> coreBool(std::string_view text) {
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  return std::nullopt;
}

std::optional<bool> legacyBool(std::string_view text) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kTrue[] = {"y"sv,   "Y"sv,  "yes"sv, "Yes"sv,
                                               "YES"sv, "on"sv, "On"sv,  "ON"sv};
  static constexpr std::string_view kFalse[] = {"n"sv,  "N"sv,   "no"sv,  "No"sv,
                                                "NO"sv, "off"sv, "Off"sv, "OFF"sv};
  // The longest word has three letters, so longer text skips the comparisons.
  if (text.size() > 3) return std::nullopt;
  for (const auto word : kTrue) {
    if (text == word) return true;
  }
  for (const auto word : kFalse) {
    if (text == word) return false;
  }
  return std::nullopt;
}

std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0o")) {
    base = text[1] == 'x' ? 16 : 8;
    first += 2;
    // from_chars accepts a minus of its own, so without this test "0x-5" would read as -5.
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  } else {
    // Digits only, so "1_000" and "-0x10" give nullopt here although looksLikeInteger accepts
    // both. Leading zeros stay decimal: "010" is 10.
    if (!allOf(dropSign(text), isDigit)) return std::nullopt;
    // from_chars takes "-" but not "+". Reading *first is valid because allOf has already required
    // a digit.
    if (*first == '+') ++first;
  }
  const auto [end, error] = std::from_chars(first, last, value, base);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

bool looksLikeInteger(std::string_view text) {
  const auto digits = dropSign(text);
  if (!digits.empty() && isDigit(digits[0]) &&
      allOf(digits, [](char c) { return isDigit(c) || c == '_'; })) {
    return true;
  }
  // More than two characters means something follows the prefix; "0x" alone is text.
  if (digits.size() > 2 && digits[0] == '0') {
    const auto rest = digits.substr(2);
    switch (digits[1]) {
      case 'x':
        return allOf(rest, [](char c) { return isHexDigit(c) || c == '_'; });
      case 'o':
        return allOf(rest, [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
      case 'b':
        return allOf(rest, [](char c) { return c == '0' || c == '1' || c == '_'; });
      default:
        break;
    }
  }
  return false;
}

std::optional<double> floatingPoint(std::string_view text) {
  const auto unsigned_part = dropSign(text);
  const bool negative = !text.empty() && text[0] == '-';
  if (unsigned_part == ".inf" || unsigned_part == ".Inf" || unsigned_part == ".INF") {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return std::nan("");
  // This check must come before from_chars, which would also accept words such as "inf" and "nan".
  // Whole numbers pass it, so "5" gives 5.0 and a caller that tells the types apart has to try
  // integer() first.
  if (!looksDecimalFloat(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (end != unsigned_part.data() + unsigned_part.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) value = HUGE_VAL;  // 1e999 reads as infinity
  return negative ? -value : value;
}

bool needsQuotes(std::string_view text) {
  if (text.empty()) return true;
  const char first = text.front();
  const char last = text.back();

  // Would read as another type. Numbers, base-60 numbers and timestamps start with a digit,
  // a sign or a point; the words for null and the flags have at most five letters.
  if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
    if (looksLikeInteger(text) || floatingPoint(text) || looksSexagesimal(text) ||
        Timestamp::parseYaml(text)) {
      return true;
    }
  } else if (text.size() <= 5) {
    // The optionals are tested for holding a value, not for the value itself: "no" yields false
    // and still needs quotes.
    if (isNullWord(text) || coreBool(text) || legacyBool(text) || text == "<<" || text == "=") {
      return true;
    }
  }

  // Would not read as a plain scalar at all, or not as the same text.
  if (isIndicator(first) || first == ' ' || last == ' ' || last == ':') return true;
  // Three points at the start of a line can end a document. The matching "---" is already caught
  // as an indicator.
  if (text.starts_with("...")) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == ':' && i + 1 < text.size() && text[i + 1] == ' ') return true;  // "a: b"
    if (c == ' ' && i + 1 < text.size() && text[i + 1] == '#') return true;  // "a #b"
    // The window covers the longest sequence looked for. It may reach into the next character,
    // which this loop would visit anyway.
    if (c >= 0xc2 && hasSpecialCharacter(text.substr(i, 3))) return true;
  }
  return false;
}

void appendFloat(std::string& out, double value) {
  if (std::isnan(value)) {
    out += ".nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-.inf" : ".inf";
    return;
  }
  // The shortest form that reads back as the same double takes at most 24 characters, as in
  // "-2.2250738585072014e-308", so the conversion cannot run out of room.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
  out += digits;
  // A value of 5 comes out as "5", which integer() would claim; the suffix keeps it a float.
  // "1e+20" already has its "e".
  if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string repairYamlCppScalar(std::string_view scalar) {
  if (core::isValidUtf8(scalar)) return std::string(scalar);
  std::string out;
  out.reserve(scalar.size() + 4);
  for (std::size_t i = 0; i < scalar.size();) {
    // Whole sequences are copied first, so the 0xA0 that ends "à" (C3 A0) is not mistaken for a
    // lone byte.
    if (const std::size_t length = core::utf8SequenceLength(scalar, i); length != 0) {
      out.append(scalar, i, length);
      i += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(scalar[i]);
    core::appendUtf8(out, byte == 0x85 || byte == 0xa0 ? char32_t{byte} : char32_t{0xfffd});
    // Advances by one byte, so a truncated "\xe2\x82" becomes two U+FFFD here, where toValidUtf8
    // writes one.
    ++i;
  }
  return out;
}

}  // namespace cuvelo::core::yaml
