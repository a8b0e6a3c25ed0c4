#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace cuvelo::platform {

// Writes `content` to `path` so that the file is either the old one or the whole new one, never a
// truncated mix: a temporary file in the same folder, flushed to disk, then renamed over the
// target. The file gets `mode` (subject to the umask, as a fresh file would).
Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode = 0644);

// The whole file; errors read "open <path>: <reason>" or "read <path>: <reason>".
Result<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace cuvelo::platform
