#pragma once

// UTF-8 checks and repair for text that comes from outside (vMix, files, file names, command
// lines): nothing past these helpers may assume that such bytes are valid UTF-8, because every
// JSON encoder and YAML reader downstream refuses or throws on them.

#include <cstddef>
#include <string>
#include <string_view>

namespace cuvelo::core {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates (U+D800 … U+DFFF), nothing
// past U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view text);

// `text` with every ill-formed part replaced by U+FFFD, one replacement per maximal subpart
// (the practice of Unicode 15 §3.9 and of the WHATWG decoder): "\xe2\x82" is one U+FFFD,
// "\xc0\xaf" two. Valid text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// Replaces in place; returns whether anything changed. No copy when the text is valid.
bool makeValidUtf8(std::string& text);

// The length of the well-formed sequence that starts at byte `i` of `text` (1 to 4), or 0 when
// the bytes there are ill-formed.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// Appends the UTF-8 form of `code` (a scalar value; a surrogate or a value past U+10FFFF
// appends U+FFFD).
void appendUtf8(std::string& out, char32_t code);

}  // namespace cuvelo::core
