// The libFuzzer entry of one target; CMake compiles this file once per target and names the
// target's namespace in CUVELO_FUZZ_TARGET.

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return cuvelo::fuzz::CUVELO_FUZZ_TARGET::fuzzOne(data, size);
}
