#include "plan/plan_json.h"

#include <algorithm>
#include <array>

#include "plan/plan_fields.h"

namespace cuvelo::plan {
namespace {

using codec::DecodeError;
using codec::text::Reader;
using codec::text::Writer;

[[noreturn]] void wrongKind(const std::string& path, const char* expected, const json& j) {
  throw DecodeError(path, std::string("expected ") + expected + ", got " + codec::kindName(j));
}

// "cues[2]" + "pos" + "" → "cues[2].pos"; an inner path continues it: "[0].inputKey", or
// ".Scene" as the codec writes a map's key below an empty path.
std::string join(const std::string& path, std::string_view key, const std::string& inner) {
  std::string out = path.empty() ? std::string(key) : path + "." + std::string(key);
  if (!inner.empty() && inner[0] != '[' && inner[0] != '.') out += '.';
  return out + inner;
}

template <class T>
void decodeField(const json& j, T& out) {
  if constexpr (std::is_same_v<T, FreeObject>) {
    if (j.is_null()) {
      out = nullptr;
    } else if (j.is_object()) {
      out = j;
    } else {
      wrongKind({}, "an object", j);
    }
  } else {
    codec::decodeValue(j, out, {});
  }
}

template <class R>
using FieldDecoder = void (*)(const json&, R&);

template <class R, std::size_t I>
void decodeFieldAt(const json& j, R& record) {
  constexpr auto f = std::get<I>(fields::Fields<R>::list);
  decodeField(j, record.*(f.member));
}

template <class R>
using FieldEncoder = void (*)(const R&, json::object_t&);

// Appends the field unless it is left out; keys arrive in sorted order, so each insertion
// lands at the end of the object's map.
template <class R, std::size_t I>
void encodeFieldAt(const R& record, json::object_t& out) {
  constexpr auto f = std::get<I>(fields::Fields<R>::list);
  const auto& value = record.*(f.member);
  if (f.omit == fields::Omit::kWhenEmpty && fields::isEmpty(value)) return;
  out.emplace_hint(out.end(), std::string(f.json), codec::encodeValue(value));
}

// The text form of a field: the same rules without the tree (core/json_text.h).
template <class T>
bool readField(Reader& r, T& out) {
  if constexpr (std::is_same_v<T, FreeObject>) {
    if (r.consumeNull()) {
      out = nullptr;
      return true;
    }
    return r.peek() == '{' && r.readJson(out);
  } else {
    return codec::text::readValue(r, out);
  }
}

template <class R>
using TextFieldReader = bool (*)(Reader&, R&);

template <class R, std::size_t I>
bool readFieldAt(Reader& r, R& record) {
  constexpr auto f = std::get<I>(fields::Fields<R>::list);
  return readField(r, record.*(f.member));
}

template <class R>
using TextFieldWriter = void (*)(Writer&, const R&, bool& first);

// Writes `"key":value`, after a comma unless it is the first, unless the field is left out.
template <class R, std::size_t I>
void writeFieldAt(Writer& w, const R& record, bool& first) {
  constexpr auto f = std::get<I>(fields::Fields<R>::list);
  const auto& value = record.*(f.member);
  if (f.omit == fields::Omit::kWhenEmpty && fields::isEmpty(value)) return;
  if (!first) w.raw(',');
  first = false;
  // The tables' keys are plain ASCII names: nothing in them to escape.
  w.raw('"');
  w.raw(f.json);
  w.raw("\":");
  codec::text::writeValue(w, value);
}

template <class R>
struct JsonField {
  std::string_view key;
  FieldDecoder<R> decode;
  FieldEncoder<R> encode;
  TextFieldReader<R> read;
  TextFieldWriter<R> write;
};

// The fields of R sorted by JSON key, the order of nlohmann's objects.
template <class R, std::size_t... I>
constexpr auto makeJsonFields(std::index_sequence<I...>) {
  std::array<JsonField<R>, sizeof...(I)> out = {
      JsonField<R>{std::get<I>(fields::Fields<R>::list).json, &decodeFieldAt<R, I>,
                   &encodeFieldAt<R, I>, &readFieldAt<R, I>, &writeFieldAt<R, I>}...};
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return out;
}

template <class R>
constexpr auto kJsonFields = makeJsonFields<R>(
    std::make_index_sequence<std::tuple_size_v<decltype(fields::Fields<R>::list)>>{});

// Walks the object's keys and the sorted fields side by side. The path of a faulty value is
// only put together on the way out of a failure.
template <class R>
void decodeRecord(const json& j, R& out, const std::string& path) {
  out = R{};
  if (j.is_null()) return;
  if (!j.is_object()) wrongKind(path, "an object", j);
  const auto& fields = kJsonFields<R>;
  std::size_t f = 0;
  for (auto it = j.begin(); it != j.end() && f < fields.size(); ++it) {
    while (f < fields.size() && fields[f].key < it.key()) ++f;
    if (f == fields.size() || fields[f].key != it.key()) continue;
    try {
      fields[f].decode(it.value(), out);
    } catch (const DecodeError& e) {
      throw DecodeError(join(path, fields[f].key, e.path()), e.what());
    }
  }
}

template <class R>
json encodeRecord(const R& record) {
  json out = json::object();
  auto& object = *out.get_ptr<json::object_t*>();
  for (const auto& field : kJsonFields<R>) field.encode(record, object);
  return out;
}

// Null is the zero record, as in decodeRecord; keys are looked up in the sorted table, and a
// key given twice keeps its last value, as nlohmann's parser does.
template <class R>
bool readRecord(Reader& r, R& out) {
  out = R{};
  if (r.consumeNull()) return true;
  const auto& fields = kJsonFields<R>;
  // Our own writer and nlohmann's dump send the keys in the table's order: the field after the
  // last one found is tried first.
  std::size_t next = 0;
  return r.readObject([&](std::string_view key) {
    std::size_t f = next;
    if (f >= fields.size() || fields[f].key != key) {
      const auto it = std::lower_bound(fields.begin(), fields.end(), key,
                                       [](const auto& e, std::string_view k) { return e.key < k; });
      if (it == fields.end() || it->key != key) return r.skipValue();
      f = static_cast<std::size_t>(it - fields.begin());
    }
    next = f + 1;
    return fields[f].read(r, out);
  });
}

template <class R>
void writeRecord(Writer& w, const R& record) {
  w.raw('{');
  bool first = true;
  for (const auto& field : kJsonFields<R>) field.write(w, record, first);
  w.raw('}');
}

void decodeTimestamp(const json& j, Timestamp& out, const std::string& path) {
  out = Timestamp{};
  if (j.is_null()) return;
  if (!j.is_string()) wrongKind(path, "a string", j);
  const auto& text = j.get_ref<const std::string&>();
  if (text.empty()) return;
  const auto parsed = Timestamp::parseRfc3339(text);
  if (!parsed) throw DecodeError(path, "cannot parse " + j.dump() + " as an RFC 3339 time");
  out = *parsed;
}

json encodeTimestamp(const Timestamp& value) {
  return value.toRfc3339();
}

bool readTimestamp(Reader& r, Timestamp& out) {
  out = Timestamp{};
  if (r.consumeNull()) return true;
  std::string text;
  if (!r.readString(text)) return false;
  if (text.empty()) return true;
  const auto parsed = Timestamp::parseRfc3339(text);
  if (!parsed) return false;
  out = *parsed;
  return true;
}

}  // namespace

void decodeJson(const json& j, CueOverlay& out, const std::string& path) {
  if (j.is_number_integer()) {
    out = CueOverlay{};
    codec::decodeValue(j, out.channel, path);
  } else if (j.is_object() || j.is_null()) {
    decodeRecord(j, out, path);
  } else {
    throw DecodeError(path, "cannot unmarshal CueOverlay: expected struct or integer");
  }
}

json encodeJson(const CueOverlay& value) {
  return encodeRecord(value);
}

bool readJsonText(Reader& r, CueOverlay& out) {
  const char c = r.peek();
  if (c == '-' || (c >= '0' && c <= '9')) {
    out = CueOverlay{};
    return codec::text::readValue(r, out.channel);
  }
  if (c == '{' || c == 'n') return readRecord(r, out);
  return false;
}

void writeJsonText(Writer& w, const CueOverlay& value) {
  writeRecord(w, value);
}

#define CUVELO_PLAN_JSON(Type)                                         \
  void decodeJson(const json& j, Type& out, const std::string& path) { \
    decodeRecord(j, out, path);                                        \
  }                                                                    \
  json encodeJson(const Type& value) {                                 \
    return encodeRecord(value);                                        \
  }                                                                    \
  bool readJsonText(Reader& r, Type& out) {                            \
    return readRecord(r, out);                                         \
  }                                                                    \
  void writeJsonText(Writer& w, const Type& value) {                   \
    writeRecord(w, value);                                             \
  }

CUVELO_PLAN_JSON(Contact)
CUVELO_PLAN_JSON(BasisDatenField)
CUVELO_PLAN_JSON(DynamicContact)
CUVELO_PLAN_JSON(ShowOverlay)
CUVELO_PLAN_JSON(ControllerGroup)
CUVELO_PLAN_JSON(PlanHeader)
CUVELO_PLAN_JSON(Banner)
CUVELO_PLAN_JSON(AudioFade)
CUVELO_PLAN_JSON(AudioBus)
CUVELO_PLAN_JSON(VmixCommand)
CUVELO_PLAN_JSON(TransportButton)
CUVELO_PLAN_JSON(TextLink)
CUVELO_PLAN_JSON(LetVizCommand)
CUVELO_PLAN_JSON(CueItem)
CUVELO_PLAN_JSON(Plan)

#undef CUVELO_PLAN_JSON

}  // namespace cuvelo::plan

namespace cuvelo::core {

void decodeJson(const codec::json& j, Timestamp& out, const std::string& path) {
  plan::decodeTimestamp(j, out, path);
}

codec::json encodeJson(const Timestamp& value) {
  return plan::encodeTimestamp(value);
}

bool readJsonText(codec::text::Reader& r, Timestamp& out) {
  return plan::readTimestamp(r, out);
}

void writeJsonText(codec::text::Writer& w, const Timestamp& value) {
  w.string(value.toRfc3339());
}

}  // namespace cuvelo::core
