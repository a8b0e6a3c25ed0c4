/*
 * Reads typed values straight from JSON text and writes them back as text, without building a tree
 * unless a json value is asked for. The reader moves one position through a view of the text; its
 * methods return false on anything they do not accept, and a caller should not count on the
 * position or the output after that. The writer appends to one string and either keeps UTF-8 or
 * escapes it, by its ascii setting. Accepted input and written output follow nlohmann's, so text
 * and tree can stand in for each other.
 */
#include "core/json_text.h"

#include <charconv>
#include <cstring>

namespace cuvelo::codec::text {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits the code point into groups of six bits from the right, with the length marked in the
// first byte. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The caller must not pass a
// surrogate, which is not checked here.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at `s` (a lead byte of 0x80 or above), 0 when it
// is not one: the byte ranges of RFC 3629, as nlohmann's lexer checks them.
std::size_t utf8Sequence(const unsigned char* s, std::size_t left) {
  const unsigned char b = s[0];
  auto cont = [&](std::size_t i, unsigned char lo, unsigned char hi) {
    return i < left && s[i] >= lo && s[i] <= hi;
  };
  // C0 and C1 are missing because they could only start an overlong form of an ASCII character.
  if (b >= 0xC2 && b <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
  // A second byte below A0 would spell a value under 0x800, which has a shorter form.
  if (b == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  }
  // A second byte above 9F would spell a surrogate, D800 to DFFF.
  if (b == 0xED) return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) {
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  }
  // The limit 8F keeps the value at or below U+10FFFF.
  if (b == 0xF4) return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// Expects a length of 2 to 4 that utf8Sequence() returned and checks nothing itself. E2 82 AC
// gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
std::uint32_t decodeUtf8(const unsigned char* s, std::size_t n) {
  if (n == 2) return ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
  if (n == 3) return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
  return ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
}

void appendEscapedCodepoint(std::string& out, std::uint32_t cp) {
  static const char* kHex = "0123456789abcdef";
  auto unit = [&](std::uint32_t u) {
    out.append("\\u");
    out.push_back(kHex[(u >> 12) & 0xF]);
    out.push_back(kHex[(u >> 8) & 0xF]);
    out.push_back(kHex[(u >> 4) & 0xF]);
    out.push_back(kHex[u & 0xF]);
  };
  if (cp <= 0xFFFF) {
    unit(cp);
  } else {
    // D7C0 is D800 less 0x40, which takes off the 0x10000 offset in the same step. For U+1F600 the
    // shift gives 0x7D and the low bits 0x200, so the pair is D83D DE00.
    unit(0xD7C0 + (cp >> 10));
    unit(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

// ---- Reader ----

void Reader::skipSpace() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

// Skips white space but leaves the token in place. The '\0' for the end can also be a real zero
// byte in the text, so atEnd() is the test for the end.
char Reader::peek() {
  skipSpace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool Reader::consume(char c) {
  if (peek() != c || pos_ >= text_.size()) return false;
  ++pos_;
  return true;
}

// Checks just the four letters: of nullx it takes null and leaves the x for whoever reads next.
bool Reader::consumeNull() {
  if (peek() != 'n') return false;
  if (text_.substr(pos_, 4) != "null") return false;
  pos_ += 4;
  return true;
}

bool Reader::atEnd() {
  skipSpace();
  return pos_ == text_.size();
}

bool Reader::readBool(bool& out) {
  const char c = peek();
  if (c == 't' && text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    out = true;
    return true;
  }
  if (c == 'f' && text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    out = false;
    return true;
  }
  return false;
}

// Decodes into out, working on a local index and storing the position only at the closing quote.
// On failure out may hold part of the string and the position may be behind the opening quote, so
// the read cannot simply be repeated.
bool Reader::readString(std::string& out) {
  if (!consume('"')) return false;
  out.clear();
  const char* s = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  for (;;) {
    // The run of bytes that stand for themselves.
    std::size_t run = i;
    while (run < n) {
      const auto b = static_cast<unsigned char>(s[run]);
      if (b < 0x20 || b == '"' || b == '\\' || b >= 0x80) break;
      ++run;
    }
    out.append(s + i, run - i);
    i = run;
    if (i >= n) return false;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '"') {
      pos_ = i + 1;
      return true;
    }
    // JSON wants control characters escaped, so a raw line break inside a string is refused.
    if (b < 0x20) return false;
    if (b >= 0x80) {
      const std::size_t len = utf8Sequence(reinterpret_cast<const unsigned char*>(s + i), n - i);
      if (len == 0) return false;
      out.append(s + i, len);
      i += len;
      continue;
    }
    // An escape.
    if (i + 1 >= n) return false;
    const char e = s[i + 1];
    i += 2;
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '/':
        out.push_back('/');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        // Reads four hex digits at i and steps over them; 00e9 gives 0xE9. It serves both halves
        // of a surrogate pair.
        auto unit = [&](std::uint32_t& u) {
          if (i + 4 > n) return false;
          u = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(s[i + k]);
            if (d < 0) return false;
            u = (u << 4) | static_cast<std::uint32_t>(d);
          }
          i += 4;
          return true;
        };
        std::uint32_t cp = 0;
        if (!unit(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i + 2 > n || s[i] != '\\' || s[i + 1] != 'u') return false;
          i += 2;
          std::uint32_t low = 0;
          if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
          // U+1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
}

// The key is a view either of the text or of scratch, so a caller may rely on it only until
// scratch is next changed.
bool Reader::readKey(std::string& scratch, std::string_view& key) {
  if (peek() != '"') return false;
  // Most keys are plain ASCII: a view of the text, no copy.
  const std::size_t start = pos_ + 1;
  std::size_t i = start;
  while (i < text_.size()) {
    const auto b = static_cast<unsigned char>(text_[i]);
    if (b < 0x20 || b == '\\' || b >= 0x80) break;
    if (b == '"') {
      key = text_.substr(start, i - start);
      pos_ = i + 1;
      return true;
    }
    ++i;
  }
  // The position has not moved past the opening quote yet, so readString() starts the key afresh.
  if (!readString(scratch)) return false;
  key = scratch;
  return true;
}

// Marks off a number by JSON's grammar and leaves the conversion to the caller. On failure the
// position stays at the start of the number.
bool Reader::numberToken(std::string_view& token, bool& is_float) {
  skipSpace();
  const std::size_t start = pos_;
  std::size_t i = pos_;
  const std::size_t n = text_.size();
  auto digit = [&](std::size_t k) { return k < n && text_[k] >= '0' && text_[k] <= '9'; };
  if (i < n && text_[i] == '-') ++i;
  if (!digit(i)) return false;
  // A leading zero ends the integer part, so 012 gives the token 0 and leaves 12 in the text.
  if (text_[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  is_float = false;
  if (i < n && text_[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
    is_float = true;
  }
  if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
    is_float = true;
  }
  token = text_.substr(start, i - start);
  pos_ = i;
  return true;
}

// Sets negative_value or value according to the sign and leaves the other alone. A fraction or
// exponent fails even when the value is whole, as in 1e2, and the position is then already behind
// the token.
bool Reader::readInteger(std::int64_t& negative_value, std::uint64_t& value, bool& negative) {
  std::string_view token;
  bool is_float = false;
  if (!numberToken(token, is_float) || is_float) return false;
  negative = token[0] == '-';
  if (negative) {
    // nlohmann reads a negative integer beyond 64 bits as a float.
    const auto [end, ec] =
        std::from_chars(token.data(), token.data() + token.size(), negative_value);
    return ec == std::errc() && end == token.data() + token.size();
  }
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size();
}

bool Reader::readNumberJson(json& out) {
  std::string_view token;
  bool is_float = false;
  if (!numberToken(token, is_float)) return false;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (!is_float) {
    // Negative numbers are stored as signed and the others as unsigned, the same kinds nlohmann's
    // parser picks.
    if (token[0] == '-') {
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec == std::errc() && end == last) {
        out = v;
        return true;
      }
    } else {
      std::uint64_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec == std::errc() && end == last) {
        out = v;
        return true;
      }
    }
  }
  // Floats, and integers beyond 64 bits, which nlohmann reads as floats; both this and its
  // strtod round correctly. Out of range (nlohmann refuses the overflow) goes to the tree path.
  double d = 0;
  const auto [end, ec] = std::from_chars(first, last, d);
  // 1e400 ends here, while 18446744073709551616, one more than 64 bits hold, has become a double.
  if (ec != std::errc() || end != last) return false;
  out = d;
  return true;
}

bool Reader::readJson(json& out) {
  switch (peek()) {
    case 'n':
      if (!consumeNull()) return false;
      out = nullptr;
      return true;
    case 't':
    case 'f': {
      bool b = false;
      if (!readBool(b)) return false;
      out = b;
      return true;
    }
    case '"': {
      std::string s;
      if (!readString(s)) return false;
      out = std::move(s);
      return true;
    }
    case '[': {
      out = json::array();
      auto& array = *out.get_ptr<json::array_t*>();
      return readArray([&](std::size_t) {
        // The element is created first and filled in place, which saves a move; nested reads touch
        // only that element, so the reference stays valid.
        array.emplace_back();
        return readJson(array.back());
      });
    }
    case '{': {
      out = json::object();
      auto& object = *out.get_ptr<json::object_t*>();
      return readObject([&](std::string_view key) {
        // nlohmann keeps the last of two equal keys.
        json v;
        if (!readJson(v)) return false;
        object.insert_or_assign(std::string(key), std::move(v));
        return true;
      });
    }
    default:
      return readNumberJson(out);
  }
}

// Checks the value as strictly as readJson() does but keeps nothing, so rawValue() can pass on the
// slice as valid JSON.
bool Reader::skipValue() {
  switch (peek()) {
    case 'n':
      return consumeNull();
    case 't':
    case 'f': {
      bool b = false;
      return readBool(b);
    }
    case '"': {
      std::string scratch;
      std::string_view ignored;
      return readKey(scratch, ignored);
    }
    case '[':
      return readArray([&](std::size_t) { return skipValue(); });
    case '{':
      return readObject([&](std::string_view) { return skipValue(); });
    default: {
      // A number nlohmann would refuse (a float beyond double's range) fails here as well.
      json ignored;
      return readNumberJson(ignored);
    }
  }
}

// Starts after leading white space and ends right behind the value; space inside the value stays.
// The result is a view of the reader's text.
bool Reader::rawValue(std::string_view& out) {
  skipSpace();
  const std::size_t start = pos_;
  if (!skipValue()) return false;
  out = text_.substr(start, pos_ - start);
  return true;
}

// ---- Writer ----

void Writer::integer(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and ec needs no check.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out_.append(buffer, end);
}

void Writer::unsignedInteger(std::uint64_t value) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out_.append(buffer, end);
}

void Writer::string(std::string_view value) {
  // Remembered so that a bad byte found late can undo what was already written.
  const std::size_t start = out_.size();
  out_.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const std::size_t n = value.size();
  std::size_t i = 0;
  while (i < n) {
    // The run of bytes that stand for themselves; UTF-8 is checked as it goes.
    std::size_t run = i;
    while (run < n && p[run] >= 0x20 && p[run] < 0x7F && p[run] != '"' && p[run] != '\\') ++run;
    out_.append(value.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const unsigned char b = p[i];
    if (b >= 0x80) {
      const std::size_t len = utf8Sequence(p + i, n - i);
      if (len == 0) {
        // Rare (a file's text that is not UTF-8): nlohmann's own replacement, byte for byte.
        out_.resize(start);
        out_.append(
            codec::json(std::string(value))
                .dump(-1, ' ', ascii_ == Ascii::kEscape, codec::json::error_handler_t::replace));
        // The replacement already brings both quotes, so the closing one below must be skipped.
        return;
      }
      if (ascii_ == Ascii::kKeepUtf8) {
        out_.append(value.data() + i, len);
      } else {
        appendEscapedCodepoint(out_, decodeUtf8(p + i, len));
      }
      i += len;
      continue;
    }
    switch (b) {
      case '"':
        out_.append("\\\"");
        break;
      case '\\':
        out_.append("\\\\");
        break;
      case '\b':
        out_.append("\\b");
        break;
      case '\f':
        out_.append("\\f");
        break;
      case '\n':
        out_.append("\\n");
        break;
      case '\r':
        out_.append("\\r");
        break;
      case '\t':
        out_.append("\\t");
        break;
      default:
        if (b == 0x7F && ascii_ == Ascii::kKeepUtf8) {
          out_.push_back(static_cast<char>(b));
        } else {
          // Other control characters, and DEL when escaping everything beyond ASCII.
          appendEscapedCodepoint(out_, b);
        }
        break;
    }
    ++i;
  }
  out_.push_back('"');
}

void Writer::json(const codec::json& value) {
  using Type = codec::json::value_t;
  switch (value.type()) {
    case Type::null:
      null();
      return;
    case Type::boolean:
      boolean(value.get<bool>());
      return;
    case Type::number_integer:
      integer(value.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      unsignedInteger(value.get<std::uint64_t>());
      return;
    case Type::string:
      string(value.get_ref<const std::string&>());
      return;
    case Type::array: {
      out_.push_back('[');
      bool first = true;
      for (const auto& v : value) {
        if (!first) out_.push_back(',');
        first = false;
        json(v);
      }
      out_.push_back(']');
      return;
    }
    case Type::object: {
      out_.push_back('{');
      bool first = true;
      for (const auto& [k, v] : value.get_ref<const codec::json::object_t&>()) {
        if (!first) out_.push_back(',');
        first = false;
        key(k);
        json(v);
      }
      out_.push_back('}');
      return;
    }
    default:
      // Floats (nlohmann's shortest round-trip form) and the rest: its own writer.
      out_.append(
          value.dump(-1, ' ', ascii_ == Ascii::kEscape, codec::json::error_handler_t::replace));
      return;
  }
}

// Expects finished JSON. Outside strings that is pure ASCII, so each byte beyond it lies in a
// string and can be escaped without parsing.
void Writer::jsonText(std::string_view text) {
  if (ascii_ == Ascii::kKeepUtf8) {
    out_.append(text);
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = i;
    while (run < n && p[run] < 0x7F) ++run;
    out_.append(text.data() + i, run - i);
    i = run;
    if (i >= n) break;
    // DEL is treated as a sequence of one, since string() escapes it in this mode too.
    const std::size_t len = p[i] == 0x7F ? 1 : utf8Sequence(p + i, n - i);
    if (len == 0) {
      // Not text of this writer: left as it is rather than guessed at.
      out_.push_back(text[i]);
      ++i;
      continue;
    }
    appendEscapedCodepoint(out_, len == 1 ? p[i] : decodeUtf8(p + i, len));
    i += len;
  }
}

// ---- Written ----

bool readJsonText(Reader& r, Written& out) {
  std::string_view raw;
  if (!r.rawValue(raw)) return false;
  // Copied, because the view lasts only as long as the reader's text.
  out.text = std::string(raw);
  return true;
}

void writeJsonText(Writer& w, const Written& value) {
  w.jsonText(value.text);
}

// Writes the tree back compactly, so the spacing may differ from what readJsonText() keeps.
void decodeJson(const json& j, Written& out, const std::string&) {
  out.text = j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json encodeJson(const Written& value) {
  return json::parse(value.text);
}

}  // namespace cuvelo::codec::text
