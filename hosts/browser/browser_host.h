#pragma once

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

#include "app/bridge/bridge.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace httplib {
class Server;
}

namespace cuvelo::hosts {

// The bridge over HTTP for a page in an ordinary browser, on 127.0.0.1 only:
//   GET  /?token=T        sets the access cookie and sends the page
//   POST /bridge/call     {"name","args"} -> {"ok","result"|"error"}
//   GET  /bridge/events   backend events as Server-Sent Events
//   POST /bridge/emit     {"name","value"?} an event from the page
//   POST /bridge/dialog   {"id","answer"} answers a "host-dialog" ("" = cancelled)
//   POST /bridge/quit     the window's close button: {"ok":true,"result":<closed>}
//   *    /vmix/<host>:<port>/<path>  same-origin pass-through to an allowed vMix
// Every request needs the token (cookie or "Authorization: Bearer"); a foreign Origin is refused.
class BrowserHost final : public platform::Dialogs, public platform::Shell {
 public:
  BrowserHost(bridge::Bridge& bridge, std::string token = {});
  ~BrowserHost() override;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free one) and answers the port.
  Result<int> bind(int port);
  // Serves until stop(); call after bind().
  void run();
  void stop();

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string url() const;

  // Decides whether the page may close: true means it closed (the host stops after answering).
  void setQuitHandler(std::function<bool()> handler);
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
  Result<std::string> ask(bridge::json event);
  void answerDialog(const std::string& id, const std::string& answer);
  void sendToClients(const std::string& frame);

  bridge::Bridge& bridge_;
  std::string token_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  bridge::EventBus::Id sink_id_ = 0;

  std::mutex clients_mutex_;
  std::set<std::shared_ptr<EventClient>> clients_;
  bool stopping_ = false;
  bool run_called_ = false;
  bool run_finished_ = false;

  std::mutex dialogs_mutex_;
  std::map<std::string, std::shared_ptr<PendingDialog>> dialogs_;
  uint64_t next_dialog_ = 1;

  std::mutex settings_mutex_;
  std::function<bool()> quit_handler_;
  std::set<std::string> pass_through_;

  std::thread stopper_;
};

// Compares two secrets in time independent of where they differ.
bool secretsEqual(const std::string& a, const std::string& b);
std::string randomToken();

}  // namespace cuvelo::hosts
