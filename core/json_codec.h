#pragma once

// JSON <-> typed values: the bridge's arguments and results, the plan's and vMix's records.
// Incoming values are decoded strictly by kind (a text where a number belongs fails), keys a
// record does not know are dropped, and null stands for "absent": it leaves the zero value, so a
// list may arrive as null.
//
// A record opts in by describing its fields once:
//   template <class V> void visitFields(V& v, Cue& c) { v("id", c.id); v("pos", c.pos); }
// A type whose JSON form needs more (keys left out when empty, absent kept apart from zero)
// provides both halves itself, found by argument-dependent lookup:
//   void decodeJson(const json& j, Cue& out, const std::string& path);  // throws DecodeError
//   json encodeJson(const Cue& value);

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace cuvelo::codec {

using json = nlohmann::json;

// Carries the position of the faulty value ("cues[2].pos") and what was wrong there.
class DecodeError : public std::runtime_error {
 public:
  DecodeError(std::string path, const std::string& what)
      : std::runtime_error(what), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

namespace detail {
struct FieldProbe {
  template <class T>
  void operator()(const char*, T&) {}
};
}  // namespace detail

template <class T>
concept Record = std::is_class_v<T> && requires(T& t, detail::FieldProbe& v) {
  visitFields(v, t);
};

template <class T>
concept CustomJson = requires(const json& j, T& t, const T& c, const std::string& path) {
  decodeJson(j, t, path);
  { encodeJson(c) } -> std::convertible_to<json>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline const char* kindName(const json& j) {
  if (j.is_number_integer()) return "integer";
  if (j.is_number_float()) return "number";
  return j.type_name();
}

template <class T>
void decodeValue(const json& j, T& out, const std::string& path);

namespace detail {

[[noreturn]] inline void mismatch(const std::string& path, const char* expected, const json& j) {
  throw DecodeError(path, std::string("expected ") + expected + ", got " + kindName(j));
}

template <class T>
struct FieldDecoder {
  const json& object;
  const std::string& path;
  template <class F>
  void operator()(const char* key, F& field) {
    auto it = object.find(key);
    if (it == object.end()) return;
    decodeValue(*it, field, path.empty() ? std::string(key) : path + "." + key);
  }
};

}  // namespace detail

template <class T>
void decodeValue(const json& j, T& out, const std::string& path) {
  if constexpr (std::is_same_v<T, json>) {
    out = j;
  } else if constexpr (CustomJson<T>) {
    decodeJson(j, out, path);
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      typename T::value_type v{};
      decodeValue(j, v, path);
      out = std::move(v);
    }
  } else if (j.is_null()) {
    out = T{};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) detail::mismatch(path, "a boolean", j);
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) detail::mismatch(path, "an integer", j);
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        throw DecodeError(path, "integer " + j.dump() + " out of range");
      }
      out = static_cast<T>(v);
    } else {
      const auto v = j.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0) throw DecodeError(path, "integer " + j.dump() + " out of range");
      } else if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                 v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        throw DecodeError(path, "integer " + j.dump() + " out of range");
      }
      out = static_cast<T>(v);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) detail::mismatch(path, "a number", j);
    out = j.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) detail::mismatch(path, "a string", j);
    out = j.get<std::string>();
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) detail::mismatch(path, "an array", j);
    out.clear();
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      typename T::value_type v{};
      decodeValue(j[i], v, path + "[" + std::to_string(i) + "]");
      out.push_back(std::move(v));
    }
  } else if constexpr (IsStringMap<T>::value) {
    if (!j.is_object()) detail::mismatch(path, "an object", j);
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
      typename T::mapped_type v{};
      decodeValue(it.value(), v, path + "." + it.key());
      out.emplace(it.key(), std::move(v));
    }
  } else if constexpr (Record<T>) {
    if (!j.is_object()) detail::mismatch(path, "an object", j);
    out = T{};
    detail::FieldDecoder<T> decoder{j, path};
    visitFields(decoder, out);
  } else {
    static_assert(sizeof(T) == 0, "no JSON decoding for this type");
  }
}

template <class T>
json encodeValue(const T& value);

namespace detail {
struct FieldEncoder {
  json& object;
  template <class F>
  void operator()(const char* key, const F& field) {
    object[key] = encodeValue(field);
  }
};
}  // namespace detail

template <class T>
json encodeValue(const T& value) {
  if constexpr (std::is_same_v<T, json>) {
    return value;
  } else if constexpr (CustomJson<T>) {
    return encodeJson(value);
  } else if constexpr (IsOptional<T>::value) {
    return value ? encodeValue(*value) : json();
  } else if constexpr (IsVector<T>::value) {
    json arr = json::array();
    for (const auto& v : value) arr.push_back(encodeValue(v));
    return arr;
  } else if constexpr (IsStringMap<T>::value) {
    json obj = json::object();
    for (const auto& [k, v] : value) obj[k] = encodeValue(v);
    return obj;
  } else if constexpr (Record<T>) {
    json obj = json::object();
    detail::FieldEncoder encoder{obj};
    visitFields(encoder, const_cast<T&>(value));  // the encoder only reads
    return obj;
  } else {
    return json(value);
  }
}

}  // namespace cuvelo::codec
