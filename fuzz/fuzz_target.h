#pragma once

// The fuzz targets: one function over raw bytes per reader of outside input. The same functions
// run under libFuzzer (clang, `make fuzz`) and as the regression test over the stored inputs
// (any compiler, part of ctest).
//
// A target returns 0 for every input the program must survive, whether the reader accepts it or
// not. A broken property (a reader's result that does not survive writing and reading again, a
// value the UI channel cannot carry) throws Finding; under libFuzzer the uncaught exception
// aborts, which libFuzzer reports and saves as a crash input.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cuvelo::fuzz {

class Finding : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void expect(bool holds, const std::string& what) {
  if (!holds) throw Finding(what);
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Each target's folder under fuzz/corpus/ and fuzz/regressions/ has the namespace's name.
namespace plan_yaml {
int fuzzOne(const uint8_t* data, size_t size);
}
namespace config_yaml {
int fuzzOne(const uint8_t* data, size_t size);
}
namespace vmix_state {
int fuzzOne(const uint8_t* data, size_t size);
}
namespace acts_lines {
int fuzzOne(const uint8_t* data, size_t size);
}
namespace acts_snapshot {
int fuzzOne(const uint8_t* data, size_t size);
}
namespace bridge_args {
int fuzzOne(const uint8_t* data, size_t size);
}

struct Target {
  const char* name;
  int (*fuzz_one)(const uint8_t* data, size_t size);
};

inline constexpr Target kTargets[] = {
    {"plan_yaml", plan_yaml::fuzzOne},         {"config_yaml", config_yaml::fuzzOne},
    {"vmix_state", vmix_state::fuzzOne},       {"acts_lines", acts_lines::fuzzOne},
    {"acts_snapshot", acts_snapshot::fuzzOne}, {"bridge_args", bridge_args::fuzzOne},
};

}  // namespace cuvelo::fuzz
