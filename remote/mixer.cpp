#include "remote/mixer.h"

#include <pugixml.hpp>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include "core/text.h"
#include "net/http_client.h"

namespace cuvelo::remote {

namespace {

using ordered = nlohmann::ordered_json;

// A number as vMix writes it ("59.96953", "1.229964E-05"); 0 when the text is not one.
double f64(std::string_view text) {
  const auto t = core::trim(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return 0;
  return value;
}

bool xbool(std::string_view text) {
  return core::equalsIgnoringAsciiCase(core::trim(text), "true");
}

int integer(std::string_view text) {
  const auto t = core::trim(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return 0;
  return value;
}

// vMix's volume is linear (0-100); the fader the operator sees is its fourth root.
double faderPct(std::string_view text) {
  const double v = f64(text);
  if (v <= 0) return 0;
  if (v >= 100) return 100;
  return std::pow(v / 100, 0.25) * 100;
}

MixerChannel channel(const pugi::xml_node& node, std::string id, std::string name) {
  MixerChannel c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.volume = faderPct(node.attribute("volume").value());
  c.muted = xbool(node.attribute("muted").value());
  c.m1 = f64(node.attribute("meterF1").value());
  c.m2 = f64(node.attribute("meterF2").value());
  c.used = true;
  return c;
}

ordered channelJson(const MixerChannel& c) {
  ordered j;
  j["id"] = c.id;
  j["name"] = c.name;
  j["volume"] = c.volume;
  j["muted"] = c.muted;
  j["m1"] = c.m1;
  j["m2"] = c.m2;
  if (c.solo) j["solo"] = true;
  if (c.number != 0) j["number"] = c.number;
  if (!c.key.empty()) j["key"] = c.key;
  j["used"] = c.used;
  return j;
}

template <class T, class F>
ordered listJson(const std::optional<std::vector<T>>& list, F item) {
  if (!list) return nullptr;
  ordered j = ordered::array();
  for (const auto& x : *list) j.push_back(item(x));
  return j;
}

// The functions a tablet may send besides faders and mutes: transport and output routing, nothing
// that changes program or the inputs.
const std::set<std::string, std::less<>>& allowedFunctions() {
  static const std::set<std::string, std::less<>> names = {
      "StartRecording",    "StopRecording", "StartStreaming",      "StopStreaming",
      "StartExternal",     "StopExternal",  "StartMultiCorder",    "StopMultiCorder",
      "Fullscreen",        "FullscreenOn",  "FullscreenOff",       "SetOutput2",
      "SetOutput3",        "SetOutput4",    "SetOutputFullscreen", "SetOutputFullscreen2",
      "SetOutputExternal2"};
  return names;
}

// A tablet's parameter text goes into the function's URL: every byte but the unreserved ones is
// percent-encoded, so that "5&Function=Cut" stays one value instead of becoming a second function.
std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// JSON replies end with a line feed, as every reply of the web controller does.
MixerReply jsonReply(const codec::json& body) {
  return {200, "application/json", body.dump() + "\n"};
}

MixerReply badRequest() {
  return {400, "text/plain; charset=utf-8", "bad request\n"};
}

MixerReply outcome(const Result<>& sent) {
  if (sent) return jsonReply({{"ok", true}});
  return jsonReply({{"error", sent.error().message()}, {"ok", false}});
}

// An object body, or nullopt when the text is not JSON or not an object.
std::optional<codec::json> objectBody(const std::string& body) {
  auto j = codec::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

std::int64_t unixMs(platform::Clock::WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

nlohmann::ordered_json toJson(const MixerSnapshot& s) {
  ordered j;
  j["ok"] = s.ok;
  j["program"] = s.program;
  j["preview"] = s.preview;
  j["overlays"] = listJson(s.overlays, [](const MixerOverlay& o) {
    return ordered{{"number", o.number}, {"input", o.input}, {"preview", o.preview}};
  });
  j["sources"] = listJson(s.sources, [](const MixerSource& x) {
    return ordered{{"number", x.number}, {"title", x.title}, {"type", x.type}, {"key", x.key}};
  });
  if (!s.error.empty()) j["error"] = s.error;
  if (s.master) j["master"] = channelJson(*s.master);
  j["buses"] = listJson(s.buses, channelJson);
  j["inputs"] = listJson(s.inputs, channelJson);
  j["outputs"] = listJson(s.outputs, [](const MixerOutput& o) {
    ordered x{{"type", o.type}, {"number", o.number}, {"source", o.source}};
    if (o.ndi) x["ndi"] = true;
    return x;
  });
  j["transport"] = ordered{{"recording", s.transport.recording},
                           {"streaming", s.transport.streaming},
                           {"external", s.transport.external},
                           {"multicorder", s.transport.multicorder},
                           {"fullscreen", s.transport.fullscreen}};
  j["fetched"] = s.fetched;
  j["sampling"] = s.sampling;
  return j;
}

Result<MixerSnapshot> parseMixerDocument(std::string_view xml, bool all) {
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(xml.data(), xml.size());
  const auto root = doc.document_element();
  if (!parsed || !root) return fail(std::string("XML Parse Error: ") + parsed.description());

  MixerSnapshot s;
  s.ok = true;
  s.sampling = static_cast<int>(kMixerSampling.count());
  s.sources.emplace();
  s.buses.emplace();
  s.inputs.emplace();
  s.outputs.emplace();

  const auto audio = root.child("audio");
  if (const auto master = audio.child("master")) s.master = channel(master, "Master", "Master");
  for (char letter = 'A'; letter <= 'G'; ++letter) {
    const std::string id = std::string("Bus") + letter;
    const std::string name = std::string("Bus ") + letter;
    if (const auto bus = audio.child(("bus" + std::string(1, letter)).c_str())) {
      s.buses->push_back(channel(bus, id, name));
    } else if (all) {
      MixerChannel unused;
      unused.id = id;
      unused.name = name;
      unused.volume = 100;
      s.buses->push_back(std::move(unused));
    }
  }

  s.program = integer(root.child_value("active"));
  s.preview = integer(root.child_value("preview"));

  for (const auto overlay : root.child("overlays").children("overlay")) {
    if (!s.overlays) s.overlays.emplace();
    s.overlays->push_back({integer(overlay.attribute("number").value()),
                           integer(overlay.child_value()),
                           xbool(overlay.attribute("preview").value())});
  }

  s.transport = {xbool(root.child_value("recording")), xbool(root.child_value("streaming")),
                 xbool(root.child_value("external")), xbool(root.child_value("multiCorder")),
                 xbool(root.child_value("fullscreen"))};

  for (const auto output : root.child("outputs").children("output")) {
    s.outputs->push_back(
        {output.attribute("type").value(), integer(output.attribute("number").value()),
         output.attribute("source").value(), xbool(output.attribute("ndi").value())});
  }

  for (const auto input : root.child("inputs").children("input")) {
    const int number = integer(input.attribute("number").value());
    const std::string title = input.attribute("title").value();
    const std::string key = input.attribute("key").value();
    s.sources->push_back({number, title, input.attribute("type").value(), key});
    // Inputs without sound carry no volume attribute.
    if (core::trim(input.attribute("volume").value()).empty()) continue;
    auto c = channel(input, "Input:" + std::to_string(number), title);
    c.number = number;
    c.key = key;
    c.solo = xbool(input.attribute("solo").value());
    c.used = false;
    s.inputs->push_back(std::move(c));
  }
  return s;
}

Mixer::Mixer(VmixBase vmix_base, VmixSend send, platform::Clock& clock)
    : vmix_base_(std::move(vmix_base)), send_(std::move(send)), clock_(clock) {}

namespace {

// The snapshot as a caller without all buses sees it: the cache always holds every bus (a read
// with all buses lists the document's buses as used and fills the rest as unused, so dropping
// the unused ones gives exactly what a read without them gives).
MixerSnapshot view(MixerSnapshot s, bool all) {
  if (!all && s.buses) std::erase_if(*s.buses, [](const MixerChannel& bus) { return !bus.used; });
  return s;
}

}  // namespace

MixerSnapshot Mixer::snapshot(bool all) {
  {
    std::lock_guard lock(mutex_);
    if (fetching_ || (taken_ && clock_.monotonic() - *taken_ < kMixerSampling)) {
      return view(cached_, all);
    }
    fetching_ = true;
  }

  MixerSnapshot s;
  s.sampling = static_cast<int>(kMixerSampling.count());
  s.sources.emplace();
  s.buses.emplace();
  s.inputs.emplace();
  s.outputs.emplace();
  std::optional<std::string> base;
  try {
    base = vmix_base_();
  } catch (...) {
    // The settings could not be read: as good as switched off.
  }
  if (!base) {
    s.error = "vmix.disabled";
  } else {
    net::HttpRequest request;
    request.url = *base + "/api";
    request.timeout = kMixerReadTimeout;
    request.max_body = kMixerMaxDocument;
    // Any status is read: vMix answers its document with 200, and whatever else comes is judged
    // by whether it parses.
    const auto answer = net::httpRequest(request);
    if (!answer) {
      s.error = "vmix.unreachable";
    } else if (auto parsed = parseMixerDocument(answer->body, true)) {
      s = std::move(*parsed);
    } else {
      s.error = "vmix.badxml";
    }
  }
  s.fetched = unixMs(clock_.now());

  std::lock_guard lock(mutex_);
  cached_ = s;
  taken_ = clock_.monotonic();
  fetching_ = false;
  return view(std::move(s), all);
}

void Mixer::markStale() {
  std::lock_guard lock(mutex_);
  taken_.reset();
}

Result<> Mixer::setChannel(const std::string& target, std::optional<double> volume,
                           std::optional<bool> muted) {
  if (!volume && !muted) return fail("nichts zu setzen");
  std::string volume_fn;
  std::string on_fn;
  std::string off_fn;
  Params params;
  if (target == "Master") {
    volume_fn = "SetMasterVolume";
    on_fn = "MasterAudioOn";
    off_fn = "MasterAudioOff";
  } else if (target.size() == 4 && target.starts_with("Bus") && target[3] >= 'A' &&
             target[3] <= 'G') {
    volume_fn = target + "Volume";
    volume_fn.insert(0, "Set");
    on_fn = target + "AudioOn";
    off_fn = target + "AudioOff";
  } else if (target.starts_with("Input:") && target.size() > 6 &&
             target.find_first_not_of("0123456789", 6) == std::string::npos) {
    volume_fn = "SetVolume";
    on_fn = "AudioOn";
    off_fn = "AudioOff";
    params["Input"] = target.substr(6);
  } else {
    return fail("unbekanntes Ziel");
  }

  if (volume) {
    // The fader position goes out as it is: vMix's SetVolume takes the position the operator
    // sees, so faderPct is not undone. Rounded half up, then held to 0-100 (NaN sends 0).
    const double rounded = std::trunc(*volume + 0.5);
    const int level = rounded >= 100 ? 100 : rounded > 0 ? static_cast<int>(rounded) : 0;
    auto with_value = params;
    with_value["Value"] = std::to_string(level);
    if (auto sent = send_(volume_fn, with_value); !sent) return sent;
  }
  if (muted) {
    if (auto sent = send_(*muted ? off_fn : on_fn, params); !sent) return sent;
  }
  markStale();
  return {};
}

MixerReply Mixer::get(bool all) {
  return {200, "application/json", toJson(snapshot(all)).dump() + "\n"};
}

MixerReply Mixer::set(const std::string& body) {
  const auto j = objectBody(body);
  if (!j) return badRequest();
  const auto target = j->find("target");
  if (target == j->end() || !target->is_string() || target->get_ref<const std::string&>().empty()) {
    return badRequest();
  }
  std::optional<double> volume;
  std::optional<bool> muted;
  if (const auto v = j->find("volume"); v != j->end() && !v->is_null()) {
    if (!v->is_number()) return badRequest();
    volume = v->get<double>();
  }
  if (const auto m = j->find("muted"); m != j->end() && !m->is_null()) {
    if (!m->is_boolean()) return badRequest();
    muted = m->get<bool>();
  }
  return outcome(setChannel(target->get<std::string>(), volume, muted));
}

MixerReply Mixer::fn(const std::string& body) {
  const auto j = objectBody(body);
  if (!j) return badRequest();
  const auto name = j->find("fn");
  if (name == j->end() || !name->is_string() ||
      !allowedFunctions().contains(name->get_ref<const std::string&>())) {
    return badRequest();
  }
  Params params;
  if (const auto p = j->find("params"); p != j->end() && !p->is_null()) {
    if (!p->is_object()) return badRequest();
    for (const auto& [key, value] : p->items()) {
      if (!value.is_string()) return badRequest();
      params[percentEncode(key)] = percentEncode(value.get_ref<const std::string&>());
    }
  }
  const auto sent = send_(name->get<std::string>(), params);
  if (sent) markStale();
  return outcome(sent);
}

codec::json Mixer::meters() {
  const auto s = snapshot(false);
  codec::json out = codec::json::object();
  if (!s.ok) return out;
  if (s.master) out["Master"] = {s.master->m1, s.master->m2};
  for (const auto& bus : s.buses.value_or(std::vector<MixerChannel>{})) {
    out[bus.id] = {bus.m1, bus.m2};
  }
  for (const auto& input : s.inputs.value_or(std::vector<MixerChannel>{})) {
    if (!input.key.empty()) out["key:" + input.key] = {input.m1, input.m2};
  }
  return out;
}

}  // namespace cuvelo::remote
