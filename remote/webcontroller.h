#pragma once

// The web controller: a small HTTP server for phones and tablets on the local network. It serves
// the tablet page, holds the surface (the button layout the UI builds from the plan) with its
// version, hands presses back to the UI as "webctrl-fire", and carries the mixer routes.
//
// Routes (every path no route names falls to "/", which only "/" itself answers; others 404):
//   /                 any    the tablet page (no-store)
//   /api/version      any    {"version":N}, open to all so a tablet can poll before logging in
//   /api/auth         POST   {"pin"} -> the access cookie, or 401 {"ok":false}
//   /api/surface      any    PIN   {"version":N,"surface":<the stored bytes>}
//   /api/fire         POST   PIN   {"buttonId","value"?,"alt"?,"version"?} -> "webctrl-fire"
//   /api/mixer        any    PIN   the mixer snapshot (?all=1: every bus)
//   /api/mixer/set    POST   PIN
//   /api/mixer/fn     POST   PIN
// The method test comes before the access test. "PIN": no PIN set, or the header X-Cuvelo-Pin
// equal to it, or the cookie cuvelo_webctrl equal to the token of this start.
//
// A 4-digit PIN has 10,000 values, which a script on the network tries in minutes: wrong PINs
// (at /api/auth and in the header) are counted per client address; after `free_failures` within
// `window` that address is held back for a delay that doubles with every further wrong PIN,
// during which its PIN attempts answer 429 unchecked. Other addresses are not affected, and a
// right PIN clears the address's count. PIN and token are compared in constant time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http_server.h"
#include "platform/error.h"
#include "platform/network_interfaces.h"
#include "remote/mixer.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace cuvelo::remote {

inline constexpr int kDefaultPort = 8570;
inline constexpr const char* kCookieName = "cuvelo_webctrl";
inline constexpr const char* kPinHeader = "X-Cuvelo-Pin";
// 12 hours: a show day on one login.
inline constexpr int kCookieMaxAgeSeconds = 43200;
inline constexpr int kQrPixels = 256;

// What a start reads from the settings.
struct WebCtrlSettings {
  int port = 0;  // 0 or negative: kDefaultPort
  std::string pin;
  bool enabled = false;
};

struct WebCtrlStatus {
  bool running = false;
  int port = 0;
  std::optional<std::vector<std::string>> urls;  // only while running
  int version = 0;
  bool pin_set = false;
};
// {"running","port","urls","version","pinSet"} in that order.
nlohmann::ordered_json encodeStatus(const WebCtrlStatus& status);

// The mixer routes' handlers (remote::Mixer); a missing one answers 503.
struct MixerRoutes {
  std::function<MixerReply(bool all)> get;
  std::function<MixerReply(const std::string& body)> set;
  std::function<MixerReply(const std::string& body)> fn;
};

struct AttemptLimit {
  int free_failures = 5;
  std::chrono::milliseconds window{60000};
  std::chrono::milliseconds first_delay{1000};
  std::chrono::milliseconds max_delay{60000};
  // Addresses remembered at once; the oldest record goes first beyond it.
  std::size_t max_addresses = 4096;
};

struct WebControllerDeps {
  // The settings as saved now (read at every start).
  std::function<Result<WebCtrlSettings>()> load_settings;
  // Remembers in the settings whether the server runs (saved only when it changes).
  std::function<void(bool running)> remember_enabled;
  std::function<void(const std::string& event, const nlohmann::json& value)> emit;
  const platform::NetworkInterfaces* interfaces = nullptr;
  // Diagnostics (standard output) and session log lines (category, message).
  std::function<void(const std::string& line)> say;
  std::function<void(const std::string& category, const std::string& message)> log;
  // 0.0.0.0 for the tablets on the network; tests bind 127.0.0.1.
  std::string listen_address = "0.0.0.0";
  MixerRoutes mixer;
  AttemptLimit attempts;
  // Tablets poll two routes every 0.4–2 s on kept-alive connections: 256 slots hold a hundred
  // tablets with room, and each request must arrive within the 10 s read time-out.
  net::HttpServerLimits limits = defaultLimits();
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;

  static net::HttpServerLimits defaultLimits();
};

// Body limits of the routes that take one: a PIN, a press, a mixer change.
inline constexpr std::size_t kAuthBodyLimit = 1024;
inline constexpr std::size_t kFireBodyLimit = 4096;
inline constexpr std::size_t kMixerBodyLimit = 16 * 1024;

class WebController {
 public:
  explicit WebController(WebControllerDeps deps);
  ~WebController();
  WebController(const WebController&) = delete;
  WebController& operator=(const WebController&) = delete;

  // Idempotent while running. A taken port: the status (not running) and the error
  // "port %d belegt oder nicht verfügbar: %v".
  struct Started {
    WebCtrlStatus status;
    std::optional<Error> error;
  };
  Started start();
  WebCtrlStatus stop();
  // Ends serving as the program ends: the settings keep saying it ran, so that the next start
  // of the program starts it again; no event.
  void shutdown();
  WebCtrlStatus status();
  // Not well-formed JSON: the status and "ungültiges Surface-JSON", nothing changed.
  Started setSurface(const std::string& surface_json);

  bool running() const;
  // The port the server listens on while running (the configured one; tests configure 0).
  int boundPort() const;

 private:
  struct Attempts {
    std::vector<std::chrono::steady_clock::time_point> failures;  // within the window
    int over = 0;  // wrong PINs beyond the free ones, for the doubling delay
    std::chrono::steady_clock::time_point held_until{};
    std::chrono::steady_clock::time_point last{};
  };
  enum class Access { Allowed, Refused, HeldBack };

  WebCtrlStatus statusLocked() const;  // mutex_ held
  // Takes the server out of the state and ends it; whether there was one.
  bool endServing();
  void handle(const httplib::Request& req, httplib::Response& res);
  Access authorize(const httplib::Request& req);
  // Checks a PIN attempt from `address`: HeldBack while the address waits, else whether it
  // matches (a miss is counted and logged).
  Access checkPin(const std::string& address, const std::string& given);
  std::chrono::milliseconds heldFor(const std::string& address);
  void serveAuth(const httplib::Request& req, httplib::Response& res);
  void serveSurface(httplib::Response& res);
  void serveFire(const httplib::Request& req, httplib::Response& res);
  void serveMixer(const std::function<MixerReply()>& route, httplib::Response& res);

  WebControllerDeps deps_;

  mutable std::mutex mutex_;
  bool created_ = false;
  std::shared_ptr<net::HttpServer> server_;
  std::thread serve_thread_;
  bool running_ = false;
  int port_ = kDefaultPort;
  int bound_port_ = 0;
  std::string pin_;
  std::string token_;
  std::optional<std::string> surface_;
  std::set<std::string> button_ids_;  // of the stored surface
  int version_ = 0;

  std::mutex attempts_mutex_;
  std::map<std::string, Attempts> attempts_;
};

// The addresses tablets reach the server under: "http://<IPv4>:<port>" per address of the
// interfaces that are up, loopback and link-local (169.254.0.0/16) addresses left out.
std::vector<std::string> lanUrls(const platform::NetworkInterfaces& interfaces, int port);

// The text as a QR code (error correction M) in a 256 × 256 PNG:
// "data:image/png;base64,<Base64>".
Result<std::string> qrDataUrl(const std::string& text);

// The button ids a surface document names (fire and fader ids, fader toggles).
std::set<std::string> surfaceButtonIds(const nlohmann::json& surface);

}  // namespace cuvelo::remote
