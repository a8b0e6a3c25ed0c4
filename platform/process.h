#pragma once

// Outside programs (ffmpeg, ffprobe): started hidden with an argument vector, never through a
// shell, so that a path from vMix, a plan or a request is one argument whatever it contains.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/error.h"

namespace cuvelo::platform {

struct ProcessRequest {
  // argv[0] is the program: a path, or a bare name looked up in PATH.
  std::vector<std::string> argv;
  // The whole run; past it the program (and what it started) is killed.
  std::chrono::milliseconds timeout{5000};
  // Per stream; a program that writes more is killed. 64 MiB holds any thumbnail or probe.
  std::size_t max_output_bytes = 64u << 20;
};

struct ProcessResult {
  int exit_code = 0;    // the program's exit status; -1 when a signal ended it
  int term_signal = 0;  // the signal that ended it, else 0
  std::string out;      // standard output
  std::string err;      // standard error
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the program to its end with no input. A program that ran is a result, whatever its
  // exit status. Errors: "no program", "start <program>: <reason>" (missing, not executable),
  // "<program> did not finish within <n> ms", "<program> wrote more than <n> bytes".
  virtual Result<ProcessResult> run(const ProcessRequest& request) = 0;
};

// posix_spawn on Linux.
ProcessRunner& systemProcessRunner();

}  // namespace cuvelo::platform
