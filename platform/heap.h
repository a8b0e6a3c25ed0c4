#pragma once

// How the process's heap hands memory back. A plan call allocates and frees tens of megabytes
// (a 2,000-cue plan is about 10 MB of file, 5 MB of JSON and the reader's nodes and records).
// With glibc's allocator each of the bridge's workers got an arena of its own that kept what
// its last large call freed: 50 loads and 50 saves of such a plan took the process from 238 MB
// after the first load to 1.1 GB. The program is linked with jemalloc instead (the library
// cuvelo_heap, for the program alone: tests, benchmarks and the sanitizer builds keep the
// system's allocator), which hands freed pages back within a second: the same run goes from
// 77 MB to 92 MB, and the plan calls take 0.8 (load) and 0.65 (save) of their time on glibc.
// bench/plan_memory.py measures each candidate side by side:
//
//   * glibc with one arena ends at 1.15 times the first load, but its one lock makes a press
//     wait behind a plan being loaded (p99 11 to 24 ms instead of 2 ms); two arenas: 1.36
//     times and still 15 ms;
//   * malloc_trim() after large calls holds an arena's lock for 6 to 48 ms while it walks;
//   * jemalloc and mimalloc with their default settings are as fast but keep what was freed
//     (about 5 times the first load).

namespace cuvelo::platform {

// The heap's settings are fixed before main() runs (jemalloc reads them at its first
// allocation). Returns the line for the start log saying which allocator serves the process
// and how it returns memory, or that the settings did not take.
const char* heapSettings();

}  // namespace cuvelo::platform
