// The "XML" snapshot that seeds the activity feed's tally and levels after every connect.

#include "core/utf8.h"
#include "fuzz/fuzz_target.h"
#include "vmix/acts_parse.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <system_error>

namespace cuvelo::fuzz::acts_snapshot {

int fuzzOne(const uint8_t* data, size_t size) {
  const vmix::ActsSnapshot snapshot = vmix::actsReadSnapshot(asText(data, size));
  vmix::ActsMap values{{"Input:1", "1"}, {"InputPreview:2", "1"}, {"MasterVolume", "0.5"}};
  (void)vmix::actsApplySnapshot(snapshot, values);

  // Levels reach the UI's faders as numbers from 0 to 1.
  for (const auto& [key, level] : snapshot.levels) {
    double value = -1;
    const auto [end, error] = std::from_chars(level.data(), level.data() + level.size(), value);
    expect(error == std::errc() && end == level.data() + level.size() && value >= 0 && value <= 1,
           key + " holds " + level + ", which is no level from 0 to 1");
  }

  // Input names go to the playback log, which is read back as text.
  for (const auto& [number, name] : snapshot.names) {
    expect(core::isValidUtf8(name), "the name of input " + number + " is not UTF-8");
  }

  nlohmann::json payload = nlohmann::json::object();
  for (const auto& [key, value] : values) payload[key] = value;
  (void)payload.dump();
  return 0;
}

}  // namespace cuvelo::fuzz::acts_snapshot
