#pragma once

// Mock files: a vMix instance's state saved for planning without vMix. Two forms:
// * enhanced (JSON): the inputs as the reader gives them, with thumbnails and list item lengths,
//   plus program and preview;
// * raw (XML): the state document exactly as vMix served it.
// Both live in <documents>/Cuvelo/mock and are written whole (temporary file, then rename).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json_codec.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "vmix/vmix_state.h"

namespace cuvelo::vmix {

// The capture for a mock file may take longer than a routine state read: vMix answers slowly
// while it is busy with a big production, and the operator is waiting for it anyway.
inline constexpr std::chrono::milliseconds kMockCaptureTimeout{10000};
// Thumbnails in mock files are small: they only fill the input browser's tiles.
inline constexpr int kMockThumbnailWidth = 112;
inline constexpr std::chrono::milliseconds kMockThumbnailPause{100};

struct EnhancedMockData {
  std::string version;    // "1.0"
  std::string vmix_type;  // JSON "vmixType": the target saved for; "unknown" from a raw file
  std::string timestamp;  // RFC 3339, local time with its offset
  std::string source;     // "<stored ip>:<port>"
  std::vector<VmixInput> inputs;
  int preview = 0;
  int program = 0;

  bool operator==(const EnhancedMockData&) const = default;
};

codec::json encodeJson(const EnhancedMockData& data);
void decodeJson(const codec::json& j, EnhancedMockData& out, const std::string& path);

// The file's text: two-blank indentation, keys in the order of the records.
Result<std::string> encodeEnhancedMockFile(const EnhancedMockData& data);

// Input key (or input number in decimal) -> item index (1-based, decimal) -> length in ms.
using VideoListDurations = std::map<std::string, std::map<std::string, std::int64_t>>;

// Fills the lengths that list items lack (duration below 1) from the map: the inner map of the
// input's key, else of its number. Lengths the items already have are kept; values below 1 in the
// map are not used. Only inputs of type "videolist" (any case) are touched.
void applyVideoListDurations(std::vector<VmixInput>& inputs, const VideoListDurations& durations);

// The input types whose pictures are worth a tile: "video", "image", "videolist", "photos",
// "powerpoint" (any case). Cameras and titles change too fast or say nothing as a still.
bool takesMockThumbnail(const VmixInput& input);

// A thumbnail as a data URL, at most `max_width` pixels wide, for the input with `key`.
using ThumbnailFetch = std::function<Result<std::string>(const std::string& key, int max_width)>;

// <documents preferring "Dokumente">/Cuvelo/mock
std::filesystem::path mockFolder(const platform::Folders& folders);

// True for paths ending in ".json" in any case: those are enhanced files, everything else raw.
bool isEnhancedMockPath(const std::string& path);

// "vmix_<target>_mock_<YYYY-MM-DD_hh-mm-ss>[_with_thumbnails].json" and
// "vmix_<target>_mock_<YYYY-MM-DD_hh-mm-ss>.xml", local time. The target comes from the caller;
// one that would leave the mock folder (a "/" or "\\" in it) or carries a NUL is refused:
// "invalid vMix target for a file name: %q".
Result<std::string> enhancedMockFileName(const std::string& target,
                                         std::chrono::system_clock::time_point at,
                                         bool with_thumbnails);
Result<std::string> rawMockFileName(const std::string& target,
                                    std::chrono::system_clock::time_point at);

struct EnhancedMockRequest {
  std::string target;  // "main" or anything else; written as vmixType and into the file name
  std::string ip;      // the stored address (written as it is into `source`)
  int port = 0;
  bool with_thumbnails = false;  // asked for: the file name says so either way
  // Fetches the thumbnails; empty when none are to be fetched (not asked for, the thumbnail
  // server switched off, or no thumbnail retrieval in this build).
  ThumbnailFetch thumbnails;
  VideoListDurations durations;
  std::filesystem::path folder;  // the mock folder; created when missing
  // The moment of the save, for the file name; the caller passes its clock's time.
  std::chrono::system_clock::time_point at = std::chrono::system_clock::now();
};

// SaveVmixStateAsMockEnhanced once the instance is chosen: reads the state (10 s; "vMix nicht
// erreichbar: %w"; the body is used whatever the status), the inputs ("XML Parse Error: %w"),
// program and preview, thumbnails (a failed one leaves that input without; 100 ms between two),
// the list lengths; writes the file ("Datei konnte nicht gespeichert werden: %w") and logs
// "MOCK_SAVE" "Enhanced mock saved: <file> (<n> inputs, thumbnails: <asked for>)".
// Answers the file's full path.
Result<std::filesystem::path> saveVmixStateAsMockEnhanced(const EnhancedMockRequest& request,
                                                          const StateLog& log);

// SaveVmixStateAsMock once the instance is chosen: the state read (5 s) written unchanged to the
// raw file name. Errors: "vMix nicht erreichbar: %w", "vMix API returned status %d" (an answer
// that is not the state document is not saved as one), "Verzeichnis konnte nicht erstellt werden:
// %w", "Datei konnte nicht gespeichert werden: %w", "Datei-Verifizierung fehlgeschlagen: %w".
// Logs "MOCK_SAVE" "Mock file saved successfully: <file> (<n> bytes)". Answers the full path.
Result<std::filesystem::path> saveVmixStateAsMock(
    const std::string& target, const std::string& ip, int port, const std::filesystem::path& folder,
    const StateLog& log,
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// LoadMockFileEnhanced: either form. The read error unchanged; a ".json" file that does not decode:
// "JSON Parse Error: %w" (unknown keys are ignored); a raw file: the reader's error, otherwise a
// record with version "1.0", vmixType "unknown", the time of reading, no source, and program and
// preview from the document.
// `read_at` becomes the timestamp of a state document read as the raw form.
Result<EnhancedMockData> loadMockFileEnhanced(
    const std::string& path,
    std::chrono::system_clock::time_point read_at = std::chrono::system_clock::now());

}  // namespace cuvelo::vmix
