#include "app/diagnostics.h"

#include <mutex>

namespace cuvelo::app {

void printLine(std::ostream& out, std::string_view line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  out << line << '\n';
  out.flush();
}

}  // namespace cuvelo::app
