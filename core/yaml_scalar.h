#pragma once

// How a plain (unquoted) YAML scalar reads, shared by the plan reader and writer and the
// settings: the writer quotes every text that a reader would take for something else, and the
// reader types the values of free objects by the same rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cuvelo::core::yaml {

bool isNullWord(std::string_view text);               // ~, null, Null, NULL (and the empty scalar)
std::optional<bool> coreBool(std::string_view text);  // true, True, TRUE, false, …
// The older YAML words for flags (yes, no, on, off and their case forms); accepted in flag
// fields and always quoted in text.
std::optional<bool> legacyBool(std::string_view text);
// Decimal with an optional sign, or 0x…/0o…; nullopt when not an integer or out of range.
std::optional<std::int64_t> integer(std::string_view text);
// Whether the text has the form of an integer, whatever its size.
bool looksLikeInteger(std::string_view text);
// 1.5, -.5, 1e3, .inf, -.Inf, .nan …
std::optional<double> floatingPoint(std::string_view text);

// Whether a text must be quoted so that it reads back as the same text.
bool needsQuotes(std::string_view text);

// yaml-cpp 0.7 unescapes \N and \_ into the single bytes 0x85 and 0xA0 instead of the UTF-8 of
// U+0085 and U+00A0. In a scalar read from a document that was valid UTF-8 those are the only
// ill-formed bytes; this puts the code points in their place. Anything else ill-formed becomes
// U+FFFD, so the result is always valid UTF-8.
std::string repairYamlCppScalar(std::string_view scalar);

// Writes a number so that it reads back as a floating-point value ("5.0", "1e+20", ".nan").
void appendFloat(std::string& out, double value);

}  // namespace cuvelo::core::yaml
