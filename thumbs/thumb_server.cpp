/*
 * Answers HTTP requests with small JPEG pictures of vMix inputs and of the items in their lists,
 * and with JSON about both. A request goes through handle to keyRoute or listRoutes; the first
 * takes a missing picture on the spot through snapshot, which has vMix write a still and scales
 * it. A timed thread and the /regen route fill the same folder through regenerate. The files on
 * disk are the cache, while entries_ describes them in memory. start must bind before it launches
 * threads, and stop must join them before the HTTP server goes.
 */
#include "thumbs/thumb_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/local_time.h"
#include "core/text.h"
#include "net/http_client.h"
#include "net/http_server.h"

namespace cuvelo::thumbs {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kInputListReuse = 3s;
// items.json looks up this many items at once; each probe still waits for the tool gate.
constexpr std::size_t kItemWorkers = 4;

// For a query value: "C:\a b" becomes "C%3A%5Ca+b". The loop takes unsigned char because a
// negative char would be invalid for isalnum and would index kHex out of range.
std::string queryEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Gives nothing for a file over the limit or one that turns out shorter than its size said, so a
// caller does not send a cut-off picture.
std::optional<std::string> readFile(const fs::path& path, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

bool copyFile(const fs::path& from, const fs::path& to) {
  const auto bytes = readFile(from, kMaxSnapshotBytes);
  if (!bytes) return false;
  const fs::path temp = to.string() + ".part";
  {
    // Written beside the target and renamed, so a request reading the target sees the old picture
    // or the new one, not half of one. The block closes the stream, and so flushes it, before the
    // rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()))) return false;
  }
  std::error_code ec;
  fs::permissions(temp, fs::perms(0644), fs::perm_options::replace, ec);
  fs::rename(temp, to, ec);
  return !ec;
}

bool noThumbnailType(const std::string& type) {
  const std::string lower = core::toLowerAscii(type);
  return lower == "audio" || lower == "audiobusses";
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

void answerJson(httplib::Response& res, const std::string& body) {
  res.status = 200;
  res.set_content(body, "application/json");
}

void answerText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void answerFile(httplib::Response& res, const fs::path& file, const char* cache_control) {
  // Our own pictures: a few KiB each; the limit only guards against a file put there by hand.
  const auto bytes = readFile(file, kMaxSnapshotBytes);
  if (!bytes) {
    answerText(res, 404, "404 page not found");
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", cache_control);
  res.set_content(*bytes, "image/jpeg");
}

// The paths come from vMix and may be Windows ones, which fs::path on another system would not
// split: "C:\Media\Reel.mov" gives "Reel.mov".
std::string itemName(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const auto slash = slashed.rfind('/');
  return slash == std::string::npos ? slashed : slashed.substr(slash + 1);
}

}  // namespace

fs::path thumbServerFolder(const platform::Folders& folders) {
  fs::path base = folders.cache();
  if (base.empty()) base = folders.temp();
  return base / "Stagora" / "thumbserver";
}

// The key becomes part of a file name, so separators, control characters and ".." anywhere in it
// are refused, "a..b" included. The cast keeps UTF-8 bytes from 0x80 up from counting as negative
// and so as control characters.
bool isSafeKey(const std::string& key) {
  if (key.empty() || key.find("..") != std::string::npos) return false;
  return std::none_of(key.begin(), key.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

nlohmann::ordered_json encodeEntry(const ThumbEntry& entry) {
  nlohmann::ordered_json j;
  j["number"] = entry.number;
  j["key"] = entry.key;
  j["title"] = entry.title;
  j["type"] = entry.type;
  j["updated"] = core::localRfc3339(entry.updated, core::Fraction::millis);
  return j;
}

ThumbServer::ThumbServer(platform::ProcessRunner& runner, Log log)
    : log_(std::move(log)), tools_(runner, {}, log_) {}

ThumbServer::~ThumbServer() {
  stop();
  std::lock_guard lock(regen_mutex_);
  if (request_regen_thread_.joinable()) request_regen_thread_.join();
}

fs::path ThumbServer::thumbDir() const {
  return options_.folder / "thumbnails";
}
fs::path ThumbServer::snapDir() const {
  return options_.folder / "snapshots";
}

int ThumbServer::port() const {
  std::lock_guard lock(run_mutex_);
  return http_ ? http_->port() : 0;
}

Result<int> ThumbServer::start(const ThumbServerOptions& options) {
  std::lock_guard lock(run_mutex_);
  // A second start changes nothing and gives the port in use; the new options are ignored.
  if (running_) return http_->port();
  // The server's own threads read options_ and vmix_base_ without a lock, which works only because
  // both are set here, before those threads run, and stop joins them.
  options_ = options;
  tools_.setOwnFolder(options.own_folder);
  vmix_base_ = "http://" +
               (options.vmix_host.empty() ? std::string("localhost") : options.vmix_host) + ":" +
               std::to_string(options.vmix_port);
  std::error_code ec;
  for (const auto& dir : {thumbDir(), snapDir()}) {
    fs::create_directories(dir, ec);
    fs::permissions(dir, fs::perms(0755), fs::perm_options::replace, ec);
  }

  net::HttpServerLimits limits;
  limits.max_connections = 256;
  limits.max_unproven = 256;
  limits.max_body = 0;
  auto http = std::make_unique<net::HttpServer>(
      limits, [](const httplib::Request& req, httplib::Response& res) {
        net::Admission admission;
        if (req.method != "GET" && req.method != "HEAD") {
          res.status = 405;
          res.set_header("Allow", "GET, HEAD");
          res.set_content("405 method not allowed\n", "text/plain; charset=utf-8");
          return admission;
        }
        admission.serve = true;
        return admission;
      });
  http->routes().Get(
      ".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
  // Bound before anything is launched: on failure http_ and running_ stay as they were and there
  // is no thread to clean up. Port 0 lets the system choose, so the caller needs the returned
  // number.
  auto bound = http->bind(options.listen_address, options.listen_port);
  if (!bound) return std::unexpected(bound.error());
  http_ = std::move(http);
  {
    std::lock_guard stop_lock(stop_mutex_);
    // A stop leaves the flag set; without the reset, the timed thread of a restarted server would
    // quit at its first wait.
    stopping_ = false;
  }
  running_ = true;
  serve_thread_ = std::thread([server = http_.get()] { server->run(); });
  regen_thread_ = std::thread([this] {
    if (waitStop(options_.first_regeneration)) return;
    do {
      regenerate(false);
    } while (!waitStop(options_.regeneration_period));
  });
  return *bound;
}

// The flag is set first and the waiters woken, so a regeneration in its pause ends early. The HTTP
// server goes next, as its requests can start a regeneration thread; that thread is joined after
// it. http_ is reset last because the serving thread uses the bare pointer.
void ThumbServer::stop() {
  std::lock_guard lock(run_mutex_);
  if (!running_) return;
  running_ = false;
  {
    std::lock_guard stop_lock(stop_mutex_);
    stopping_ = true;
  }
  stop_changed_.notify_all();
  http_->stop();
  if (serve_thread_.joinable()) serve_thread_.join();
  if (regen_thread_.joinable()) regen_thread_.join();
  {
    std::lock_guard regen_lock(regen_mutex_);
    if (request_regen_thread_.joinable()) request_regen_thread_.join();
  }
  http_.reset();
}

bool ThumbServer::waitStop(std::chrono::milliseconds duration) {
  std::unique_lock lock(stop_mutex_);
  // The predicate makes the wait return at once when the stop came before it, and keeps a spurious
  // wake-up from counting as one.
  return stop_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

std::size_t ThumbServer::entryCount() const {
  std::shared_lock lock(entries_mutex_);
  return entries_.size();
}

void ThumbServer::record(const ServerInput& input, const fs::path& file,
                         std::chrono::system_clock::time_point updated) {
  auto entry = std::make_shared<ThumbEntry>(
      ThumbEntry{input.number, input.key, input.title, input.type, updated, file});
  std::unique_lock lock(entries_mutex_);
  entries_[input.number] = entry;
  if (!input.key.empty()) by_key_[input.key] = entry;
}

// Without force, the file named by number decides: if it exists, it is recorded and vMix is not
// asked. Otherwise vMix writes a still into the snapshot folder, which is scaled to that file and
// copied to the key file that keyRoute serves. Audio types succeed with no file and no entry, so
// callers must not take success for a picture.
Result<> ThumbServer::snapshot(const ServerInput& input, bool force) {
  if (noThumbnailType(input.type)) return {};
  const fs::path file = thumbDir() / (std::to_string(input.number) + ".jpg");
  // A key that could leave the folder gets no key file (and no /key/ route finds it).
  const bool keyed = isSafeKey(input.key);
  const fs::path key_file = thumbDir() / ("key_" + input.key + ".jpg");
  std::error_code ec;
  if (!force && fs::exists(file, ec)) {
    const auto mtime = fs::last_write_time(file, ec);
    record(input, file,
           ec ? std::chrono::system_clock::now() : std::chrono::file_clock::to_sys(mtime));
    return {};
  }
  const fs::path raw = snapDir() / ("snap_" + std::to_string(input.number) + ".jpg");
  // A still left from an earlier round would pass the size check below at once and be taken for
  // the new one.
  fs::remove(raw, ec);
  net::HttpRequest request;
  request.url = vmix_base_ + "/api/?Function=SnapshotInput&Input=" + std::to_string(input.number) +
                "&Value=" + queryEscape(raw.string());
  request.timeout = options_.snapshot_request_timeout;
  request.max_body = 64 * 1024;
  if (auto answer = net::httpRequest(request); !answer) return std::unexpected(answer.error());
  bool written = false;
  // vMix writes the file itself, so the loop watches for it: 10 polls of 200 ms, say, would give
  // up after about 2 s. On an error file_size returns the largest number there is, hence the test
  // of ec before the size.
  for (int i = 0; i < options_.snapshot_polls && !written; ++i) {
    if (waitStop(options_.snapshot_poll)) return fail("stopped");
    const auto size = fs::file_size(raw, ec);
    written = !ec && size > kMinPictureBytes;
  }
  if (!written) {
    return fail("vMix hat kein Snapshot für #" + std::to_string(input.number) + " erzeugt");
  }
  if (auto scaled = tools_.scaleStill(raw, file); !scaled) {
    // Without ffmpeg (or when it fails) the full-size still is the picture.
    if (!copyFile(raw, file)) {
      fs::remove(raw, ec);
      return fail("cannot keep the snapshot of #" + std::to_string(input.number));
    }
  }
  if (keyed) copyFile(file, key_file);
  fs::remove(raw, ec);
  record(input, file, std::chrono::system_clock::now());
  return {};
}

void ThumbServer::regenerate(bool force) {
  auto inputs = readServerInputs(vmix_base_);
  if (!inputs) return;  // vMix not there: the next round tries again
  bool first = true;
  for (const auto& input : *inputs) {
    {
      std::lock_guard lock(stop_mutex_);
      if (stopping_) return;
    }
    if (force && !first && waitStop(options_.forced_pause)) return;
    first = false;
    // One input's failure is logged and the rest still get their turn.
    if (auto made = snapshot(input, force); !made && log_) {
      log_("THUMBS",
           "no picture of input " + std::to_string(input.number) + ": " + made.error().message());
    }
  }
}

void ThumbServer::startRegeneration(bool force) {
  // One regeneration from the routes at a time: a client that asks again and again gets the
  // one already running.
  if (request_regen_busy_.exchange(true)) return;
  std::lock_guard lock(regen_mutex_);
  // The busy flag was clear, so the last thread has finished its work and this join returns almost
  // at once. It is needed because assigning to a joinable std::thread ends the program.
  if (request_regen_thread_.joinable()) request_regen_thread_.join();
  request_regen_thread_ = std::thread([this, force] {
    regenerate(force);
    request_regen_busy_ = false;
  });
}

Result<std::vector<ServerInput>> ThumbServer::cachedInputs() {
  // Held during the read, so requests arriving together share one successful read. A failed read
  // is not kept, and the age counts from before the read: a list asked for at 0 s serves until
  // just under 3 s.
  std::lock_guard lock(inputs_mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (inputs_ && now - inputs_read_ < kInputListReuse) return *inputs_;
  auto inputs = readServerInputs(vmix_base_);
  if (!inputs) return inputs;
  inputs_ = *inputs;
  inputs_read_ = now;
  return inputs;
}

void ThumbServer::handle(const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;
  if (path == "/regen" || path.starts_with("/regen/")) {
    // Any non-empty value forces, "force=0" as well, and so does anything under /regen/.
    startRegeneration(path.starts_with("/regen/") || !req.get_param_value("force").empty());
    answerJson(res, R"({"status":"regenerating"})");
    return;
  }
  if (path == "/thumbnails") {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::shared_lock lock(entries_mutex_);
    for (const auto& [number, entry] : entries_) list.push_back(encodeEntry(*entry));
    answerJson(res, list.dump());
    return;
  }
  if (path.starts_with("/key/")) {
    const std::string rest = path.substr(5);
    if (!listRoutes(rest, res)) keyRoute(rest, res);
    return;
  }
  nlohmann::json info;  // keys in alphabetical order
  info["server"] = options_.server_name;
  info["thumbnails"] = entryCount();
  info["vmix"] = vmix_base_;
  answerJson(res, info.dump());
}

// True means the answer is written; false leaves res untouched for keyRoute. "K/items.json" has
// two parts and "K/item/3.jpg" three; other shapes are not list routes.
bool ThumbServer::listRoutes(const std::string& rest, httplib::Response& res) {
  const auto parts = split(rest, '/');
  if (parts.size() < 2) return false;
  const bool items_json = parts.size() == 2 && parts[1] == "items.json";
  const bool item_picture = parts.size() == 3 && parts[1] == "item" && parts[2].ends_with(".jpg");
  if (!items_json && !item_picture) return false;
  // Set before the errors too, so a page from another origin can read their text.
  res.set_header("Access-Control-Allow-Origin", "*");
  const std::string& key = parts[0];
  auto inputs = cachedInputs();
  if (!inputs) {
    answerText(res, 502, inputs.error().message());
    return true;
  }
  const auto input = std::find_if(inputs->begin(), inputs->end(), [&](const ServerInput& in) {
    return isSafeKey(key) && in.key == key;
  });
  if (input == inputs->end()) {
    answerText(res, 404, "input not found");
    return true;
  }

  if (items_json) {
    const auto& items = input->items;
    // One slot per item, sized beforehand: each worker writes only the slots it drew from next, so
    // facts needs no lock. With 6 items the four workers take 0 to 3 and whoever finishes first
    // goes on with 4. An empty list starts no worker.
    std::vector<std::optional<MediaFacts>> facts(items.size());
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < std::min(kItemWorkers, items.size()); ++w) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
          facts[i] = tools_.facts(items[i].path);
        }
      });
    }
    for (auto& worker : workers) worker.join();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      nlohmann::ordered_json item;
      item["index"] = i + 1;
      item["name"] = itemName(items[i].path);
      item["path"] = items[i].path;
      item["selected"] = items[i].selected;
      item["durationMs"] = facts[i] ? facts[i]->duration_ms : 0;
      item["exists"] = facts[i].has_value();
      item["thumb"] = "/key/" + key + "/item/" + std::to_string(i + 1) + ".jpg";
      list.push_back(std::move(item));
    }
    nlohmann::json answer;  // keys in alphabetical order
    answer["ffprobe"] = tools_.hasProbe();
    answer["items"] = std::move(list);
    answer["key"] = key;
    answerJson(res, answer.dump());
    return true;
  }

  const std::string number = parts[2].substr(0, parts[2].size() - 4);
  std::size_t n = 0;
  // At most nine digits, so 999999999 is the largest value and stoul cannot overflow even where
  // unsigned long has 32 bits.
  const bool digits =
      !number.empty() && number.size() <= 9 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) n = std::stoul(number);
  if (!digits || n < 1 || n > input->items.size()) {
    answerText(res, 404, "404 page not found");
    return true;
  }
  const fs::path file = input->items[n - 1].path;
  // Asked first so that a file missing here gets its own message, apart from a failed picture.
  if (!tools_.facts(file)) {
    answerText(res, 404, "file not found on this machine");
    return true;
  }
  auto picture = tools_.itemThumbnail(file, thumbDir() / "items");
  if (!picture) {
    answerText(res, 404, "no thumbnail: " + picture.error().message());
    return true;
  }
  answerFile(res, *picture, "max-age=60");
  return true;
}

void ThumbServer::keyRoute(const std::string& rest, httplib::Response& res) {
  std::string key = rest;
  if (key.ends_with(".jpg")) key.resize(key.size() - 4);
  if (!isSafeKey(key)) {
    answerText(res, 404, "404 page not found");
    return;
  }
  const fs::path file = thumbDir() / ("key_" + key + ".jpg");
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    // Read anew instead of through cachedInputs, so an input added a moment ago is found.
    if (auto inputs = readServerInputs(vmix_base_)) {
      for (const auto& input : *inputs) {
        if (input.key != key) continue;
        // Forced, because the file by number may exist without this key's file; unforced, snapshot
        // would stop there and the key would stay without a picture.
        if (auto made = snapshot(input, true); !made && log_) {
          log_("THUMBS", "no picture of input " + std::to_string(input.number) + ": " +
                             made.error().message());
        }
        break;
      }
    }
  }
  // Looks at the disk again instead of at the result: an unknown key, an audio input and a failed
  // snapshot all end here as a 404.
  if (!fs::exists(file, ec)) {
    answerText(res, 404, "404 page not found");
    return;
  }
  // no-store, since a later regeneration puts a new picture under the same address.
  answerFile(res, file, "no-store");
}

}  // namespace cuvelo::thumbs
