#pragma once

// The thumbnail server: small JPEGs of vMix's inputs (vMix writes a still with SnapshotInput,
// ffmpeg shrinks it to 320 × 180) and of the items of video lists, and the lists' items with
// their play lengths. The application starts it itself when the main vMix runs on this machine;
// `cuvelo-thumbnail-server` runs the same server alone on the vMix machine.
//
// Routes (GET; every other method 405):
//   /key/<key>[.jpg]            the input's picture (Cache-Control: no-store), made on demand
//   /key/<key>/items.json       the list's items with lengths and whether they exist here
//   /key/<key>/item/<n>.jpg     item n's picture, letter-boxed (Cache-Control: max-age=60)
//   /regen, /regen/…, ?force=1  a regeneration in the background (forced for /regen/… and force)
//   /thumbnails                 every picture made so far
//   anything else               the server's name, picture count and vMix address
// A key with "/", "\\", "..", or a control character never names an input (404). Only files
// inside the server's own folder are answered.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "thumbs/tools.h"
#include "thumbs/vmix_inputs.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace cuvelo::net {
class HttpServer;
}

namespace cuvelo::thumbs {

inline constexpr int kDefaultServerPort = 8098;
inline constexpr int kDefaultVmixPort = 8088;
inline constexpr const char* kEmbeddedServerName = "Cuvelo Thumbnail Server (embedded in Stagora)";
// A still vMix writes is at most a few MiB (4K UHD JPEG); anything larger is not copied.
inline constexpr std::uintmax_t kMaxSnapshotBytes = 64u << 20;

struct ThumbServerOptions {
  // 0.0.0.0: the server is for clients elsewhere in the network, which name the vMix machine.
  std::string listen_address = "0.0.0.0";
  int listen_port = kDefaultServerPort;
  std::string vmix_host;  // "localhost" when empty
  int vmix_port = kDefaultVmixPort;
  // Holds "thumbnails" (the pictures, "items" for list items) and "snapshots" (vMix's stills).
  std::filesystem::path folder;
  std::string server_name = kEmbeddedServerName;
  std::chrono::milliseconds first_regeneration{2000};
  std::chrono::milliseconds regeneration_period{60000};
  // Between two inputs of a forced regeneration: vMix renders every still on its own thread.
  std::chrono::milliseconds forced_pause{500};
  // Polls for vMix's still: 20 × 200 ms.
  std::chrono::milliseconds snapshot_poll{200};
  int snapshot_polls = 20;
  // The SnapshotInput call itself.
  std::chrono::milliseconds snapshot_request_timeout{5000};
  // Where the tools are looked for after the search path: the program's own folder.
  std::filesystem::path own_folder;
};

// <cache>/Stagora/thumbserver (the temporary folder when there is no cache folder).
std::filesystem::path thumbServerFolder(const platform::Folders& folders);

// A key that may name an input and a file: not empty, no "/", "\\", "..", no control character.
bool isSafeKey(const std::string& key);

struct ThumbEntry {
  int number = 0;
  std::string key;
  std::string title;
  std::string type;
  std::chrono::system_clock::time_point updated;
  std::filesystem::path file;
};
nlohmann::ordered_json encodeEntry(const ThumbEntry& entry);

class ThumbServer {
 public:
  ThumbServer(platform::ProcessRunner& runner, Log log);
  ~ThumbServer();
  ThumbServer(const ThumbServer&) = delete;
  ThumbServer& operator=(const ThumbServer&) = delete;

  // Starts serving and the regeneration task; answers the port. Already running: the port it
  // runs on (options are taken only by a start after a stop). A port that is taken is an error
  // and leaves the server stopped.
  Result<int> start(const ThumbServerOptions& options);
  // Entries and files stay for the next start.
  void stop();
  bool running() const { return running_.load(); }
  int port() const;

  // One pass over vMix's inputs (synchronous; the routes run it in the background).
  void regenerate(bool force);
  std::size_t entryCount() const;
  // Whether a regeneration the routes started is still running (a further /regen meanwhile
  // joins it instead of starting another).
  bool regenerating() const { return request_regen_busy_.load(); }
  MediaTools& tools() { return tools_; }

 private:
  struct Run;

  void handle(const httplib::Request& req, httplib::Response& res);
  bool listRoutes(const std::string& rest, httplib::Response& res);
  void keyRoute(const std::string& rest, httplib::Response& res);
  void startRegeneration(bool force);
  Result<> snapshot(const ServerInput& input, bool force);
  void record(const ServerInput& input, const std::filesystem::path& file,
              std::chrono::system_clock::time_point updated);
  Result<std::vector<ServerInput>> cachedInputs();
  bool waitStop(std::chrono::milliseconds duration);
  std::filesystem::path thumbDir() const;
  std::filesystem::path snapDir() const;

  const Log log_;
  MediaTools tools_;

  mutable std::shared_mutex entries_mutex_;
  std::map<int, std::shared_ptr<ThumbEntry>> entries_;
  std::map<std::string, std::shared_ptr<ThumbEntry>> by_key_;

  std::mutex inputs_mutex_;
  std::optional<std::vector<ServerInput>> inputs_;
  std::chrono::steady_clock::time_point inputs_read_;

  mutable std::mutex run_mutex_;  // start and stop, and the options of the current run
  ThumbServerOptions options_;
  std::string vmix_base_;
  std::unique_ptr<net::HttpServer> http_;
  std::thread serve_thread_;
  std::thread regen_thread_;
  std::mutex regen_mutex_;  // the regeneration the routes start
  std::thread request_regen_thread_;
  std::atomic<bool> request_regen_busy_ = false;

  std::mutex stop_mutex_;
  std::condition_variable stop_changed_;
  bool stopping_ = false;
  std::atomic<bool> running_ = false;
};

}  // namespace cuvelo::thumbs
