#pragma once

// Whole-file reads and writes. Errors read like the operating system's
// own: "<op> <path>: <reason>", e.g. "open /x/config.yaml: No such file or directory".

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace cuvelo::platform {

Error osError(std::string_view op, const std::filesystem::path& path, int err);

// The whole file as bytes.
Result<std::string> readWholeFile(const std::filesystem::path& path);

// Creates or truncates `path` with permission `mode` (also when it existed with another one),
// writes `data` and syncs it to disk.
Result<> writeWholeFile(const std::filesystem::path& path, std::string_view data, unsigned mode);

// write() until all of `data` is out; the count written so far on failure is in `written`.
Result<> writeAll(int fd, std::string_view data, const std::filesystem::path& path,
                  size_t& written);

// Writes `content` to `path` so that the file is either the old one or the whole new one, never a
// truncated mix: a temporary file in the same folder, synced to disk, then renamed over the
// target. The file gets `mode` (subject to the umask, as a fresh file would).
Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode = 0644);

}  // namespace cuvelo::platform
