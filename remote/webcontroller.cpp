/*
 * Runs an HTTP server on a thread of its own for tablets, and lets the program start it, stop it
 * and give it a new surface. A request first passes the admission callback set in start(), then
 * handle(), which tests the method, then the access, and picks the function that answers. The
 * server's state, the PIN, the token and the surface are shared under mutex_, the records of wrong
 * PINs under attempts_mutex_; neither lock is taken while the other is held. The callbacks for
 * events, log lines and the remembered setting run with both released. Presses travel the other
 * way, from a tablet's request out through deps_.emit.
 */
#include "remote/webcontroller.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <png.h>
#include <qrencode.h>

#include <httplib.h>
#include <algorithm>
#include <stdexcept>

#include "net/cookies.h"
#include "net/tokens.h"
#include "remote/page/tablet_page.h"

namespace cuvelo::remote {
namespace {

using Clock = std::chrono::steady_clock;

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void jsonReply(httplib::Response& res, int status, const nlohmann::json& value) {
  res.status = status;
  res.set_content(value.dump() + "\n", "application/json");
}

bool isPost(const httplib::Request& req) {
  return req.method == "POST";
}

// 16 random bytes as 32 hex characters; without a random source the start time, which still
// changes at every start (a start without a token at all would let every old cookie in).
std::string newToken() {
  try {
    return net::randomToken(16);
  } catch (const std::runtime_error&) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return "t" + std::to_string(ns);
  }
}

// An object body (null counts as an empty one), or nothing when it is not JSON or not an object.
std::optional<nlohmann::json> objectBody(const std::string& body) {
  // With exceptions switched off, malformed text comes back as a discarded value instead of a
  // throw. An empty body is malformed too, while the literal null becomes {}, so callers see it as
  // an object whose fields are all absent.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_null()) return nlohmann::json::object();
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string base64(const std::string& bytes) {
  // Four characters for every started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator and is
  // not part of the count it returns.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  // The pointer is the one encodePng hands to png_set_write_fn. The library delivers the file in
  // pieces, so each call appends.
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// An 8-bit grey image as PNG.
Result<std::string> encodePng(const std::vector<unsigned char>& pixels, int size) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return fail("PNG encoder unavailable");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return fail("PNG encoder unavailable");
  }
  // Declared before setjmp, so a jump back from a libpng error stays within its lifetime and the
  // failing return still destroys it. png and info are not changed after setjmp either, which
  // keeps their values valid in the error branch.
  std::string out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("PNG encoding failed");
  }
  png_set_write_fn(png, &out, pngWrite, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One byte per pixel and no padding between rows, so `pixels` must hold size * size bytes; in a
  // 256-pixel image row 2 starts at byte 512.
  for (int y = 0; y < size; ++y) {
    png_write_row(png,
                  pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Whether a dotted IPv4 address may be shown to tablets: not loopback (127/8), not link-local
// (169.254/16, what a machine gives itself without a DHCP answer).
bool reachableIPv4(const std::string& text) {
  in_addr addr{};
  if (::inet_pton(AF_INET, text.c_str(), &addr) != 1) return false;
  // In host order the first octet is the top byte, so a shift by 24 leaves that octet and a shift
  // by 16 the first two. An address beginning 169.254 gives 0xA9FE (0xA9 = 169, 0xFE = 254) and is
  // left out; one beginning 10.0 gives 0x0A00 and passes.
  const uint32_t ip = ntohl(addr.s_addr);
  return (ip >> 24) != 127 && (ip >> 16) != 0xA9FE;
}

// Both keys feed one set, so serveFire accepts a toggle's id just like an element's own. Ids that
// are not strings are passed over, and duplicates merge.
void collectIds(const nlohmann::json& value, std::set<std::string>& ids) {
  for (const char* key : {"id", "toggleId"}) {
    if (const auto it = value.find(key); it != value.end() && it->is_string()) {
      ids.insert(it->get<std::string>());
    }
  }
}

}  // namespace

// ordered_json keeps the order of insertion. start() and stop() convert the result to plain json
// for the event, which sorts the keys, so the order holds only for a caller that uses this value
// directly.
nlohmann::ordered_json encodeStatus(const WebCtrlStatus& status) {
  nlohmann::ordered_json j;
  j["running"] = status.running;
  j["port"] = status.port;
  // null while the server is stopped, an empty list when it runs but has no address to show, so a
  // reader can tell the two apart.
  j["urls"] = status.urls ? nlohmann::ordered_json(*status.urls) : nlohmann::ordered_json();
  j["version"] = status.version;
  j["pinSet"] = status.pin_set;
  return j;
}

// max_unproven stays 256 − 192 = 64 below max_connections; the admission callback in start()
// decides which requests count as proven. max_body equals the largest limit that callback hands
// out, so change the two together.
net::HttpServerLimits WebControllerDeps::defaultLimits() {
  net::HttpServerLimits limits;
  limits.max_connections = 256;
  limits.max_unproven = 192;
  limits.arrival = std::chrono::milliseconds(10000);
  limits.idle = std::chrono::milliseconds(10000);
  limits.max_head = 16 * 1024;
  limits.max_body = kMixerBodyLimit;
  limits.busy_text = "too many connections";
  return limits;
}

std::vector<std::string> lanUrls(const platform::NetworkInterfaces& interfaces, int port) {
  std::vector<std::string> urls;
  for (const auto& a : interfaces.ipv4Addresses()) {
    if (reachableIPv4(a.address))
      urls.push_back("http://" + a.address + ":" + std::to_string(port));
  }
  return urls;
}

// A wrong shape at any level is skipped, not reported. A document without pages therefore gives an
// empty set, and once it is stored serveFire turns down every press.
std::set<std::string> surfaceButtonIds(const nlohmann::json& surface) {
  std::set<std::string> ids;
  // find() on a value that is not an object yields end(), so the search may stand before the
  // is_object() test.
  const auto pages = surface.find("pages");
  if (!surface.is_object() || pages == surface.end() || !pages->is_array()) return ids;
  for (const auto& page : *pages) {
    if (!page.is_object()) continue;
    if (const auto buttons = page.find("buttons"); buttons != page.end() && buttons->is_array()) {
      for (const auto& element : *buttons) {
        if (element.is_object()) collectIds(element, ids);
      }
    }
  }
  return ids;
}

Result<std::string> qrDataUrl(const std::string& text) {
  // Version 0 lets the library choose the smallest symbol that holds the text. The text is passed
  // as a C string and so ends at its first NUL byte.
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  if (code == nullptr) return fail("QR code: the text cannot be encoded");
  const int modules = code->width;
  // Four modules of quiet zone on every side, as readers need; whole pixels per module, the
  // rest of the 256 pixels shared out as margin.
  const int scale = kQrPixels / (modules + 8);
  if (scale < 1) {
    QRcode_free(code);
    return fail("QR code: the text is too long for 256 × 256 pixels");
  }
  // Since (modules + 8) * scale is at most 256, the offset is at least four modules wide. A code
  // of 29 modules gets scale 256 / 37 = 6, is drawn 174 pixels wide and starts at (256 − 174) / 2
  // = 41. When the remainder is odd, the extra pixel goes to the right and the bottom.
  const int offset = (kQrPixels - modules * scale) / 2;
  // Everything starts white, margin included, so the loops only have to paint the dark modules.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kQrPixels) * kQrPixels, 255);
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only the lowest bit says dark or light; the library keeps other information about the
      // module in the higher bits.
      if ((code->data[y * modules + x] & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        const int row = offset + y * scale + dy;
        std::fill_n(pixels.begin() + row * kQrPixels + offset + x * scale, scale, 0);
      }
    }
  }
  QRcode_free(code);
  auto png = encodePng(pixels, kQrPixels);
  if (!png) return std::unexpected(png.error());
  return "data:image/png;base64," + base64(*png);
}

WebController::WebController(WebControllerDeps deps) : deps_(std::move(deps)) {}

// The serving thread uses this object, and destroying a std::thread that is still joinable
// terminates the program, so serving has to end before the members go.
WebController::~WebController() {
  shutdown();
}

WebCtrlStatus WebController::statusLocked() const {
  WebCtrlStatus s;
  s.running = running_;
  s.port = port_;
  s.version = version_;
  s.pin_set = !pin_.empty();
  // The interfaces are asked anew on every call, so a changed network shows in the next status.
  if (running_) {
    s.urls = deps_.interfaces ? lanUrls(*deps_.interfaces, port_) : std::vector<std::string>();
  }
  return s;
}

// Not const, because asking for the status counts as use: it sets created_, and from then on
// stop() no longer returns early.
WebCtrlStatus WebController::status() {
  std::lock_guard lock(mutex_);
  created_ = true;
  return statusLocked();
}

bool WebController::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int WebController::boundPort() const {
  std::lock_guard lock(mutex_);
  return running_ ? bound_port_ : 0;
}

// Holds mutex_ from the first test until the serving thread exists, except while joining an old
// thread, and then reports with the lock released. After a failed bind running_ is false and there
// is no server, but port_, pin_ and token_ already have their new values.
WebController::Started WebController::start() {
  std::unique_lock lock(mutex_);
  created_ = true;
  // The settings are not read again here: a changed port or PIN takes effect only after a stop()
  // and a new start().
  if (running_) return {statusLocked(), std::nullopt};
  // A server whose serving ended on its own: its thread is done or about to be.
  std::thread ended = std::move(serve_thread_);
  server_.reset();
  // The old thread takes mutex_ once more after run() returns, so joining it with the lock held
  // would wait forever. Another caller may start a server while the lock is open, hence the second
  // test of running_.
  if (ended.joinable()) {
    lock.unlock();
    ended.join();
    lock.lock();
    if (running_) return {statusLocked(), std::nullopt};
  }

  // Called with mutex_ held, which is not recursive, so load_settings must not call back into this
  // controller.
  const auto settings = deps_.load_settings ? deps_.load_settings() : Result<WebCtrlSettings>();
  port_ = settings && settings->port > 0 ? settings->port : kDefaultPort;
  pin_ = settings ? settings->pin : std::string();
  token_ = newToken();

  auto server = std::make_shared<net::HttpServer>(
      deps_.limits, [this](const httplib::Request& req, httplib::Response&) {
        net::Admission admission;
        admission.serve = true;
        const std::string& path = req.path;
        // Chosen by path alone, whatever the method: 1024 bytes for a login, 4096 for a press, 16
        // KiB for all else, the mixer routes included.
        admission.body_limit = path == "/api/auth"   ? kAuthBodyLimit
                               : path == "/api/fire" ? kFireBodyLimit
                                                     : kMixerBodyLimit;
        // A tablet that logged in keeps its slot when strangers crowd the server.
        const std::string cookie = net::cookieValue(req.get_header_value("Cookie"), kCookieName);
        // A request that comes in while start() is still finishing waits here, so it does not see
        // a half-made state.
        std::lock_guard state(mutex_);
        // The test for an empty token keeps an empty cookie value from matching a token that was
        // never set. `proven` only bears on the connection slot; authorize() decides about access.
        admission.proven = !token_.empty() && net::secretsEqual(cookie, token_);
        return admission;
      });
  const auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res);
  };
  // Every method reaches one handler, which answers 405 and 404 in the texts tablets expect.
  server->routes()
      .Get(".*", serve)
      .Post(".*", serve)
      .Put(".*", serve)
      .Patch(".*", serve)
      .Delete(".*", serve)
      .Options(".*", serve);
  // Binding here instead of on the serving thread lets a taken port come back to the caller as an
  // error.
  auto bound = server->bind(deps_.listen_address, port_);
  if (!bound) {
    Error error("port " + std::to_string(port_) +
                " belegt oder nicht verfügbar: " + bound.error().message());
    return {statusLocked(), std::move(error)};
  }
  bound_port_ = *bound;
  server_ = server;
  running_ = true;
  // The thread holds its own reference, so the server outlives endServing() clearing server_ until
  // run() has returned. If serving ends by itself, only running_ changes; server_ and the finished
  // thread wait for the next start() or endServing() to collect them.
  serve_thread_ = std::thread([this, server] {
    server->run();
    std::lock_guard state(mutex_);
    // A newer start holds a server of its own and stays running.
    if (server_ == server) running_ = false;
  });
  // Copied under the lock for the log line. The callbacks below run unlocked, because status()
  // takes mutex_ itself and a callback may call into the controller.
  const bool pin_set = !pin_.empty();
  const int port = port_;
  lock.unlock();

  if (deps_.say) {
    deps_.say("WebController: gestartet auf Port " + std::to_string(port) +
              " (PIN: " + (pin_set ? "true" : "false") + ")");
  }
  if (deps_.remember_enabled) deps_.remember_enabled(true);
  const WebCtrlStatus now = status();
  if (deps_.emit) deps_.emit("webctrl-status", nlohmann::json(encodeStatus(now)));
  return {now, std::nullopt};
}

// Moves server and thread out under the lock but stops and joins after releasing it, since
// handlers and the ending thread need mutex_ to finish. Of two callers at once only one gets the
// server; the other returns false. A server that ended by itself still counts as one. Must not run
// on the serving thread, which would then join itself.
bool WebController::endServing() {
  std::shared_ptr<net::HttpServer> server;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    server = std::move(server_);
    server_.reset();
    thread = std::move(serve_thread_);
    running_ = false;
  }
  if (server) server->stop();
  if (thread.joinable()) thread.join();
  return server != nullptr;
}

void WebController::shutdown() {
  endServing();
}

WebCtrlStatus WebController::stop() {
  {
    std::lock_guard lock(mutex_);
    // A controller nobody has used yet answers with a default status, port 0 included, and neither
    // touches the settings nor sends an event.
    if (!created_) return WebCtrlStatus{};
  }
  // The log line needs a server that was there; the setting and the event below go out on every
  // call that gets this far.
  if (endServing() && deps_.say) deps_.say("WebController: gestoppt");
  if (deps_.remember_enabled) deps_.remember_enabled(false);
  const WebCtrlStatus now = status();
  if (deps_.emit) deps_.emit("webctrl-status", nlohmann::json(encodeStatus(now)));
  return now;
}

WebController::Started WebController::setSurface(const std::string& surface_json) {
  // Parsed before the lock is taken, so a long document does not hold up requests. Only
  // well-formedness counts: a document that is no object is stored as well.
  const auto parsed = nlohmann::json::parse(surface_json, nullptr, false);
  std::lock_guard lock(mutex_);
  created_ = true;
  if (parsed.is_discarded()) return {statusLocked(), Error("ungültiges Surface-JSON")};
  // The UI sends the surface again every 30 s; the same bytes keep the version, so tablets do not
  // reload (and a press they make meanwhile is not taken for a stale one).
  if (version_ > 0 && surface_json == surface_) return {statusLocked(), std::nullopt};
  // Text, ids and version change under one lock, so no request sees the ids of one surface with
  // the version of another. Version 0 means none was ever set, the first gets 1, and start() and
  // stop() leave the number alone. The comparison above is by bytes, so different spacing alone
  // makes a new version.
  surface_ = surface_json;
  button_ids_ = surfaceButtonIds(parsed);
  ++version_;
  return {statusLocked(), std::nullopt};
}

std::chrono::milliseconds WebController::heldFor(const std::string& address) {
  std::lock_guard lock(attempts_mutex_);
  const auto it = attempts_.find(address);
  const auto now = deps_.now();
  if (it == attempts_.end() || it->second.held_until <= now) return std::chrono::milliseconds(0);
  // Rounded up: with 0.3 ms left the answer is 1 ms, because 0 would tell checkPin that the
  // address is free.
  return std::chrono::ceil<std::chrono::milliseconds>(it->second.held_until - now);
}

// Callers come here only when a PIN is set. The hold is tested before the comparison, so an
// attempt during a hold is neither counted nor makes the delay longer, and even the right PIN has
// to wait.
WebController::Access WebController::checkPin(const std::string& address,
                                              const std::string& given) {
  std::string pin;
  {
    std::lock_guard lock(mutex_);
    pin = pin_;
  }
  if (heldFor(address).count() > 0) return Access::HeldBack;
  const bool match = net::secretsEqual(given, pin);
  // The log line is written after the count is released: a file write never holds up another
  // tablet's PIN check.
  std::string line;
  {
    std::lock_guard lock(attempts_mutex_);
    const auto now = deps_.now();
    if (match) {
      attempts_.erase(address);
      return Access::Allowed;
    }
    const AttemptLimit& limit = deps_.attempts;
    // Forget addresses that have been quiet for a window and are not held back.
    for (auto it = attempts_.begin(); it != attempts_.end();) {
      // `last` is the time of the newest failure, so a quiet record has none left in the window.
      // The hold is tested separately because max_delay may be set longer than the window; by
      // default both are 60 s.
      const bool quiet = it->second.last + limit.window <= now && it->second.held_until <= now;
      it = quiet && it->first != address ? attempts_.erase(it) : std::next(it);
    }
    // Bounds the memory that many different addresses can take up. max_addresses must be at least
    // 1, otherwise an empty map would reach the erase with no element to remove.
    if (!attempts_.contains(address) && attempts_.size() >= limit.max_addresses) {
      const auto oldest =
          std::min_element(attempts_.begin(), attempts_.end(),
                           [](auto& a, auto& b) { return a.second.last < b.second.last; });
      attempts_.erase(oldest);
    }
    Attempts& a = attempts_[address];
    std::erase_if(a.failures, [&](Clock::time_point t) { return t + limit.window <= now; });
    // Has to come before push_back, after which the list is never empty. As long as one failure
    // remains in the window or the hold lasts, `over` is kept and the next delay carries on the
    // doubling.
    if (a.failures.empty() && a.held_until <= now) a.over = 0;
    a.failures.push_back(now);
    a.last = now;
    const int count = static_cast<int>(a.failures.size());
    line = "wrong PIN from " + address + " (" + std::to_string(count) + " in the last " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit.window).count()) +
           " s)";
    if (count >= limit.free_failures) {
      // 1 s after the fifth wrong PIN, then 2, 4, 8 … up to the maximum.
      auto delay = limit.first_delay;
      // With the defaults, over = 0 leaves 1000 ms and over = 3 gives 8000; over = 6 reaches
      // 64000, which the next line cuts to 60000. Stopping at max_delay also keeps a large `over`
      // from overflowing the value.
      for (int i = 0; i < a.over && delay < limit.max_delay; ++i) delay *= 2;
      delay = std::min(delay, limit.max_delay);
      ++a.over;
      a.held_until = now + delay;
      line += ", further PINs from there refused for " + std::to_string(delay.count()) + " ms";
    }
  }
  if (deps_.log) deps_.log("WEBCTRL", line);
  return Access::Refused;
}

WebController::Access WebController::authorize(const httplib::Request& req) {
  std::string pin;
  std::string token;
  {
    // Both are copied under one lock, so PIN and token belong to the same start.
    std::lock_guard lock(mutex_);
    pin = pin_;
    token = token_;
  }
  if (pin.empty()) return Access::Allowed;
  bool held = false;
  // The header is tried first, and a wrong PIN in it counts as a miss even if the cookie then lets
  // the request in. A hold shows in the answer only when the cookie fails too.
  if (const std::string header = req.get_header_value(kPinHeader); !header.empty()) {
    const Access access = checkPin(req.remote_addr, header);
    if (access == Access::Allowed) return access;
    held = access == Access::HeldBack;
  }
  const std::string cookie = net::cookieValue(req.get_header_value("Cookie"), kCookieName);
  if (!token.empty() && req.has_header("Cookie") && net::secretsEqual(cookie, token)) {
    return Access::Allowed;
  }
  return held ? Access::HeldBack : Access::Refused;
}

void WebController::handle(const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;
  const auto refused = [&](Access access) {
    if (access == Access::HeldBack) {
      const auto wait = heldFor(req.remote_addr);
      // Rounded up to whole seconds, so a client that waits as told does not come back early: 1000
      // ms gives 1, 1001 ms gives 2.
      res.set_header("Retry-After", std::to_string((wait.count() + 999) / 1000));
      plain(res, 429, "too many attempts");
    } else {
      plain(res, 401, "unauthorized");
    }
  };
  // POST routes answer other methods before anything else, access included.
  const bool post_route = path == "/api/auth" || path == "/api/fire" || path == "/api/mixer/set" ||
                          path == "/api/mixer/fn";
  if (post_route && !isPost(req)) {
    plain(res, 405, "method not allowed");
    return;
  }
  if (path == "/api/version") {
    int version = 0;
    {
      std::lock_guard lock(mutex_);
      version = version_;
    }
    jsonReply(res, 200, {{"version", version}});
    return;
  }
  if (path == "/api/auth") {
    serveAuth(req, res);
    return;
  }
  // A route that needs the PIN must be named here as well as in the chain below; the chain itself
  // does not check access.
  const bool guarded = path == "/api/surface" || path == "/api/fire" || path == "/api/mixer" ||
                       path == "/api/mixer/set" || path == "/api/mixer/fn";
  if (guarded) {
    if (const Access access = authorize(req); access != Access::Allowed) {
      refused(access);
      return;
    }
  }
  if (path == "/api/surface") {
    serveSurface(res);
  } else if (path == "/api/fire") {
    serveFire(req, res);
  } else if (path == "/api/mixer") {
    const bool all = req.get_param_value("all") == "1";
    // The handler is tested before it is wrapped, because a std::function around the lambda would
    // never be empty and serveMixer could not answer 503. Capturing by reference works since the
    // call happens before serveMixer returns.
    serveMixer(deps_.mixer.get ? std::function<MixerReply()>([&] { return deps_.mixer.get(all); })
                               : nullptr,
               res);
    res.set_header("Cache-Control", "no-store");
  } else if (path == "/api/mixer/set") {
    serveMixer(deps_.mixer.set
                   ? std::function<MixerReply()>([&] { return deps_.mixer.set(req.body); })
                   : nullptr,
               res);
  } else if (path == "/api/mixer/fn") {
    serveMixer(deps_.mixer.fn
                   ? std::function<MixerReply()>([&] { return deps_.mixer.fn(req.body); })
                   : nullptr,
               res);
  } else if (path == "/") {
    const net::Asset* page = tabletPage().find("/index.html");
    if (page == nullptr) {
      plain(res, 404, "404 page not found");
      return;
    }
    net::serveAsset(req, res, *page);
    res.set_header("Cache-Control", "no-store");
  } else {
    plain(res, 404, "404 page not found");
  }
}

void WebController::serveAuth(const httplib::Request& req, httplib::Response& res) {
  const auto body = objectBody(req.body);
  const auto pin_field = body ? body->find("pin") : nlohmann::json::const_iterator();
  // Without a body pin_field is an iterator that belongs to nothing, so !body must be tested
  // first. A pin that is missing or null passes and is treated as an empty one below; any other
  // non-string gets 400.
  if (!body || (pin_field != body->end() && !pin_field->is_string() && !pin_field->is_null())) {
    plain(res, 400, "bad request");
    return;
  }
  const std::string given = pin_field != body->end() && pin_field->is_string()
                                ? pin_field->get<std::string>()
                                : std::string();
  std::string pin;
  std::string token;
  {
    std::lock_guard lock(mutex_);
    pin = pin_;
    token = token_;
  }
  const Access access = pin.empty() ? Access::Allowed : checkPin(req.remote_addr, given);
  if (access == Access::HeldBack) {
    const auto wait = heldFor(req.remote_addr);
    const auto seconds = (wait.count() + 999) / 1000;
    res.set_header("Retry-After", std::to_string(seconds));
    jsonReply(res, 429, {{"ok", false}, {"error", "too many attempts"}, {"retryAfter", seconds}});
    return;
  }
  // The miss that starts a hold is still answered with 401; the 429 begins with the next attempt.
  if (access == Access::Refused) {
    jsonReply(res, 401, {{"ok", false}});
    return;
  }
  res.set_header("Set-Cookie", std::string(kCookieName) + "=" + token + "; Path=/; Max-Age=" +
                                   std::to_string(kCookieMaxAgeSeconds) + "; SameSite=Lax");
  jsonReply(res, 200, {{"ok", true}});
}

void WebController::serveSurface(httplib::Response& res) {
  std::optional<std::string> surface;
  int version = 0;
  {
    std::lock_guard lock(mutex_);
    surface = surface_;
    version = version_;
  }
  res.set_header("Cache-Control", "no-store");
  // Until the UI has sent a surface, tablets get null with version 0, not an error.
  if (!surface) {
    jsonReply(res, 200, {{"surface", nullptr}, {"version", version}});
    return;
  }
  // The stored text goes out as the UI wrote it, without parsing it again.
  std::string body = "{\"version\":" + std::to_string(version) + ",\"surface\":";
  // Room for the surface and the closing brace. Joining text like this gives valid JSON because
  // setSurface stores only what parsed, for example {"version":3,"surface":{"pages":[]}}.
  body.reserve(body.size() + surface->size() + 1);
  body += *surface;
  body += '}';
  res.status = 200;
  res.set_content(std::move(body), "application/json");
}

void WebController::serveFire(const httplib::Request& req, httplib::Response& res) {
  const auto body = objectBody(req.body);
  // Treats a null field like a missing one. It reads body without a test, so it may be called only
  // after the !body check; the pointers it returns point into body.
  const auto field = [&](const char* key) -> const nlohmann::json* {
    const auto it = body->find(key);
    return it == body->end() || it->is_null() ? nullptr : &*it;
  };
  if (!body) {
    plain(res, 400, "bad request");
    return;
  }
  const nlohmann::json* id = field("buttonId");
  const nlohmann::json* value = field("value");
  const nlohmann::json* alt = field("alt");
  const nlohmann::json* version = field("version");
  // The version must be written as an integer, so 3.0 is a bad request, while value may be any
  // number and is passed on without a range check.
  if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty() ||
      (value != nullptr && !value->is_number()) || (alt != nullptr && !alt->is_string()) ||
      (version != nullptr && !version->is_number_integer())) {
    plain(res, 400, "bad request");
    return;
  }
  const std::string button = id->get<std::string>();
  {
    std::lock_guard lock(mutex_);
    // A tablet still showing an earlier surface names ids that now mean other buttons (every
    // build counts from b1 again): such a press, and one for an id the surface no longer has,
    // does nothing.
    if (version != nullptr && version->get<int64_t>() != version_) {
      jsonReply(res, 409, {{"ok", false}, {"error", "stale surface"}});
      return;
    }
    // Before the first surface there are no ids to compare with, so any non-empty id passes. A
    // press without a version skips the test above but not this one.
    if (surface_ && !button_ids_.contains(button)) {
      jsonReply(res, 409, {{"ok", false}, {"error", "unknown button"}});
      return;
    }
  }
  // Built from the checked fields only: the version and unknown fields are not passed on, and an
  // empty alt counts as none.
  nlohmann::json press{{"buttonId", button}};
  if (value != nullptr) press["value"] = *value;
  if (alt != nullptr && !alt->get_ref<const std::string&>().empty()) press["alt"] = *alt;
  // Runs after mutex_ is released, so the receiver may call the controller. The 200 below says the
  // press was accepted, not what came of it.
  if (deps_.emit) deps_.emit("webctrl-fire", press);
  jsonReply(res, 200, {{"ok", true}});
}

void WebController::serveMixer(const std::function<MixerReply()>& route, httplib::Response& res) {
  if (!route) {
    plain(res, 503, "mixer not available");
    return;
  }
  // No controller lock is held here, so the route must guard its own state; it also decides the
  // status and content type of the answer.
  MixerReply reply = route();
  res.status = reply.status;
  res.set_content(std::move(reply.body), reply.content_type);
}

}  // namespace cuvelo::remote
