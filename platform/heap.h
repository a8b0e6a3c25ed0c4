#pragma once

// How the process's heap hands memory back. A plan call allocates and frees tens of megabytes
// (a 2,000-cue plan is about 10 MB of file, 5 MB of JSON and the reader's nodes and records),
// and each of the bridge's workers would otherwise get an allocator arena of its own that keeps
// what its last large call freed: 50 loads and 50 saves of such a plan took the process from
// 238 MB after the first load to 1.1 GB. Bounded, the same run ends at 200 MB, 1.15 times the
// first load (bench/plan_memory.py has the figures of each candidate).
//
// Not done: malloc_trim() after large calls. It would end that run at 79 MB, but it holds the
// one arena's lock for 6 to 48 ms while it walks the free blocks, and every other thread's
// allocation waits for it, a press on its way to vMix too.

namespace cuvelo::platform {

// Sets the heap's limits for the whole process. Call it first in main(), before any thread of
// ours starts: an arena a thread already got stays. Returns a line for the start log saying
// what was set, or why nothing was.
//
// The environment variable CUVELO_MALLOC_DEFAULTS=1 keeps the allocator's own settings; it
// exists for the before/after measurement only.
const char* boundHeapGrowth();

}  // namespace cuvelo::platform
