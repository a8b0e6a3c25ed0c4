// vMix's state document (`GET /api`, or a saved copy in a mock file) as the backend reads it.

#include "fuzz/fuzz_target.h"
#include "vmix/vmix_state.h"

namespace cuvelo::fuzz::vmix_state {

int fuzzOne(const uint8_t* data, size_t size) {
  const std::string_view document = asText(data, size);
  (void)vmix::parseProgramAndPreview(document);

  const auto inputs = vmix::parseVmixInputsFromXML(document);
  if (!inputs) return 0;

  // GetVmixInputs answers with the inputs as JSON; the UI sends them back in mock files and
  // plans, so the JSON form must carry every input unchanged.
  const codec::json encoded = codec::encodeValue(*inputs);
  const std::string text = encoded.dump();
  std::vector<vmix::VmixInput> decoded;
  codec::decodeValue(codec::json::parse(text), decoded, {});
  expect(decoded == *inputs, "an input changed between its JSON and reading it back");
  return 0;
}

}  // namespace cuvelo::fuzz::vmix_state
