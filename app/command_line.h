#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cuvelo::app {

// Prints "Starting Cuvelo, Args: N" and one "  Arg[i]: ..." line per argument (program path
// included).
void printStartLines(const std::vector<std::string>& argv, std::ostream& out);

// The first argument after the program path that names an existing plan file (".cuvelo" or
// ".yaml", compared lower-cased). Missing files are reported and skipped.
std::optional<std::string> findStartupFile(const std::vector<std::string>& argv, std::ostream& out,
                                           const std::function<bool(const std::string&)>& exists);

// A dialog's answer as the questions compare it: blanks trimmed, lower-cased.
std::string trimLower(const std::string& text);

}  // namespace cuvelo::app
