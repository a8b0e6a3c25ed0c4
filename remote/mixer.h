#pragma once

// The mixer view of the tablets and the controller panel: a compact snapshot of the main vMix's
// audio and output state read from its state document, cached for 200 ms so that any number of
// pollers cause at most five reads a second, and a narrow way to change it (faders, mutes and a
// fixed list of output and transport functions), sent as vMix functions through the one sender.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json_codec.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace cuvelo::remote {

// How long a snapshot serves every poller; also the polling interval the tablets take from it.
inline constexpr std::chrono::milliseconds kMixerSampling{200};
// One state read: a slow vMix costs a poller at most this long, never a hang.
inline constexpr std::chrono::milliseconds kMixerReadTimeout{1500};
// The state document of a big show is a few hundred KiB; anything past this is not read.
inline constexpr size_t kMixerMaxDocument = 8u << 20;

struct MixerChannel {
  std::string id;
  std::string name;
  double volume = 0;  // fader position 0-100
  bool muted = false;
  double m1 = 0;
  double m2 = 0;
  bool solo = false;
  int number = 0;
  std::string key;
  bool used = false;

  bool operator==(const MixerChannel&) const = default;
};

struct MixerSource {
  int number = 0;
  std::string title;
  std::string type;
  std::string key;

  bool operator==(const MixerSource&) const = default;
};

struct MixerOutput {
  std::string type;
  int number = 0;
  std::string source;
  bool ndi = false;

  bool operator==(const MixerOutput&) const = default;
};

struct MixerTransport {
  bool recording = false;
  bool streaming = false;
  bool external = false;
  bool multicorder = false;
  bool fullscreen = false;

  bool operator==(const MixerTransport&) const = default;
};

struct MixerOverlay {
  int number = 0;
  int input = 0;  // 0: the overlay is empty
  bool preview = false;

  bool operator==(const MixerOverlay&) const = default;
};

// A list that is nullopt is written as null: before the first read all of them are, and
// `overlays` is whenever the document has none.
struct MixerSnapshot {
  bool ok = false;
  int program = 0;
  int preview = 0;
  std::optional<std::vector<MixerOverlay>> overlays;
  std::optional<std::vector<MixerSource>> sources;
  std::string error;  // "vmix.disabled", "vmix.unreachable", "vmix.badxml"
  std::optional<MixerChannel> master;
  std::optional<std::vector<MixerChannel>> buses;
  std::optional<std::vector<MixerChannel>> inputs;
  std::optional<std::vector<MixerOutput>> outputs;
  MixerTransport transport;
  std::int64_t fetched = 0;  // Unix ms
  int sampling = 0;          // ms

  bool operator==(const MixerSnapshot&) const = default;
};

// The reply's JSON: keys in the order above, `error` left out when empty, `master` when absent.
nlohmann::ordered_json toJson(const MixerSnapshot& snapshot);

// vMix's state document read into a snapshot (`ok` true). `all` adds the buses the document
// does not list, unused at 100. Error: the text is not XML.
Result<MixerSnapshot> parseMixerDocument(std::string_view xml, bool all);

struct MixerReply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
};

class Mixer {
 public:
  // vmix_base: a function giving the main vMix's "http://host:port" now (settings read afresh),
  // or nullopt when the main instance is off.
  using VmixBase = std::function<std::optional<std::string>()>;
  // Parameters of a vMix function, names and values already percent-encoded.
  using Params = std::map<std::string, std::string>;
  // Sends a vMix function to the main instance; succeeds when vMix accepted it. The application
  // hands in its one sender (vmix::CommandSink::send with "main"), so that the mixer's sends reach
  // the command log like every other vMix function; remote/ does not include vmix/ itself, as
  // subsystems do not use each other.
  using VmixSend = std::function<Result<>(const std::string& function, const Params& params)>;
  // `clock` dates the snapshots and ages the cache; it outlives the mixer.
  Mixer(VmixBase vmix_base, VmixSend send, platform::Clock& clock = platform::systemClock());

  MixerReply get(bool all);                 // GET /api/mixer[?all]
  MixerReply set(const std::string& body);  // POST /api/mixer/set
  MixerReply fn(const std::string& body);   // POST /api/mixer/fn

  // The cached snapshot, read anew when it is older than 200 ms. Callers that arrive while a
  // read runs get the previous snapshot (the empty one before the first read) instead of
  // starting another. One read serves both bus views: it takes every bus, and a caller without
  // `all` gets the used ones, so tablets on the mixer view and on button pages (tally) polling
  // at once still cause one read per 200 ms rather than one per change of the flag.
  MixerSnapshot snapshot(bool all);
  // A fader and/or mute of "Master", "BusA".."BusG" or "Input:<n>". Errors: "nichts zu setzen"
  // (neither given), "unbekanntes Ziel", or the send's error (a failed volume send skips the mute).
  Result<> setChannel(const std::string& target, std::optional<double> volume,
                      std::optional<bool> muted);
  // MixerMeters: channel → [m1, m2] for "Master", each listed bus ("BusA"…) and each audio input
  // with a key ("key:<key>"); empty when vMix gave no snapshot.
  codec::json meters();

 private:
  void markStale();

  VmixBase vmix_base_;
  VmixSend send_;
  platform::Clock& clock_;

  std::mutex mutex_;      // guards the three below; never held during the vMix read
  MixerSnapshot cached_;  // with every bus
  std::optional<platform::Clock::MonotonicTime> taken_;  // nullopt: stale
  bool fetching_ = false;
};

}  // namespace cuvelo::remote
