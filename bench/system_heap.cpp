// The program as it was before it was linked with jemalloc, for bench/plan_memory.py's side by
// side: the same main() over the system's allocator (glibc's, or one preloaded in its place).

#include "platform/heap.h"

namespace cuvelo::platform {

const char* heapSettings() {
  return "Heap: the system's allocator (the benchmark's build without jemalloc)";
}

}  // namespace cuvelo::platform
