#include "hosts/browser/browser_host.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <httplib.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "hosts/assets.h"

namespace cuvelo::hosts {
namespace {

using bridge::json;
using namespace std::chrono_literals;

constexpr const char* kCookie = "cuvelo_token";
constexpr size_t kMaxQueuedFrames = 4096;
constexpr auto kKeepAlive = 15s;

std::string cookieValue(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    const auto first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    if (part.starts_with(name + "=")) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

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

}  // namespace

struct BrowserHost::EventClient {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> frames;
  bool closed = false;
};

bool secretsEqual(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomToken() {
  std::array<unsigned char, 24> bytes{};
  if (RAND_bytes(bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("no random source for the access token");
  }
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

BrowserHost::BrowserHost(bridge::Bridge& bridge, std::string token)
    : bridge_(bridge),
      token_(token.empty() ? randomToken() : std::move(token)),
      server_(std::make_unique<httplib::Server>()) {
  // Event streams hold a thread each; leave room for several tabs and concurrent calls.
  server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  server_->set_payload_max_length(64 * 1024 * 1024);
  // Idle page connections hold a server thread each; stopping waits for them, so keep it short.
  server_->set_keep_alive_timeout(1);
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
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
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
  const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                              : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    return fail("cannot listen on 127.0.0.1:" + std::to_string(port) +
                " (the port may be taken by another program)");
  }
  port_ = bound;
  return bound;
}

void BrowserHost::run() {
  server_->listen_after_bind();
}

void BrowserHost::stop() {
  std::vector<std::shared_ptr<EventClient>> clients;
  bool wait_for_loop = false;
  {
    std::lock_guard lock(clients_mutex_);
    stopping_ = true;
    clients.assign(clients_.begin(), clients_.end());
    wait_for_loop = run_called_ && !run_finished_;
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
  // httplib ignores stop() until its loop runs; a stop that comes right after run() started
  // would otherwise leave the loop waiting in accept() for good.
  for (int i = 0; wait_for_loop && !server_->is_running() && i < 2000; ++i) {
    std::lock_guard lock(clients_mutex_);
    if (run_finished_) break;
    std::this_thread::sleep_for(1ms);
  }
  server_->stop();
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

void BrowserHost::routes() {
  auto& s = *server_;

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = req.get_header_value("Origin");
    const std::string port = std::to_string(port_);
    if (!origin.empty() && origin != "http://127.0.0.1:" + port &&
        origin != "http://localhost:" + port) {
      plain(res, 403, "forbidden: foreign origin");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
      if (!secretsEqual(req.get_param_value("token"), token_)) {
        plain(res, 401, "unauthorized: wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("Set-Cookie",
                     std::string(kCookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    std::string presented = cookieValue(req, kCookie);
    const std::string auth = req.get_header_value("Authorization");
    if (auth.starts_with("Bearer ")) presented = auth.substr(7);
    if (!secretsEqual(presented, token_)) {
      plain(res, 401, "unauthorized: open the address with the token that Cuvelo printed at start");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Post("/bridge/call", [this](const httplib::Request& req, httplib::Response& res) {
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
    // Forward the path and query exactly as the page encoded them.
    const std::string prefix =
        "/vmix/" + std::string(req.matches[1]) + ":" + std::string(req.matches[2]);
    const std::string path = req.target.substr(prefix.size());
    httplib::Client cli(host, port);
    cli.set_url_encode(false);
    cli.set_connection_timeout(5s);
    cli.set_read_timeout(5s);
    cli.set_write_timeout(5s);
    auto r = req.method == "POST"
                 ? cli.Post(path, req.body, req.get_header_value("Content-Type").c_str())
                 : cli.Get(path);
    if (!r) {
      plain(res, 502, "vMix at " + target + " did not answer: " + httplib::to_string(r.error()));
      return;
    }
    res.status = r->status;
    res.set_content(r->body, r->get_header_value("Content-Type").empty()
                                 ? std::string("text/plain")
                                 : r->get_header_value("Content-Type"));
  };
  s.Get(R"(/vmix/([A-Za-z0-9.\-]+):(\d{1,5})(/.*))", pass_through);
  s.Post(R"(/vmix/([A-Za-z0-9.\-]+):(\d{1,5})(/.*))", pass_through);

  s.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    const Asset* asset = findAsset(req.path);
    if (asset == nullptr) {
      plain(res, 404, "not found");
      return;
    }
    res.set_header("Cache-Control",
                   req.path.starts_with("/assets/") ? "max-age=31536000, immutable" : "no-store");
    res.set_content(std::string(asset->data), std::string(asset->mime));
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
