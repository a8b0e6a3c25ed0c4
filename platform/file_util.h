#pragma once

// Whole-file reads and writes. Errors read like the operating system's
// own: "<op> <path>: <reason>", e.g. "open /x/config.yaml: No such file or directory".

#include <filesystem>
#include <functional>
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

// How a whole-file write treats the permission bits of the file it replaces.
enum class ModeRule {
  // An existing file keeps its mode (and group where we may set it); a new file gets `mode`
  // minus the umask. Plans and lists shared through a group folder stay shared.
  KeepExisting,
  // The file gets exactly `mode`, whatever it had: for files holding secrets.
  Exactly,
};

// Writes `content` to `path` so that the file is either the old one or the whole new one, never a
// truncated mix: a temporary file ".<name>.XXXXXX" beside the target, synced to disk, then renamed
// over it. A symbolic link is written through: the file it points to (at the end of the chain,
// also when that does not exist yet) is replaced and the link stays. Temporary files of that
// pattern left by a killed writer of the same target are removed after a successful write.
// Errors name `path` as asked, never the temporary file: "create /x/show.cuvelo: Permission
// denied".
Result<> writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                             unsigned mode = 0644, ModeRule rule = ModeRule::KeepExisting);

// The same, with the content handed over in pieces as it is made, so that a large file never
// has to exist as one whole text in memory. `produce` calls the sink with each piece in order;
// the sink answers false once a write failed (the producer may stop then: later pieces are
// dropped, and the file is left as it was). An exception out of `produce` leaves the file as it
// was too, and the temporary removed, before it goes on to the caller.
using ContentSink = std::function<bool(std::string_view piece)>;
using ContentWriter = std::function<void(const ContentSink& sink)>;
Result<> writeFileAtomically(const std::filesystem::path& path, const ContentWriter& produce,
                             unsigned mode = 0644, ModeRule rule = ModeRule::KeepExisting);

// The file a write to `path` ends up in: symbolic links followed to the end of the chain, also
// when the last link dangles (the file it names is the one to create). Relative link texts count
// from the link's folder. Fails on a loop ("Too many levels of symbolic links").
Result<std::filesystem::path> resolveWriteTarget(const std::filesystem::path& path);

}  // namespace cuvelo::platform
