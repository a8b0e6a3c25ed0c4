// vMix's TCP interface (port 8099): SUBSCRIBE ACTS / TALLY, XML, TALLY, ACTS, FUNCTION. One
// thread polls the listener and every client; changes from other threads are queued to it.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/vmix-sim/functions.h"
#include "tools/vmix-sim/request_log.h"
#include "tools/vmix-sim/sim_state.h"

namespace cuvelo::vmixsim {

class ActsServer {
 public:
  // A client that stops reading is cut off once this much waits for it.
  static constexpr size_t kMaxPendingBytes = 16 * 1024 * 1024;
  // Longest command line we take; vMix commands are a few dozen bytes.
  static constexpr size_t kMaxLineBytes = 64 * 1024;

  struct Hooks {
    std::function<std::string()> document;
    std::function<std::string()> version;
    std::function<std::string()> tally;
    std::function<std::string(const std::string& name, const std::string& arg)> acts_query;
    std::function<FunctionOutcome(const FunctionCall&)> call;
    std::function<void(LoggedRequest)> log;
  };

  explicit ActsServer(Hooks hooks);
  ~ActsServer();
  ActsServer(const ActsServer&) = delete;
  ActsServer& operator=(const ActsServer&) = delete;

  // Binds the listener; port 0 takes a free one. Returns the port.
  std::expected<int, std::string> listen(const std::string& host, int port);
  void start();
  void stop();

  // Queues a change for the subscribers; safe from any thread, never blocks on the network.
  void publish(const StateChange& change);
  // Faults: close every client connection now; stop or resume listening; go silent (connections
  // stay open, nothing is read, answered, pushed or accepted) as a vMix that lost power does.
  void dropAll();
  void setRefusing(bool refusing);
  void setSilent(bool silent);

 private:
  struct Client;
  void run();
  void acceptClients();
  void handleLine(Client& client, const std::string& line);
  bool openListener();

  Hooks hooks_;
  std::string host_;
  int port_ = 0;
  int listen_fd_ = -1;
  int wake_fd_ = -1;  // eventfd: another thread queued work or asked us to stop
  std::thread thread_;
  std::vector<Client> clients_;  // loop thread only

  std::mutex queue_mutex_;  // guards the fields below
  std::vector<StateChange> pending_;
  bool drop_all_ = false;
  bool refusing_ = false;
  bool silent_ = false;
  bool stopping_ = false;
};

}  // namespace cuvelo::vmixsim
