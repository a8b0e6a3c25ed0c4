// The activity feed's lines from vMix's TCP interface, folded into the map the UI receives.

#include "fuzz/fuzz_target.h"
#include "vmix/acts_parse.h"

#include <nlohmann/json.hpp>

namespace cuvelo::fuzz::acts_lines {

int fuzzOne(const uint8_t* data, size_t size) {
  std::string_view rest = asText(data, size);
  vmix::ActsMap values;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    (void)vmix::actsParseLine(line, values);
    (void)vmix::actsLevelText(line);
  }

  // The "vmix-acts" event carries the whole map as one JSON object, written as the event goes
  // out; a value the writer refuses ends the emit loop's call instead of reaching the UI.
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& [key, value] : values) payload[key] = value;
  (void)payload.dump();
  return 0;
}

}  // namespace cuvelo::fuzz::acts_lines
