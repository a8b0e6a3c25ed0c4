#pragma once

// Small text helpers for ASCII-level rules: trimming blanks, case-folding names and extensions,
// the last part of a path. They never look at bytes past 0x7F, so UTF-8 text passes unchanged
// whatever locale the process runs in (GTK sets the user's locale, where std::tolower would
// fold Latin-1 bytes of a single-byte locale).

#include <string>
#include <string_view>

namespace cuvelo::core {

// What std::isspace takes in the C locale.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

// `text` without any of `blanks` at either end (at its end only for trimEnd).
std::string_view trim(std::string_view text, std::string_view blanks = kBlanks);
std::string_view trimEnd(std::string_view text, std::string_view blanks = kBlanks);

// A-Z folded to a-z; every other byte as it was.
char toLowerAscii(char c);
std::string toLowerAscii(std::string_view text);
// a-z folded to A-Z; every other byte as it was.
std::string toUpperAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// What follows the last '/' or '\\' (vMix on Windows writes backslashes); all of `path` when
// there is neither.
std::string_view baseName(std::string_view path);

}  // namespace cuvelo::core
