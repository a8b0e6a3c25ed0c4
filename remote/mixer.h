#pragma once

// The mixer routes' side of the web controller: vMix's audio and output state for the tablets,
// and the narrow ways to change it.

#include <functional>
#include <optional>
#include <string>

namespace cuvelo::remote {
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
  explicit Mixer(VmixBase vmix_base);
  MixerReply get(bool all);                 // GET /api/mixer[?all]
  MixerReply set(const std::string& body);  // POST /api/mixer/set
  MixerReply fn(const std::string& body);   // POST /api/mixer/fn
};
}  // namespace cuvelo::remote
