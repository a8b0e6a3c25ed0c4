#pragma once

// The path a plan is written to: completed to a plan file name, and checked for names that
// cannot be files on every system the plan may travel to.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace cuvelo::plan {

// "show.cuvelo.cuvelo" → "show.cuvelo" (repeatedly), then ".cuvelo" is appended unless the path
// ends in ".cuvelo" or ".yaml". Both comparisons are case-sensitive: "show.YAML" becomes
// "show.YAML.cuvelo".
std::string completePlanPath(std::string_view path);

// Checks the last element of the path (after the last "/" or "\"):
//   "filename contains forbidden character: %c" for the first of < > : " / \ | ? * it holds;
//   "filename uses reserved name: %s" when the name without its last extension is, ignoring
//   case, CON, PRN, AUX, NUL, COM1, COM2 or LPT1 (%s in upper case).
Result<> validateFilePath(std::string_view path);

// The path to write a plan to: completed, then checked. Both the path as given and the
// completed one are checked, so that completing cannot turn an accepted name into a reserved
// one ("aux.cuvelo.cuvelo" becomes "aux.cuvelo"). Fails with "invalid file path: %w".
Result<std::string> planPathForWriting(std::string_view path);

}  // namespace cuvelo::plan
