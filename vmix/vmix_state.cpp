/*
 * Turns a vMix state document into records, converts those records to and from JSON, and makes the
 * HTTP requests that fetch or probe the document. A live read goes from fetchStateDocument through
 * the status check into parseVmixInputsFromXML, where readInput builds one record per element and
 * the first bad attribute fails the whole read. parseProgramAndPreview parses the bytes again on
 * its own and answers zeros instead of an error. No state is kept between calls, so they need no
 * particular order.
 */
#include "vmix/vmix_state.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "core/utf8.h"
#include "vmix/vmix_address.h"

namespace cuvelo::vmix {
namespace {

using codec::json;

// A leading "+" is allowed once; from_chars takes only "-".
bool dropPlus(std::string_view& text) {
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  // "+80" leaves "80", while "+", "++5" and "+-5" are refused. Without the test for "-",
  // from_chars would read "+-5" as -5.
  return !text.empty() && text.front() != '+' && text.front() != '-';
}

// The attribute's text must be empty (0) or a whole number in range; surrounding blanks are
// allowed (as in an element's text), nothing else.
template <class T>
bool readWhole(std::string_view text, T& out) {
  text = core::trim(text);
  if (text.empty()) {
    out = 0;
    return true;
  }
  if (!dropPlus(text)) return false;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks are needed: "1.5" parses as 1 without an error and only the end pointer shows the
  // rest, while "99999999999" for an int sets ec. out is written only after both pass.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// vMix writes the fader as a decimal number ("59.96953", and .NET switches to "1E-05" for tiny
// values); the record keeps whole numbers, so the value is rounded to the nearest one.
bool readVolume(std::string_view text, int& out) {
  // Blank and whole text is settled here. Anything else goes on as a double, from the full text,
  // because readWhole trimmed its own copy of the view.
  if (readWhole(text, out)) return true;
  text = core::trim(text);
  if (!dropPlus(text)) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads "NaN" and "inf" as doubles without an error, so finiteness needs its own
  // test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return false;
  }
  const double rounded = std::round(value);
  // Casting a double outside int's range is undefined, so the range is checked on the rounded
  // value first.
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
    return false;
  }
  out = static_cast<int>(rounded);
  return true;
}

// An element's own text: its text and CDATA pieces, joined.
std::string textOf(const pugi::xml_node& element) {
  std::string text;
  // A null node has no children, so a missing element reads as empty text, which readWhole turns
  // into 0.
  for (const auto& piece : element.children()) {
    if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata) {
      text += piece.value();
    }
  }
  return text;
}

// The attributes of an input element that the record takes, in one pass over the element's
// attributes: vMix 27 writes up to 17 per input, and looking each name up on its own took about
// as long as parsing the whole document (bench/vmix_bench).
struct InputAttributes {
  // The views point into the parsed document and must not outlive it. An absent attribute leaves
  // its view empty, just like one written as "".
  std::string_view key, number, type, title, state, position, duration, volume, muted;

  explicit InputAttributes(const pugi::xml_node& element) {
    using Field = std::string_view InputAttributes::*;
    static constexpr std::pair<const char*, Field> kFields[] = {
        {"key", &InputAttributes::key},           {"number", &InputAttributes::number},
        {"type", &InputAttributes::type},         {"title", &InputAttributes::title},
        {"state", &InputAttributes::state},       {"position", &InputAttributes::position},
        {"duration", &InputAttributes::duration}, {"volume", &InputAttributes::volume},
        {"muted", &InputAttributes::muted}};
    for (const auto& attribute : element.attributes()) {
      const char* name = attribute.name();
      for (const auto& [field_name, field] : kFields) {
        // The first letter settles most comparisons without a call.
        if (name[0] == field_name[0] && std::strcmp(name, field_name) == 0) {
          // If a name occurs twice in one element, the later value replaces the earlier one.
          this->*field = attribute.value();
          break;
        }
      }
    }
  }
};

// Takes the number as raw text because it may be the very value that failed. Position "12ms" on
// input 1 gives: input 1: position is not a whole number: "12ms", behind the prefix. Both texts
// are made valid UTF-8 before they enter the message.
Error attributeError(std::string_view number, const char* name, std::string_view value,
                     const char* expected) {
  return Error::wrap("XML Parse Error",
                     Error("input " + core::toValidUtf8(number) + ": " + name + " is not " +
                           expected + ": \"" + core::toValidUtf8(value) + "\""));
}

Result<VmixInput> readInput(const pugi::xml_node& element) {
  const InputAttributes a(element);
  VmixInput input;
  // Has to come before the key is set, since an input without a key takes this parsed number: "+7"
  // gives the key "7", and no number at all gives "0".
  if (!readWhole(a.number, input.number)) {
    return std::unexpected(attributeError(a.number, "number", a.number, "a whole number"));
  }
  if (!readWhole(a.position, input.position)) {
    return std::unexpected(attributeError(a.number, "position", a.position, "a whole number"));
  }
  if (!readWhole(a.duration, input.duration)) {
    return std::unexpected(attributeError(a.number, "duration", a.duration, "a whole number"));
  }
  if (!readVolume(a.volume, input.volume)) {
    return std::unexpected(attributeError(a.number, "volume", a.volume, "a number"));
  }
  // vMix (or a hand-edited mock file) may hold bytes that are not UTF-8, say a Latin-1 title; the
  // text goes to the page as JSON, so bad bytes become U+FFFD here rather than failing there.
  input.key = a.key.empty() ? std::to_string(input.number) : core::toValidUtf8(a.key);
  input.type = core::toValidUtf8(a.type);
  input.title = core::toValidUtf8(a.title);
  input.state = core::toValidUtf8(a.state);
  // Needs this exact spelling; a missing attribute reads as not muted. The selected flag below
  // ignores case instead.
  input.muted = a.muted == "True";
  for (const auto& items : element.children("list")) {
    for (const auto& element_item : items.children("item")) {
      VmixListItem item;
      // Counted from the items already taken, so numbering runs on if there are several list
      // elements: after 4 items the next gets 5.
      item.index = static_cast<int>(input.items.size()) + 1;
      item.source = core::toValidUtf8(core::trim(textOf(element_item)));
      item.name = std::string(core::baseName(item.source));
      item.selected =
          core::equalsIgnoringAsciiCase(element_item.attribute("selected").value(), "true");
      input.items.push_back(std::move(item));
    }
  }
  return input;
}

// The node returned is a handle into doc, so the caller must keep doc alive while using it. The
// bytes themselves are copied by load_buffer.
Result<pugi::xml_node> parseDocument(pugi::xml_document& doc, std::string_view bytes) {
  const auto parsed = doc.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    return std::unexpected(Error::wrap(
        "XML Parse Error",
        Error(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset))));
  }
  return doc.document_element();
}

// J decides the key order: json sorts by name, ordered_json keeps the order of the assignments
// below.
template <class J>
J itemToJson(const VmixListItem& item) {
  J j = J::object();
  j["index"] = item.index;
  j["source"] = item.source;
  j["name"] = item.name;
  if (item.selected) j["selected"] = true;
  if (item.duration != 0) j["duration"] = item.duration;
  return j;
}

// The order of these assignments is the key order in saved files, so a new field belongs at its
// place in VmixInput.
template <class J>
J inputToJson(const VmixInput& input) {
  J j = J::object();
  j["key"] = input.key;
  j["number"] = input.number;
  j["type"] = input.type;
  j["title"] = input.title;
  j["state"] = input.state;
  j["duration"] = input.duration;
  j["position"] = input.position;
  j["volume"] = input.volume;
  j["muted"] = input.muted;
  if (!input.thumbnail.empty()) j["thumbnail"] = input.thumbnail;
  if (!input.items.empty()) {
    J items = J::array();
    for (const auto& item : input.items) items.push_back(itemToJson<J>(item));
    j["items"] = std::move(items);
  }
  return j;
}

// Reads the fields of an object that are present, by the codec's rules.
struct Fields {
  // Both members are references, so a Fields must not outlive the decodeJson call that makes it.
  const json& object;
  const std::string& path;
  template <class T>
  void operator()(const char* key, T& field) const {
    // An absent key leaves the field untouched, which is why decodeJson resets the record first.
    // The path grows by level: "inputs[0]" and "number" give "inputs[0].number"; with an empty
    // path the key stands alone.
    if (auto it = object.find(key); it != object.end()) {
      codec::decodeValue(*it, field, path.empty() ? std::string(key) : path + "." + key);
    }
  }
};

// Without this check an array would decode into a record of defaults, because find on a json that
// is no object finds nothing.
void requireObject(const json& j, const std::string& path) {
  if (!j.is_object()) {
    throw codec::DecodeError(path, std::string("expected an object, got ") + codec::kindName(j));
  }
}

}  // namespace

json encodeJson(const VmixListItem& item) {
  return itemToJson<json>(item);
}

void decodeJson(const json& j, VmixListItem& out, const std::string& path) {
  requireObject(j, path);
  out = VmixListItem{};
  const Fields field{j, path};
  field("index", out.index);
  field("source", out.source);
  field("name", out.name);
  field("selected", out.selected);
  field("duration", out.duration);
}

json encodeJson(const VmixInput& input) {
  return inputToJson<json>(input);
}

nlohmann::ordered_json encodeOrderedJson(const VmixInput& input) {
  return inputToJson<nlohmann::ordered_json>(input);
}

void decodeJson(const json& j, VmixInput& out, const std::string& path) {
  // Comes before the reset, so a value of the wrong kind leaves out unchanged; a field that fails
  // later leaves it partly filled.
  requireObject(j, path);
  out = VmixInput{};
  const Fields field{j, path};
  field("key", out.key);
  field("number", out.number);
  field("type", out.type);
  field("title", out.title);
  field("state", out.state);
  field("duration", out.duration);
  field("position", out.position);
  field("volume", out.volume);
  field("muted", out.muted);
  field("thumbnail", out.thumbnail);
  field("items", out.items);
}

Result<std::vector<VmixInput>> parseVmixInputsFromXML(std::string_view bytes) {
  pugi::xml_document doc;
  auto root = parseDocument(doc, bytes);
  if (!root) return std::unexpected(root.error());

  std::vector<VmixInput> inputs;
  // children() looks one level down only, so inputs nested deeper are not picked up.
  for (const auto& list : root->children("inputs")) {
    for (const auto& element : list.children("input")) {
      auto input = readInput(element);
      if (!input) return std::unexpected(input.error());
      inputs.push_back(std::move(*input));
    }
  }
  return inputs;
}

ProgramAndPreview parseProgramAndPreview(std::string_view bytes) {
  ProgramAndPreview result;
  pugi::xml_document doc;
  auto root = parseDocument(doc, bytes);
  if (!root) return result;
  // The same rule as for the attributes: " 3 " reads as 3, while "x" and "1.5" give 0.
  if (!readWhole(textOf(root->child("preview")), result.preview)) result.preview = 0;
  if (!readWhole(textOf(root->child("active")), result.program)) result.program = 0;
  return result;
}

std::string stateUrl(const std::string& ip, int port) {
  return baseUrl(ip, port) + "/api";
}

Result<net::HttpResponse> fetchStateDocument(const std::string& ip, int port,
                                             std::chrono::milliseconds timeout) {
  auto response = net::httpGet(stateUrl(ip, port), timeout);
  if (!response) return std::unexpected(Error::wrap("vMix nicht erreichbar", response.error()));
  return response;
}

Result<std::vector<VmixInput>> readLiveInputs(const std::string& ip, int port) {
  auto response = fetchStateDocument(ip, port, kStateReadTimeout);
  if (!response) return std::unexpected(response.error());
  // Checked before parsing, so an error page is reported by its status and not as broken XML.
  if (response->status != 200) {
    return fail("vMix API returned status " + std::to_string(response->status));
  }
  return parseVmixInputsFromXML(response->body);
}

Result<bool> testStateConnection(const std::string& target, const std::string& ip, int port,
                                 const StateLog& log) {
  const std::string url = stateUrl(ip, port);
  // log is called without a test, so it must hold a function; an empty std::function would throw
  // here.
  log("VMIX_TEST", "Testing URL: " + url);
  // Calls httpGet directly, so the transport error is returned without the prefix that
  // fetchStateDocument adds.
  auto response = net::httpGet(url, kStateReadTimeout);
  if (!response) {
    log("VMIX_TEST", "Connection failed - " + target + ": " + response.error().message());
    return std::unexpected(response.error());
  }
  const std::string status = std::to_string(response->status);
  if (response->status == 200) {
    log("VMIX_TEST", "SUCCESS - " + target + " connected (HTTP " + status + ")");
    return true;
  }
  log("VMIX_TEST", "FAILED - " + target + " returned HTTP " + status);
  return false;
}

bool stateAnswers(const std::string& ip, int port) {
  auto response = net::httpGet(stateUrl(ip, port), kStatusProbeTimeout);
  // No answer and a status other than 200 both come out as false; the caller cannot tell them
  // apart.
  return response && response->status == 200;
}

std::string previewImageUrl(const std::string& ip, int port, int index) {
  // The index goes in as given, without a range check; 3 ends the URL in "/snapshot/3".
  return baseUrl(ip, port) + "/snapshot/" + std::to_string(index);
}

}  // namespace cuvelo::vmix
