#pragma once

// Thumbnails fetched for the UI from the thumbnail server (embedded or on the vMix machine):
// input pictures as data URLs shrunk to a width, list items and their pictures, and the
// pictures of a whole plan. The UI never calls the server itself.

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/network_interfaces.h"

namespace cuvelo::thumbs {

inline constexpr int kUiThumbnailWidth = 320;
inline constexpr std::chrono::milliseconds kSnapshotTimeout{5000};
inline constexpr std::chrono::milliseconds kListTimeout{20000};
inline constexpr std::chrono::milliseconds kItemPictureTimeout{25000};
inline constexpr std::size_t kMaxListBytes = 4u << 20;
inline constexpr std::size_t kMaxItemPictureBytes = 2u << 20;
// An input picture from the server: a 320 × 180 JPEG, or a full-size still where the server has
// no ffmpeg (a 4K JPEG is a few MiB).
inline constexpr std::size_t kMaxSnapshotBodyBytes = 32u << 20;
inline constexpr std::chrono::milliseconds kPlanRefreshPause{100};

// The settings retrieval reads, afresh for every operation.
struct RetrievalSettings {
  bool enabled = false;      // snapshot_proxy_enabled
  std::string vmix_main_ip;  // the server runs on the main vMix's machine
  int port = 0;              // snapshot_proxy_port; 0 means 8098
};
using SettingsSource = std::function<Result<RetrievalSettings>()>;

// "localhost", "127.0.0.1", "::1", an empty text, or one of this machine's addresses.
bool isLocalHost(const std::string& host, const platform::NetworkInterfaces& interfaces);

// "http://<host>:<port>": the main vMix's ip ("localhost" when blank), 127.0.0.1 while the
// embedded server runs and that host is this machine; the port 8098 when 0.
std::string serverBase(const RetrievalSettings& settings, bool embedded_running,
                       const platform::NetworkInterfaces& interfaces);

// A key as one path segment of a URL: everything but letters, digits and "-._~" percent-encoded.
std::string pathSegment(const std::string& key);

// A thumbnail as a data URL for `key`, at most `max_width` wide (the mock file's fetch).
using PictureFetch = std::function<Result<std::string>(const std::string& key, int max_width)>;

class Retrieval {
 public:
  Retrieval(SettingsSource settings, std::function<bool()> embedded_running,
            const platform::NetworkInterfaces& interfaces);

  // The switch of all retrieval (snapshot_proxy_enabled), or the settings' error.
  Result<bool> enabled() const;
  // Errors: the settings' error; "thumbnail server is not enabled"; "failed to fetch snapshot:
  // %w"; "thumbnail server returned status %d"; "failed to encode resized image: %w".
  Result<std::string> fetchSnapshot(const std::string& key, int max_width) const;
  // "connection failed: %w", "proxy returned status %d".
  Result<> testServer() const;
  // The items.json text. "thumbnail server does not support list items (update to 1.1.0)" for
  // an answer that is not JSON.
  Result<std::string> listItems(const std::string& key) const;
  Result<std::string> listItemPicture(const std::string& key, int index) const;

 private:
  Result<std::string> base(bool check_enabled, const char* disabled_text) const;

  SettingsSource settings_;
  std::function<bool()> embedded_running_;
  const platform::NetworkInterfaces& interfaces_;
};

// The pictures of an enhanced mock file (the vMix link's thumbnail fetch): nothing while
// retrieval is switched off or the settings cannot be read, so the save does not try input by
// input; otherwise fetchSnapshot. The fetch holds `retrieval`, which must outlive it.
PictureFetch mockPictureFetch(const Retrieval& retrieval);

// The plan-wide refresh, on the plan's JSON form.
//
// The key a command's picture is fetched by: vmixInputData.key (a non-empty text), else its
// inputKey, else vmixInputData.number (a number) in decimal; commands without vmixInputData
// have none. A transport button's: inputKey, else inputNumber above 0.
std::string commandPictureKey(const nlohmann::json& command);
std::string buttonPictureKey(const nlohmann::json& button);
// Every distinct key of the plan's commands and transport buttons, in plan order.
std::vector<std::string> planPictureKeys(const nlohmann::json& plan);
// Sets `thumbnail` on every command and button of `plan` whose key has a picture. Applied to
// the plan as it is when the fetches end, so that edits made meanwhile stay.
void mergePlanPictures(nlohmann::json& plan, const std::map<std::string, std::string>& pictures);
// Fetches the pictures of `keys` (width 320), pausing `pause` after each attempt; a failed fetch
// leaves its key out.
std::map<std::string, std::string> fetchPlanPictures(const Retrieval& retrieval,
                                                     const std::vector<std::string>& keys,
                                                     std::chrono::milliseconds pause);

}  // namespace cuvelo::thumbs
