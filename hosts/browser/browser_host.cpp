#include "hosts/browser/browser_host.h"

#include <httplib.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>

#include "hosts/page_policy.h"
#include "net/cookies.h"
#include "net/http_client.h"
#include "net/tokens.h"
#include "vmix/vmix_address.h"

namespace cuvelo::hosts {
namespace {

using bridge::json;
using namespace std::chrono_literals;

constexpr const char* kCookie = "cuvelo_token";
constexpr size_t kMaxQueuedFrames = 4096;
constexpr auto kKeepAlive = 15s;

void plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void replyJson(httplib::Response& res, const json& body) {
  res.set_header("Cache-Control", "no-store");
  // Replace, not throw: a reply may carry text from vMix or a file that is not UTF-8.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

std::string frame(const std::string& name, const bridge::EventBus::Value& value) {
  // No value: an empty data line, which the page reads as "no value".
  // Replace, not throw: an event may carry text from vMix or a file that is not UTF-8.
  return "event: " + name + "\ndata: " +
         (value ? value->dump(-1, ' ', false, json::error_handler_t::replace) : std::string()) +
         "\n\n";
}

// The JSON object of a request with a text field `key`; otherwise answers 400 with `usage`.
std::optional<json> requestObject(const httplib::Request& req, httplib::Response& res,
                                  const char* key, const char* usage) {
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains(key) || !body[key].is_string()) {
    plain(res, 400, std::string("bad request: expected ") + usage);
    return std::nullopt;
  }
  return body;
}

json filtersJson(const std::vector<platform::FileFilter>& filters) {
  json out = json::array();
  for (const auto& f : filters)
    out.push_back({{"displayName", f.display_name}, {"pattern", f.pattern}});
  return out;
}

// Percent-encodes what may not stand in a URL path as it is, so that a decoded "?" or "#" stays
// part of the path it was checked as.
std::string encodePath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                                    std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Whether a Content-Type names plain XML (not XHTML, SVG or another active kind).
bool isXml(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "text/xml" || lower == "application/xml";
}

}  // namespace

std::set<std::string> vmixTargets(const app::Config& config) {
  std::set<std::string> targets;
  for (const app::VmixConfig* instance : {&config.vmix_main, &config.vmix_ads}) {
    if (!instance->enabled) continue;
    const std::string host = vmix::effectiveHost(instance->ip);
    const std::string port = std::to_string(instance->port);
    targets.insert(host + ":" + port);
    if (host == "localhost" || host == "127.0.0.1") {
      targets.insert("localhost:" + port);
      targets.insert("127.0.0.1:" + port);
    }
  }
  return targets;
}

struct BrowserHost::EventClient {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> frames;
  bool closed = false;
};

BrowserHost::BrowserHost(bridge::Bridge& bridge, std::string token, const net::AssetTable& page,
                         net::ReplyCompression compression)
    : bridge_(bridge),
      page_(page),
      token_(token.empty() ? net::randomToken() : std::move(token)),
      server_(
          net::HttpServerLimits{
              .max_connections = kMaxConnections,
              .max_unproven = kMaxUnproven,
              .arrival = kArrival,
              .idle = kIdle,
              .max_head = kMaxHead,
              // The body limit of the largest route; admit() holds every other route to kMaxBody.
              .max_body = kMaxCallBody,
              .max_requests_per_connection = kMaxRequestsPerConnection,
              .busy_text = "too many connections to the page host",
          },
          [this](const httplib::Request& req, httplib::Response& res) { return admit(req, res); },
          compression) {
  // Every answer, refusals included; the pass-through replaces the policy with its own.
  server_.routes().set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Content-Security-Policy", pagePolicy(false)}});
  routes();
  sink_id_ = bridge_.events().addUiSink(
      [this](const std::string& name, const bridge::EventBus::Value& value) {
        sendToClients(frame(name, value));
      });
}

BrowserHost::~BrowserHost() {
  bridge_.events().removeUiSink(sink_id_);
  stop();
  if (stopper_.joinable()) stopper_.join();
}

std::string BrowserHost::url() const {
  return "http://127.0.0.1:" + std::to_string(server_.port()) + "/?token=" + token_;
}

void BrowserHost::setQuitHandler(std::function<bool()> handler) {
  std::lock_guard lock(settings_mutex_);
  quit_handler_ = std::move(handler);
}

void BrowserHost::setPassThroughTargets(std::set<std::string> targets) {
  std::lock_guard lock(settings_mutex_);
  pass_through_ = std::move(targets);
}

Result<int> BrowserHost::bind(int port) {
  return server_.bind("127.0.0.1", port);
}

void BrowserHost::run() {
  server_.run();
}

void BrowserHost::stop() {
  std::vector<std::shared_ptr<EventClient>> clients;
  {
    std::lock_guard lock(clients_mutex_);
    stopping_ = true;
    clients.assign(clients_.begin(), clients_.end());
  }
  for (auto& c : clients) {
    std::lock_guard lock(c->mutex);
    c->closed = true;
    c->cv.notify_all();
  }
  {
    // Nobody will answer now; the waiting operations get an error instead of hanging.
    std::lock_guard lock(dialogs_mutex_);
    for (auto& [id, d] : dialogs_) d->answer.set_value(std::nullopt);
    dialogs_.clear();
  }
  server_.stop();
}

void BrowserHost::sendToClients(const std::string& text) {
  std::lock_guard lock(clients_mutex_);
  for (const auto& c : clients_) {
    std::lock_guard client_lock(c->mutex);
    // A page that stopped reading is cut off rather than growing our memory without end.
    if (c->frames.size() >= kMaxQueuedFrames) {
      c->closed = true;
    } else {
      c->frames.push_back(text);
    }
    c->cv.notify_all();
  }
}

net::Admission BrowserHost::admit(const httplib::Request& req, httplib::Response& res) {
  const auto refuse = [&](int status, const std::string& text) {
    plain(res, status, text);
    return net::Admission{};
  };
  // Two Host headers would let one name pass the check below and another reach whatever reads
  // the request after it.
  if (req.get_header_value_count("Host") > 1) return refuse(400, "bad request: more than one Host");
  const std::string port = std::to_string(server_.port());
  // A page from another site that got a name of its own resolved to 127.0.0.1 (DNS rebinding)
  // sends that name here; only our own addresses are served.
  const std::string host = req.get_header_value("Host");
  if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
    return refuse(403, "forbidden: unknown host");
  }
  const std::string origin = req.get_header_value("Origin");
  if (!origin.empty() && origin != "http://127.0.0.1:" + port &&
      origin != "http://localhost:" + port) {
    return refuse(403, "forbidden: foreign origin");
  }
  if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
    if (!net::secretsEqual(req.get_param_value("token"), token_)) {
      return refuse(401, "unauthorized: wrong token");
    }
    res.set_header("Set-Cookie",
                   std::string(kCookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    res.set_redirect("/", 303);
    return net::Admission{.serve = false, .proven = true};
  }
  std::string presented = net::cookieValue(req.get_header_value("Cookie"), kCookie);
  const std::string auth = req.get_header_value("Authorization");
  if (auth.starts_with("Bearer ")) presented = auth.substr(7);
  if (!net::secretsEqual(presented, token_)) {
    return refuse(401,
                  "unauthorized: open the address with the token that Cuvelo printed at start");
  }
  return net::Admission{.serve = true,
                        .proven = true,
                        .body_limit = req.path == "/bridge/call" ? kMaxCallBody : kMaxBody};
}

void BrowserHost::routes() {
  auto& s = server_.routes();

  s.Post("/bridge/call", [this](const httplib::Request& req, httplib::Response& res) {
    // A plan of 2,000 cues is 7 MB of arguments: its text goes to the bridge as it came, and the
    // reply's text comes back written, with no tree on either side.
    if (auto call = bridge::splitCallRequest(req.body); call && call->name) {
      auto promise = std::make_shared<std::promise<std::string>>();
      auto reply = promise->get_future();
      bridge_.callText(*call->name, std::string(call->args), codec::text::Ascii::kKeepUtf8,
                       [promise](std::string r) { promise->set_value(std::move(r)); });
      res.set_header("Cache-Control", "no-store");
      res.set_content(reply.get(), "application/json");
      return;
    }
    auto body = requestObject(req, res, "name", R"({"name": "<operation>", "args": [...]})");
    if (!body) return;
    auto promise = std::make_shared<std::promise<bridge::Reply>>();
    auto reply = promise->get_future();
    bridge_.call((*body)["name"].get<std::string>(), body->value("args", json()),
                 [promise](bridge::Reply r) { promise->set_value(std::move(r)); });
    replyJson(res, reply.get().toJson());
  });

  s.Post("/bridge/emit", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = requestObject(req, res, "name", R"({"name": "<event>", "value": ...})");
    if (!body) return;
    bridge::EventBus::Value value;
    if (body->contains("value")) value = (*body)["value"];
    bridge_.events().deliverFromUi((*body)["name"].get<std::string>(), std::move(value));
    replyJson(res, {{"ok", true}});
  });

  s.Post("/bridge/dialog", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = requestObject(req, res, "id", R"({"id": "...", "answer": "..."})");
    if (!body) return;
    std::string answer;
    if (body->contains("answer") && (*body)["answer"].is_string()) answer = (*body)["answer"];
    const std::string id = (*body)["id"];
    {
      std::lock_guard lock(dialogs_mutex_);
      if (!dialogs_.contains(id)) {
        res.status = 404;
        replyJson(res, {{"ok", false}, {"error", "no open dialog " + id}});
        return;
      }
    }
    answerDialog(id, answer);
    replyJson(res, {{"ok", true}});
  });

  s.Post("/bridge/quit", [this](const httplib::Request&, httplib::Response& res) {
    std::function<bool()> handler;
    {
      std::lock_guard lock(settings_mutex_);
      handler = quit_handler_;
    }
    const bool closes = !handler || handler();
    replyJson(res, {{"ok", true}, {"result", closes}});
    if (closes) {
      std::lock_guard lock(settings_mutex_);
      if (!stopper_.joinable()) {
        stopper_ = std::thread([this] {
          std::this_thread::sleep_for(100ms);  // let the answer reach the page first
          stop();
        });
      }
    }
  });

  s.Get("/bridge/events", [this](const httplib::Request&, httplib::Response& res) {
    auto client = std::make_shared<EventClient>();
    client->frames.push_back("retry: 1000\n: connected\n\n");
    {
      std::lock_guard lock(dialogs_mutex_);
      // A page that (re)connects sees the questions still waiting for an answer.
      for (const auto& [id, d] : dialogs_) client->frames.push_back(frame("host-dialog", d->event));
    }
    {
      std::lock_guard lock(clients_mutex_);
      if (stopping_) {
        plain(res, 503, "stopping");
        return;
      }
      if (clients_.size() >= kMaxEventStreams) {
        plain(res, 503,
              "too many event streams: at most " + std::to_string(kMaxEventStreams) +
                  " pages may be open at once");
        return;
      }
      clients_.insert(client);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [client](size_t, httplib::DataSink& sink) {
          std::deque<std::string> out;
          {
            std::unique_lock lock(client->mutex);
            client->cv.wait_for(lock, kKeepAlive,
                                [&] { return client->closed || !client->frames.empty(); });
            if (client->closed) return false;
            out.swap(client->frames);
          }
          if (out.empty()) out.push_back(": keep-alive\n\n");
          for (const auto& f : out) {
            if (!sink.write(f.data(), f.size())) return false;
          }
          return true;
        },
        [this, client](bool) {
          std::lock_guard lock(clients_mutex_);
          clients_.erase(client);
        });
  });

  auto pass_through = [this](const httplib::Request& req, httplib::Response& res) {
    // What comes back is vMix's, served on our origin where the access cookie lives: it must
    // never become a page of ours. A sandbox gives it an origin of its own and runs no script.
    res.headers.erase("Content-Security-Policy");
    res.set_header("Content-Security-Policy", "sandbox");
    const std::string host = req.matches[1];
    const int port = std::stoi(req.matches[2]);
    const std::string target = host + ":" + std::to_string(port);
    {
      std::lock_guard lock(settings_mutex_);
      if (!pass_through_.contains(target)) {
        plain(res, 403, "forbidden: " + target + " is not a configured vMix instance");
        return;
      }
    }
    // Forward the decoded path that was checked (encoded again where it must be), and the query
    // exactly as the page encoded it.
    const std::string path = encodePath(req.matches[3]);
    const auto query = req.target.find('?');
    const std::string forward = query == std::string::npos ? path : path + req.target.substr(query);
    // The shared client keeps its connections to each vMix open between presses: a press then
    // costs no connection set-up (a round trip on the LAN; on loopback about 0.04 of 0.25 ms).
    net::HttpRequest request;
    request.method = req.method == "POST" ? "POST" : "GET";
    request.url = "http://" + target + forward;
    request.path_as_is = true;
    request.timeout = 5s;
    if (req.method == "POST") {
      request.body = req.body;
      request.content_type = req.get_header_value("Content-Type");
    }
    const auto r = net::httpRequest(request);
    if (!r) {
      plain(res, 502, "vMix at " + target + " did not answer: " + r.error().message());
      return;
    }
    res.status = static_cast<int>(r->status);
    // vMix answers XML (its state) or plain text (a function's result); any other type it
    // names, text/html above all, is served as text.
    res.set_content(
        r->body, isXml(r->content_type) ? "text/xml; charset=utf-8" : "text/plain; charset=utf-8");
  };
  s.Get(R"(/vmix/([A-Za-z0-9.\-]+):(\d{1,5})(/.*))", pass_through);
  s.Post(R"(/vmix/([A-Za-z0-9.\-]+):(\d{1,5})(/.*))", pass_through);

  s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const net::Asset* asset = page_.find(req.path);
    if (asset == nullptr) {
      plain(res, 404, "not found");
      return;
    }
    res.set_header("Cache-Control",
                   req.path.starts_with("/assets/") ? "max-age=31536000, immutable" : "no-store");
    net::serveAsset(req, res, *asset);
  });
}

Result<std::string> BrowserHost::ask(json event) {
  auto pending = std::make_shared<PendingDialog>();
  std::future<std::optional<std::string>> answer = pending->answer.get_future();
  {
    std::lock_guard clients_lock(clients_mutex_);
    if (stopping_) return fail("the page host is stopping");
    if (clients_.empty()) return fail("no page is open to answer the dialog");
  }
  std::string id;
  {
    std::lock_guard lock(dialogs_mutex_);
    id = "d" + std::to_string(next_dialog_++);
    event["id"] = id;
    pending->event = event;
    dialogs_.emplace(id, pending);
  }
  bridge_.events().emit("host-dialog", event);
  const auto result = answer.get();
  if (!result) return fail("the dialog was withdrawn: the page host is stopping");
  return *result;
}

void BrowserHost::answerDialog(const std::string& id, const std::string& answer) {
  std::shared_ptr<PendingDialog> pending;
  {
    std::lock_guard lock(dialogs_mutex_);
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    pending = it->second;
    dialogs_.erase(it);
  }
  pending->answer.set_value(answer);
  // Other tabs showing the same question can take it down.
  bridge_.events().emit("host-dialog-closed", json{{"id", id}});
}

Result<std::string> BrowserHost::message(const platform::MessageDialogOptions& o) {
  json event = {
      {"kind", platform::dialogKindName(o.kind)}, {"title", o.title}, {"message", o.message}};
  if (o.kind == platform::DialogKind::Question) {
    event["buttons"] = platform::questionButtons(o);
    event["defaultButton"] = o.default_button;
    event["cancelButton"] = o.cancel_button;
  } else {
    event["buttons"] = json::array({"OK"});
  }
  return ask(std::move(event));
}

Result<std::string> BrowserHost::openFile(const platform::FileDialogOptions& o) {
  return ask({{"kind", "open"},
              {"title", o.title},
              {"defaultDirectory", o.default_directory},
              {"defaultFilename", o.default_filename},
              {"filters", filtersJson(o.filters)}});
}

Result<std::string> BrowserHost::saveFile(const platform::FileDialogOptions& o) {
  return ask({{"kind", "save"},
              {"title", o.title},
              {"defaultDirectory", o.default_directory},
              {"defaultFilename", o.default_filename},
              {"filters", filtersJson(o.filters)}});
}

void BrowserHost::restoreAndShowWindow() {
  // There is no window of ours; the page may bring its tab forward.
  bridge_.events().emit("host-show-window");
}

Result<> BrowserHost::openUrl(const std::string& url) {
  if (!platform::isOpenableUrl(url)) return fail("refusing to open " + url + ": not a web address");
  bridge_.events().emit("host-open-url", url);
  return {};
}

}  // namespace cuvelo::hosts
