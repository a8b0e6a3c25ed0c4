#include "core/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cuvelo::core {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// The length of the well-formed sequence at `i`, or 0 when it is ill-formed; `subpart` is then
// the length of its maximal subpart (at least 1), the bytes one U+FFFD stands for.
std::size_t sequenceAt(std::string_view text, std::size_t i, std::size_t& subpart) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  subpart = 1;
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead (Unicode Table 3-7): this is what rules out
  // overlong forms, surrogates and values past U+10FFFF.
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;  // a continuation byte, C0, C1 or F5 … FF
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const std::uint8_t b = byte(i + k);
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xbf)) return 0;
    subpart = k + 1;
  }
  return length;
}

// Position of the first ill-formed byte, or text.size().
std::size_t firstInvalid(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // Runs of ASCII, eight bytes at a time: nearly all of a vMix document or a plan.
    while (i + 8 <= n) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    std::size_t subpart = 0;
    const std::size_t length = sequenceAt(text, i, subpart);
    if (length == 0) return i;
    i += length;
  }
  return n;
}

void appendRepaired(std::string& out, std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    std::size_t subpart = 0;
    const std::size_t length = sequenceAt(text, i, subpart);
    if (length == 0) {
      out += kReplacement;
      i += subpart;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  std::size_t subpart = 0;
  return i < text.size() ? sequenceAt(text, i, subpart) : 0;
}

bool isValidUtf8(std::string_view text) {
  return firstInvalid(text) == text.size();
}

std::string toValidUtf8(std::string_view text) {
  const std::size_t bad = firstInvalid(text);
  std::string out;
  if (bad == text.size()) {
    out.assign(text);
    return out;
  }
  out.reserve(text.size() + 8);
  out.append(text, 0, bad);
  appendRepaired(out, text, bad);
  return out;
}

bool makeValidUtf8(std::string& text) {
  const std::size_t bad = firstInvalid(text);
  if (bad == text.size()) return false;
  std::string out;
  out.reserve(text.size() + 8);
  out.append(text, 0, bad);
  appendRepaired(out, text, bad);
  text = std::move(out);
  return true;
}

void appendUtf8(std::string& out, char32_t code) {
  if ((code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
    out += kReplacement;
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace cuvelo::core
