// A bridge call as the browser host receives it (`POST /bridge/call`, {"name", "args"}): the
// arguments decoded into the records the operations take, the reply written back as JSON; and
// the same request on the text path, which must answer the same text.

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "bridge/bridge.h"
#include "fuzz/fuzz_target.h"
#include "plan/plan_json.h"
#include "vmix/vmix_state.h"

namespace cuvelo::fuzz::bridge_args {
namespace {

using bridge::json;

// What the last call decoded, to compare with what its reply reads back as.
std::any g_decoded;
bool (*g_reads_back)(const json& result) = nullptr;

template <class T>
bool readsBack(const json& result) {
  T again{};
  bridge::decodeValue(result, again, {});
  return again == std::any_cast<const T&>(g_decoded);
}

// Answers its first argument, as the plan operations answer the plan they changed.
template <class T>
T keep(const T& value) {
  g_decoded = value;
  g_reads_back = &readsBack<T>;
  return value;
}

// The parameter lists of the operations that take records; each answers its record unchanged.
bridge::Bridge& operations() {
  static bridge::Bridge* b = [] {
    auto* made = new bridge::Bridge(1, 1);
    made->add("AddCue", [](const plan::Plan& p, const plan::CueItem&) { return keep(p); });
    made->add("UpdateCue", [](const plan::Plan&, const std::string&, const plan::CueItem& cue) {
      return keep(cue);
    });
    made->add("MarkPlanAsModified",
              [](const std::optional<plan::Plan>& p) { return keep(p.value_or(plan::Plan{})); });
    made->add("SaveConfig", [](const app::Config& c) { return keep(c); });
    // No operation takes inputs yet; mock files and GetMockInputs use the same decoder.
    made->add("VmixInputs", [](const std::vector<vmix::VmixInput>& in) { return keep(in); });
    return made;
  }();
  return *b;
}

}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  const auto text = asText(data, size);
  const json body = json::parse(text, nullptr, false);
  // The host's text path must leave alone every request the tree path would refuse.
  const auto split = bridge::splitCallRequest(text);
  if (body.is_discarded() || !body.is_object()) {
    expect(!split, "the text path took a request nlohmann refuses");
    return 0;
  }
  const auto name = body.find("name");
  if (name == body.end() || !name->is_string()) {
    expect(!split || !split->name, "the text path took a request without a name");
    return 0;
  }
  const auto args = body.find("args");

  g_reads_back = nullptr;
  const bridge::Reply reply =
      operations().callNow(name->get<std::string>(), args == body.end() ? json() : *args);

  // Decoding faults are the decoder's messages; anything else escaping the decoder is a fault.
  // (At the start: an unknown operation's message quotes its name, which may say anything.)
  expect(reply.ok || !reply.error.starts_with("internal error"),
         "the arguments were not decoded cleanly: " + reply.error);
  const std::string written = reply.toJson().dump();

  // The text path answers the same text as the tree path, whichever way it went inside.
  if (split) {
    expect(split->name == name->get<std::string>(), "the text path read another name");
    expect(operations().callNowText(*split->name, split->args, codec::text::Ascii::kKeepUtf8) ==
               written,
           "the text path answered otherwise than the tree path");
  }
  if (!reply.ok || g_reads_back == nullptr) return 0;

  // The UI adopts what the operation answers; sending it again must give the same record.
  expect(g_reads_back(json::parse(written).at("result")),
         "the record changed between decoding, answering and decoding the answer");
  return 0;
}

}  // namespace cuvelo::fuzz::bridge_args
