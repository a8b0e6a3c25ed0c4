// A plan file as it comes from disk: read, hand to the UI, write, read again.

#include "fuzz/fuzz_target.h"
#include "plan/plan_json.h"
#include "plan/plan_yaml.h"

namespace cuvelo::fuzz::plan_yaml {

int fuzzOne(const uint8_t* data, size_t size) {
  const auto read = plan::readPlanYaml(asText(data, size));
  if (!read) return 0;

  // LoadPlanFromPath answers with the plan as JSON; a text the JSON writer refuses fails the call
  // and leaves the user without the plan they opened.
  (void)codec::encodeValue(*read).dump();

  // Saving writes what was read; the saved file must open again as the same plan.
  const std::string written = plan::writePlanYaml(*read);
  const auto again = plan::readPlanYaml(written);
  expect(again.has_value(), "the written plan does not read back: " +
                                (again ? std::string() : again.error().message()));
  expect(*again == *read, "the plan changed between reading, writing and reading again");
  expect(plan::writePlanYaml(*again) == written, "writing the plan again gives other text");
  return 0;
}

}  // namespace cuvelo::fuzz::plan_yaml
