#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace cuvelo::app {

// Writes one diagnostics line ("standard output") and flushes it. App, configuration and logging
// print from many threads into the same stream; one process-wide lock keeps their lines whole.
// To std::cout it never waits: a line the console cannot take at once is dropped (and counted in
// the next line that gets through) rather than holding up the operation that logs it.
void printLine(std::ostream& out, std::string_view line);

// The lock printLine writes under, for a reader of a stream that threads print into (tests read
// an std::ostringstream while the backend still prints).
std::mutex& printMutex();

}  // namespace cuvelo::app
