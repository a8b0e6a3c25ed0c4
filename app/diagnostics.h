#pragma once

#include <ostream>
#include <string_view>

namespace cuvelo::app {

// Writes one diagnostics line ("standard output") and flushes it. App, configuration and logging
// print from many threads into the same stream; one process-wide lock keeps their lines whole.
void printLine(std::ostream& out, std::string_view line);

}  // namespace cuvelo::app
