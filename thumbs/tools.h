#pragma once

// The outside tools of the list routes: ffprobe for play lengths, ffmpeg for item pictures, and
// the gate that lets at most two of them run at once (a video list of 200 files must not start
// 200 decoders on the vMix machine while it is on air).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/process.h"

namespace cuvelo::thumbs {

using Log = std::function<void(const std::string& category, const std::string& message)>;

inline constexpr int kToolPlaces = 2;
inline constexpr std::chrono::milliseconds kProbeTimeout{15000};
inline constexpr std::chrono::milliseconds kFrameTimeout{20000};
// Files smaller than this are no picture: ffmpeg leaves an empty or header-only file on failure.
inline constexpr std::uintmax_t kMinPictureBytes = 100;

class ToolGate {
 public:
  explicit ToolGate(int places = kToolPlaces) : free_(places) {}
  // Waits for a free place and holds it while `work` runs.
  template <class F>
  auto through(F&& work) {
    Place place(*this);
    return work();
  }
  int running() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  struct Place {
    explicit Place(ToolGate& gate) : gate_(gate) {
      std::unique_lock lock(gate_.mutex_);
      gate_.changed_.wait(lock, [this] { return gate_.free_ > 0; });
      --gate_.free_;
      ++gate_.running_;
    }
    ~Place() {
      {
        std::lock_guard lock(gate_.mutex_);
        ++gate_.free_;
        --gate_.running_;
      }
      gate_.changed_.notify_one();
    }
    ToolGate& gate_;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int free_;
  int running_ = 0;
};

// The search path first, then the program's own folder ("<name>.exe", then "<name>").
std::optional<std::filesystem::path> findTool(const std::string& name,
                                              const std::filesystem::path& own_folder);

// "<path>|<size>|<mtime ns>"; nothing for a missing file or anything but a regular file.
std::optional<std::string> fileSignature(const std::filesystem::path& path);
// 40 lower-case hex digits of the SHA-1 of `text`.
std::string sha1Hex(const std::string& text);

// Where an item picture is taken: 10 % into the clip, at most 1 s, in seconds with three
// decimals; "0" when the length is unknown.
std::string seekPosition(std::int64_t duration_ms);

// A path for ffmpeg's and ffprobe's input and output arguments. "file:" keeps a name that starts
// with "-" from being read as an option and one with a colon ("C:\\clip.mp4",
// "http://host/x") from being read as another protocol.
std::string fileArgument(const std::filesystem::path& path);

struct MediaFacts {
  std::int64_t duration_ms = 0;     // 0 when unknown
  std::filesystem::path thumbnail;  // once made
};

// Play lengths and item pictures of media files, each computed once per file signature.
class MediaTools {
 public:
  MediaTools(platform::ProcessRunner& runner, std::filesystem::path own_folder, Log log);

  // The program's folder, searched after the search path; set before the first use.
  void setOwnFolder(std::filesystem::path folder) { own_folder_ = std::move(folder); }
  bool hasProbe() const { return findTool("ffprobe", own_folder_).has_value(); }
  // Nothing when the file is not on this machine.
  std::optional<MediaFacts> facts(const std::filesystem::path& file);
  // The item picture (320 × 180, letter-boxed) in `items_folder`. Errors: "ffmpeg not found",
  // the run's error, "no frame".
  Result<std::filesystem::path> itemThumbnail(const std::filesystem::path& file,
                                              const std::filesystem::path& items_folder);
  // An input's still shrunk to 320 × 180 (stretched). Errors: "ffmpeg not found", the run's.
  Result<> scaleStill(const std::filesystem::path& still, const std::filesystem::path& output);
  ToolGate& gate() { return gate_; }

 private:
  Result<platform::ProcessResult> runTool(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout);

  platform::ProcessRunner& runner_;
  std::filesystem::path own_folder_;
  const Log log_;
  ToolGate gate_;
  std::mutex mutex_;
  std::map<std::string, MediaFacts> facts_;  // by file signature
};

}  // namespace cuvelo::thumbs
