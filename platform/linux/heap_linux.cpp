#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/heap.h"

namespace cuvelo::platform {

const char* boundHeapGrowth() {
  if (const char* keep = std::getenv("CUVELO_MALLOC_DEFAULTS");
      keep && std::strcmp(keep, "1") == 0) {
    return "Heap: glibc's default arenas (CUVELO_MALLOC_DEFAULTS=1)";
  }
  // One arena for every thread. glibc gives each thread that meets a locked arena one of its
  // own, up to eight per core, and an arena returns only the free memory at its top: after a
  // few plan calls on different workers each holds a plan's worth. The calls that allocate
  // much run one at a time (the page waits for each), so sharing one arena costs them nothing
  // measurable; with two arenas the same run ends at 1.3 to 1.4 times the first load, with four
  // at 2.1.
  const bool arenas = ::mallopt(M_ARENA_MAX, 1) == 1;
  // Blocks from 1 MiB (a file's text, a JSON reply) mapped apart and unmapped when freed. By
  // default glibc raises this threshold each time such a block is freed, up to 32 MiB, after
  // which those blocks come from the arena and stay in the process; setting it fixes it.
  const bool mapped = ::mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
  if (arenas && mapped) return "Heap: one malloc arena, blocks from 1 MiB mapped apart";
  return "Heap: the allocator refused its limits; memory freed by large calls may stay";
}

}  // namespace cuvelo::platform
