/*
 * Finds ffmpeg and ffprobe, runs them as child processes through one gate, and remembers what they
 * yield for each media file. The results sit in a map keyed by path, size and modification time,
 * so a changed file gets a new key and is measured afresh. itemThumbnail() takes the play length
 * that facts() has left in that map, and without one it takes the frame at position 0. mutex_
 * guards the map but is not held while a tool runs, so two requests for one file may both do the
 * work.
 */
#include "thumbs/tools.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/text.h"

namespace cuvelo::thumbs {
namespace fs = std::filesystem;

// Looks the tool up anew on each call and caches nothing, so one installed into a searched folder
// while the program runs is found by the next call.
std::optional<fs::path> findTool(const std::string& name, const fs::path& own_folder) {
  std::error_code ec;
  if (const char* search = std::getenv("PATH"); search != nullptr) {
    std::string_view rest(search);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      // An empty entry, as in "/bin::/usr/bin", means the current directory to a shell; here it is
      // skipped.
      if (dir.empty()) continue;
      const fs::path candidate = fs::path(dir) / name;
      // A file without execute permission does not end the search; a later folder may hold a
      // usable one.
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
  }
  if (!own_folder.empty()) {
    for (const auto& file : {name + ".exe", name}) {
      const fs::path candidate = own_folder / file;
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> fileSignature(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto mtime = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                      .count();
  return path.string() + "|" + std::to_string(size) + "|" + std::to_string(ns);
}

// Gives a signature, which contains slashes and has no fixed length, a form that can serve as a
// file name.
std::string sha1Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half of the byte first: 0xAF becomes "af".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string seekPosition(std::int64_t duration_ms) {
  if (duration_ms <= 0) return "0";
  // The cap matters from 10 s on: 4000 ms gives 400 and "0.400", while 60000 ms gives 6000, cut to
  // 1000 and "1.000".
  const std::int64_t ms = std::min<std::int64_t>(duration_ms / 10, 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
  return text;
}

std::string fileArgument(const fs::path& path) {
  return "file:" + path.string();
}

// The runner is held by reference and must outlive this object.
MediaTools::MediaTools(platform::ProcessRunner& runner, fs::path own_folder, Log log)
    : runner_(runner), own_folder_(std::move(own_folder)), log_(std::move(log)) {}

Result<platform::ProcessResult> MediaTools::runTool(const std::vector<std::string>& argv,
                                                    std::chrono::milliseconds timeout) {
  platform::ProcessRequest request;
  request.argv = argv;
  request.timeout = timeout;
  // A probe answers one number and ffmpeg writes its picture to a file: their output is only
  // ever diagnostics.
  request.max_output_bytes = 1u << 20;
  // Blocks until a place is free. The wait comes before the run, so it is not part of the
  // request's timeout.
  auto result = gate_.through([&] { return runner_.run(request); });
  const std::string tool = fs::path(argv.front()).filename().string();
  if (!result) {
    if (log_) log_("THUMBS", tool + " failed: " + result.error().message());
    return result;
  }
  // A tool that ran but failed becomes an error as well, so callers need only one check.
  if (result->exit_code != 0) {
    const std::string why = result->term_signal != 0
                                ? "killed by signal " + std::to_string(result->term_signal)
                                : "exit status " + std::to_string(result->exit_code);
    if (log_) log_("THUMBS", tool + " failed (" + why + ")");
    return fail(tool + " failed (" + why + ")");
  }
  return result;
}

std::optional<MediaFacts> MediaTools::facts(const fs::path& file) {
  const auto signature = fileSignature(file);
  if (!signature) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = facts_.find(*signature); it != facts_.end()) return it->second;
  }
  MediaFacts found;
  if (const auto probe = findTool("ffprobe", own_folder_)) {
    auto run = runTool({probe->string(), "-v", "error", "-show_entries", "format=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", fileArgument(file)},
                       kProbeTimeout);
    if (run) {
      const std::string text(core::trim(run->out));
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      // The whole text must be a number: "12.5" gives 12500 ms, while "N/A", which ffprobe prints
      // for an unknown length, leaves 0.
      if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(seconds) &&
          seconds > 0) {
        found.duration_ms = std::llround(seconds * 1000.0);
      }
    }
  }
  std::lock_guard lock(mutex_);
  // Another request may have finished first; its picture stays known.
  auto& stored = facts_[*signature];
  // A length of 0 is stored too, so later calls with this signature answer it without another
  // probe.
  if (stored.thumbnail.empty()) stored.duration_ms = found.duration_ms;
  return stored;
}

Result<fs::path> MediaTools::itemThumbnail(const fs::path& file, const fs::path& items_folder) {
  const auto signature = fileSignature(file);
  if (!signature) return fail("file not found on this machine");
  std::int64_t duration_ms = 0;
  std::error_code ec;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = facts_.find(*signature); it != facts_.end()) {
      // The file is checked as well as the entry, so a picture deleted from the folder is made
      // again.
      if (!it->second.thumbnail.empty() && fs::exists(it->second.thumbnail, ec)) {
        return it->second.thumbnail;
      }
      duration_ms = it->second.duration_ms;
    }
  }
  const auto ffmpeg = findTool("ffmpeg", own_folder_);
  if (!ffmpeg) return fail("ffmpeg not found");
  fs::create_directories(items_folder, ec);
  const fs::path output = items_folder / (sha1Hex(*signature) + ".jpg");
  // -ss stands before -i so that ffmpeg seeks in the input instead of decoding up to the position.
  // A 640 × 480 clip is scaled to 240 × 180 and then gets (320 - 240) / 2 = 40 black pixels on
  // either side.
  auto run = runTool({ffmpeg->string(), "-nostdin", "-y", "-ss", seekPosition(duration_ms), "-i",
                      fileArgument(file), "-frames:v", "1", "-vf",
                      "scale=320:180:force_original_aspect_ratio=decrease,"
                      "pad=320:180:(ow-iw)/2:(oh-ih)/2:black",
                      "-q:v", "5", fileArgument(output)},
                     kFrameTimeout);
  if (!run) return std::unexpected(run.error());
  const auto size = fs::file_size(output, ec);
  // ffmpeg can exit with 0 without having written a frame. Returning before the map is touched
  // lets the next request try again.
  if (ec || size < kMinPictureBytes) return fail("no frame");
  std::lock_guard lock(mutex_);
  facts_[*signature].thumbnail = output;
  return output;
}

// Remembers nothing, unlike itemThumbnail(): each call runs ffmpeg and overwrites `output`.
Result<> MediaTools::scaleStill(const fs::path& still, const fs::path& output) {
  const auto ffmpeg = findTool("ffmpeg", own_folder_);
  if (!ffmpeg) return fail("ffmpeg not found");
  auto run = runTool({ffmpeg->string(), "-nostdin", "-y", "-i", fileArgument(still), "-vf",
                      "scale=320:180", "-q:v", "5", fileArgument(output)},
                     kFrameTimeout);
  if (!run) return std::unexpected(run.error());
  std::error_code ec;
  const auto size = fs::file_size(output, ec);
  if (ec || size < kMinPictureBytes) return fail("no frame");
  return {};
}

}  // namespace cuvelo::thumbs
