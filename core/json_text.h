#pragma once

// JSON text <-> typed values without a tree in between: the fast form of the codec for large
// values (a plan of 2,000 cues is about 7 MB of JSON). It reads and writes exactly what the tree
// codec (core/json_codec.h) does with nlohmann's parser and dump, and it is an accelerator only:
// reading answers false at the first thing it does not take as the tree codec would (a value of
// the wrong kind, an integer out of range, text nlohmann would refuse, nesting deeper than
// kMaxDepth), and the caller then takes the tree path, whose error messages stand. So a failure
// here never needs a message of its own.
//
// A type opts in by providing both halves, found by argument-dependent lookup:
//   bool readJsonText(codec::text::Reader& r, Cue& out);
//   void writeJsonText(codec::text::Writer& w, const Cue& value);
// Booleans, integers, text, nlohmann values, optionals, lists and maps of text keys of such
// types have both halves here.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json_codec.h"

namespace cuvelo::codec::text {

// Whether the writer escapes every character beyond ASCII (\u00e4), as the desktop host's
// script text needs, or writes UTF-8 as it is.
enum class Ascii { kKeepUtf8, kEscape };

class Reader {
 public:
  // Deeper nesting than this is handed to the tree path (nlohmann has no limit of its own).
  static constexpr int kMaxDepth = 512;

  explicit Reader(std::string_view text) : text_(text) {}

  // The next character after white space, 0 at the end.
  char peek();
  // Consumes `c` (after white space) when it comes next.
  bool consume(char c);
  // Consumes the literal "null" when it comes next.
  bool consumeNull();
  // Nothing but white space left.
  bool atEnd();

  bool readBool(bool& out);
  bool readString(std::string& out);
  // An integer token (no fraction, no exponent) that fits in 64 bits: `negative` says which of
  // the two holds it. A number nlohmann reads as a float (1.0, 1e3, beyond 64 bits) fails.
  bool readInteger(std::int64_t& negative_value, std::uint64_t& value, bool& negative);
  // Any value as the nlohmann tree its parser would build.
  bool readJson(json& out);
  // Checks a value as nlohmann's parser would and steps over it.
  bool skipValue();

  // Walks an object (null is not one): for each key `on_key(key)` must read the value.
  template <class OnKey>
  bool readObject(OnKey&& on_key) {
    if (!consume('{') || !enter()) return false;
    if (consume('}')) return leave();
    std::string scratch;
    for (;;) {
      std::string_view key;
      if (!readKey(scratch, key) || !consume(':') || !on_key(key)) return false;
      if (consume(',')) continue;
      if (consume('}')) return leave();
      return false;
    }
  }
  // Walks an array (null is not one): `on_item(index)` must read each value.
  template <class OnItem>
  bool readArray(OnItem&& on_item) {
    if (!consume('[') || !enter()) return false;
    if (consume(']')) return leave();
    for (std::size_t i = 0;; ++i) {
      if (!on_item(i)) return false;
      if (consume(',')) continue;
      if (consume(']')) return leave();
      return false;
    }
  }

  // The text of the value that starts here, checked and stepped over.
  bool rawValue(std::string_view& out);

 private:
  bool enter() { return ++depth_ <= kMaxDepth; }
  bool leave() {
    --depth_;
    return true;
  }
  void skipSpace();
  // A key without escapes is a view of the text; one with escapes is unescaped into `scratch`.
  bool readKey(std::string& scratch, std::string_view& key);
  // The number token at the position: its text and whether it has a fraction or exponent.
  bool numberToken(std::string_view& token, bool& is_float);
  bool readNumberJson(json& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

class Writer {
 public:
  explicit Writer(Ascii ascii = Ascii::kKeepUtf8) : ascii_(ascii) {}

  void raw(std::string_view text) { out_.append(text); }
  void raw(char c) { out_.push_back(c); }
  void null() { out_.append("null"); }
  void boolean(bool value) { out_.append(value ? "true" : "false"); }
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  // A JSON string as nlohmann's dump writes it; text that is not UTF-8 is replaced as its
  // dump with error_handler_t::replace replaces it.
  void string(std::string_view value);
  // "key":
  void key(std::string_view name) {
    string(name);
    out_.push_back(':');
  }
  void json(const codec::json& value);
  // JSON text this writer wrote in Ascii::kKeepUtf8, as it would have written it in its own
  // style (beyond ASCII only strings hold, so escaping those bytes is all there is to it).
  void jsonText(std::string_view text);

  Ascii ascii() const { return ascii_; }
  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }

 private:
  Ascii ascii_;
  std::string out_;
};

template <class T>
bool readValue(Reader& r, T& out);
template <class T>
void writeValue(Writer& w, const T& value);

// A value written ahead as JSON text (Ascii::kKeepUtf8): what an operation keeps after answering
// (the open plan) it writes first and then moves on, instead of copying it. On the tree path it
// is the tree of that text.
struct Written {
  std::string text;
};
bool readJsonText(Reader& r, Written& out);
void writeJsonText(Writer& w, const Written& value);
void decodeJson(const json& j, Written& out, const std::string& path);
json encodeJson(const Written& value);

template <class T>
concept CustomText = requires(Reader& r, Writer& w, T& t, const T& c) {
  { readJsonText(r, t) } -> std::same_as<bool>;
  writeJsonText(w, c);
};

// Whether T has a text form here: a type without one (floating point, a record that only has
// visitFields) keeps to the tree codec.
template <class T>
struct HasText : std::false_type {};
template <>
struct HasText<json> : std::true_type {};
template <>
struct HasText<bool> : std::true_type {};
template <>
struct HasText<std::string> : std::true_type {};
template <std::integral T>
struct HasText<T> : std::true_type {};
template <CustomText T>
struct HasText<T> : std::true_type {};
template <class T>
struct HasText<std::optional<T>> : HasText<T> {};
template <class T, class A>
struct HasText<std::vector<T, A>> : HasText<T> {};
template <class T, class C, class A>
struct HasText<std::map<std::string, T, C, A>> : HasText<T> {};

template <class T>
inline constexpr bool kHasText = HasText<std::remove_cvref_t<T>>::value;

template <class T>
bool readValue(Reader& r, T& out) {
  if constexpr (std::is_same_v<T, json>) {
    return r.readJson(out);
  } else if constexpr (CustomText<T>) {
    return readJsonText(r, out);
  } else if constexpr (IsOptional<T>::value) {
    if (r.consumeNull()) {
      out.reset();
      return true;
    }
    typename T::value_type v{};
    if (!readValue(r, v)) return false;
    out = std::move(v);
    return true;
  } else {
    if (r.consumeNull()) {
      out = T{};
      return true;
    }
    if constexpr (std::is_same_v<T, bool>) {
      return r.readBool(out);
    } else if constexpr (std::is_integral_v<T>) {
      std::int64_t negative_value = 0;
      std::uint64_t value = 0;
      bool negative = false;
      if (!r.readInteger(negative_value, value, negative)) return false;
      if (negative) {
        if constexpr (std::is_unsigned_v<T>) {
          return false;
        } else {
          if (negative_value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
            return false;
          }
          out = static_cast<T>(negative_value);
        }
      } else {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(value);
      }
      return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      return r.readString(out);
    } else if constexpr (IsVector<T>::value) {
      out.clear();
      return r.readArray([&](std::size_t) {
        out.emplace_back();
        return readValue(r, out.back());
      });
    } else if constexpr (IsStringMap<T>::value) {
      out.clear();
      return r.readObject([&](std::string_view key) {
        // nlohmann keeps the last of two equal keys.
        typename T::mapped_type v{};
        if (!readValue(r, v)) return false;
        out.insert_or_assign(std::string(key), std::move(v));
        return true;
      });
    } else {
      static_assert(sizeof(T) == 0, "no JSON text form for this type");
    }
  }
}

template <class T>
void writeValue(Writer& w, const T& value) {
  if constexpr (std::is_same_v<T, json>) {
    w.json(value);
  } else if constexpr (CustomText<T>) {
    writeJsonText(w, value);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      writeValue(w, *value);
    } else {
      w.null();
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    w.boolean(value);
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      w.integer(value);
    } else {
      w.unsignedInteger(value);
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(value);
  } else if constexpr (IsVector<T>::value) {
    w.raw('[');
    bool first = true;
    for (const auto& v : value) {
      if (!first) w.raw(',');
      first = false;
      writeValue(w, v);
    }
    w.raw(']');
  } else if constexpr (IsStringMap<T>::value) {
    // std::map's order is nlohmann's object order.
    w.raw('{');
    bool first = true;
    for (const auto& [k, v] : value) {
      if (!first) w.raw(',');
      first = false;
      w.key(k);
      writeValue(w, v);
    }
    w.raw('}');
  } else {
    static_assert(sizeof(T) == 0, "no JSON text form for this type");
  }
}

// The whole text is one value of T (white space around it allowed).
template <class T>
bool readText(std::string_view text, T& out) {
  Reader r(text);
  return readValue(r, out) && r.atEnd();
}

template <class T>
std::string writeText(const T& value, Ascii ascii = Ascii::kKeepUtf8) {
  Writer w(ascii);
  writeValue(w, value);
  return w.take();
}

}  // namespace cuvelo::codec::text
