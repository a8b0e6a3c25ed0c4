#include <jemalloc/jemalloc.h>

#include <cstddef>
#include <cstdint>

#include "platform/heap.h"

// jemalloc reads this at its first allocation, before main(). Pages freed by a large call go
// back to the system within a second (by default ten: by then a few more loads have freed their
// own, and the 50+50 run ends at five times the first load), from a thread of jemalloc's own,
// so the calls do not wait on the returns. Returning them at once from the freeing thread
// (dirty_decay_ms:0) keeps as little but makes a save a third slower. MALLOC_CONF in the
// environment overrides this; the benchmark uses it for jemalloc's defaults.
extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's interface.
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}

namespace cuvelo::platform {

const char* heapSettings() {
  const char* version = nullptr;
  std::size_t size = sizeof version;
  if (mallctl("version", &version, &size, nullptr, 0) != 0) {
    return "Heap: jemalloc does not answer; memory freed by large calls may stay";
  }
  std::int64_t dirty = -1;
  std::int64_t muzzy = -1;
  bool background = false;
  size = sizeof dirty;
  mallctl("opt.dirty_decay_ms", &dirty, &size, nullptr, 0);
  size = sizeof muzzy;
  mallctl("opt.muzzy_decay_ms", &muzzy, &size, nullptr, 0);
  size = sizeof background;
  mallctl("opt.background_thread", &background, &size, nullptr, 0);
  if (dirty == 1000 && muzzy == 0 && background) {
    return "Heap: jemalloc, freed pages returned within a second";
  }
  return "Heap: jemalloc with other settings (MALLOC_CONF); freed pages may stay longer";
}

}  // namespace cuvelo::platform
