#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/config.h"
#include "bridge/bridge.h"
#include "hosts/assets.h"
#include "net/http_server.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace cuvelo::hosts {

// The bridge over HTTP for a page in an ordinary browser, on 127.0.0.1 only:
//   GET  /?token=T        sets the access cookie and sends the page
//   POST /bridge/call     {"name","args"} -> {"ok","result"|"error"}
//   GET  /bridge/events   backend events as Server-Sent Events
//   POST /bridge/emit     {"name","value"?} an event from the page
//   POST /bridge/dialog   {"id","answer"} answers a "host-dialog" ("" = cancelled)
//   POST /bridge/quit     the window's close button: {"ok":true,"result":<closed>}
//   *    /vmix/<host>:<port>/<path>  same-origin pass-through to an allowed vMix
// Every request needs the token (cookie or "Authorization: Bearer"), a Host header naming this
// server and no foreign Origin; all three are checked before a byte of the body is read.
//
// Connections are net::HttpServer's (one thread each, caps, arrival deadline, the checks before
// the body): at most kMaxConnections at once, of which at most kMaxEventStreams event streams and
// at most kMaxUnproven that have not (yet) shown the token. A request must arrive whole within
// kArrival of its first byte.
class BrowserHost final : public platform::Dialogs, public platform::Shell {
 public:
  static constexpr size_t kMaxConnections = 512;
  // A quarter of the slots (128) stays for connections that showed the token: the page's own.
  static constexpr size_t kMaxUnproven = kMaxConnections / 4 * 3;
  static constexpr size_t kMaxEventStreams = 256;
  static constexpr std::chrono::seconds kArrival{10};
  static constexpr std::chrono::seconds kIdle{10};
  // Bodies: a call may carry a whole plan or an HTML export with its thumbnails inline (a plan's
  // logo is an SVG of any size); everything else is small.
  static constexpr size_t kMaxCallBody = 64 * 1024 * 1024;
  static constexpr size_t kMaxBody = 1024 * 1024;
  // Request line and headers together; httplib itself allows 8 KiB per line.
  static constexpr size_t kMaxHead = 64 * 1024;
  static constexpr size_t kMaxRequestsPerConnection = 10000;

  // `page`: the files served under "/"; the product's UI unless a benchmark brings a page of
  // its own. `compression`: off, since on loopback compressing per request gains nothing and
  // costs most of a large answer's time; the page's files go out compressed at build time where
  // the browser accepts it. A benchmark turns it on to compare.
  explicit BrowserHost(bridge::Bridge& bridge, std::string token = {},
                       const net::AssetTable& page = uiAssets(),
                       net::ReplyCompression compression = net::ReplyCompression::Off);
  ~BrowserHost() override;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free one) and answers the port.
  Result<int> bind(int port);
  // Serves until stop(); call after bind().
  void run();
  void stop();

  int port() const { return server_.port(); }
  const std::string& token() const { return token_; }
  std::string url() const;

  // Decides whether the page may close: true means it closed (the host stops after answering).
  void setQuitHandler(std::function<bool()> handler);
  // How long a request (line, headers and body) may take to arrive; kArrival unless changed.
  void setRequestDeadline(std::chrono::milliseconds deadline) {
    server_.setRequestDeadline(deadline);
  }
  // "host:port" pairs the pass-through may reach.
  void setPassThroughTargets(std::set<std::string> targets);

  // Dialogs are drawn by the page: they go out as "host-dialog" and wait for the answer.
  Result<std::string> message(const platform::MessageDialogOptions& options) override;
  Result<std::string> openFile(const platform::FileDialogOptions& options) override;
  Result<std::string> saveFile(const platform::FileDialogOptions& options) override;

  void restoreAndShowWindow() override;
  Result<> openUrl(const std::string& url) override;

 private:
  struct EventClient;
  struct PendingDialog {
    bridge::json event;
    std::promise<std::optional<std::string>> answer;
  };

  void routes();
  // Host, Origin and token of a request whose body is still unread, and its route's body limit;
  // a refusal's answer is in `res`.
  net::Admission admit(const httplib::Request& req, httplib::Response& res);
  Result<std::string> ask(bridge::json event);
  void answerDialog(const std::string& id, const std::string& answer);
  void sendToClients(const std::string& frame);

  bridge::Bridge& bridge_;
  const net::AssetTable& page_;
  std::string token_;
  net::HttpServer server_;
  bridge::EventBus::Id sink_id_ = 0;

  std::mutex clients_mutex_;
  std::set<std::shared_ptr<EventClient>> clients_;
  std::atomic<bool> stopping_ = false;

  std::mutex dialogs_mutex_;
  std::map<std::string, std::shared_ptr<PendingDialog>> dialogs_;
  uint64_t next_dialog_ = 1;

  std::mutex settings_mutex_;
  std::function<bool()> quit_handler_;
  std::set<std::string> pass_through_;

  std::thread stopper_;
};

// "host:port" pairs of the enabled vMix instances, the only ones the page may reach: a page must
// not be able to use the app as a relay to any other address.
std::set<std::string> vmixTargets(const app::Config& config);

}  // namespace cuvelo::hosts
