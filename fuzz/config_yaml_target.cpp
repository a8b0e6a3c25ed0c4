// config.yaml as it comes from disk: read, hand to the UI, write, read again.

#include "app/config.h"
#include "core/json_codec.h"
#include "fuzz/fuzz_target.h"

namespace cuvelo::fuzz::config_yaml {

int fuzzOne(const uint8_t* data, size_t size) {
  const auto read = app::decodeConfigYaml(std::string(asText(data, size)));
  if (!read) return 0;

  // LoadConfig answers with the settings as JSON.
  (void)codec::encodeValue(*read).dump();

  // SaveConfig writes what the settings view got from LoadConfig; a value that changes on the
  // way loses a setting without a word.
  const auto written = app::encodeConfigYaml(*read);
  expect(written.has_value(), "the settings cannot be written: " +
                                  (written ? std::string() : written.error().message()));
  const auto again = app::decodeConfigYaml(*written);
  expect(again.has_value(), "the written settings do not read back: " +
                                (again ? std::string() : again.error().message()));
  expect(*again == *read, "the settings changed between reading, writing and reading again");
  return 0;
}

}  // namespace cuvelo::fuzz::config_yaml
