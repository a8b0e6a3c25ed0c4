#pragma once

// Small file helpers for the settings and log files. Errors read like the operating system's
// own: "<op> <path>: <reason>", e.g. "open /x/config.yaml: No such file or directory".

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace cuvelo::app {

Error osError(std::string_view op, const std::filesystem::path& path, int err);

// The whole file as bytes.
Result<std::string> readWholeFile(const std::filesystem::path& path);

// Creates or truncates `path` with permission `mode` (also when it existed with another one),
// writes `data` and syncs it to disk.
Result<> writeWholeFile(const std::filesystem::path& path, std::string_view data, unsigned mode);

// write() until all of `data` is out; the count written so far on failure is in `written`.
Result<> writeAll(int fd, std::string_view data, const std::filesystem::path& path,
                  size_t& written);

}  // namespace cuvelo::app
