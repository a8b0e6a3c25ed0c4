// The whole stand-in: the state, the HTTP and TCP servers and the playback ticker, started in
// that order and stopped in reverse.
#pragma once

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/vmix-sim/acts_server.h"
#include "tools/vmix-sim/api_server.h"
#include "tools/vmix-sim/request_log.h"
#include "tools/vmix-sim/sim_state.h"

namespace cuvelo::vmixsim {

struct SimOptions {
  std::string host = "127.0.0.1";
  int http_port = 0;  // 0 takes a free port
  int tcp_port = 0;
  // The scenario's text (JSON or a vMix document); none takes the built-in default.
  std::optional<std::string> scenario;
};

class Simulator {
 public:
  // Playing inputs and fades move on in steps of this length.
  static constexpr std::chrono::milliseconds kTick{50};

  static std::expected<std::unique_ptr<Simulator>, std::string> start(const SimOptions& options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  void stop();

  const std::string& host() const { return host_; }
  int httpPort() const { return http_port_; }
  int tcpPort() const { return tcp_port_; }
  // "vmix-sim listening http=127.0.0.1:41234 tcp=127.0.0.1:41235"
  std::string listeningLine() const;

  SimState& state() { return state_; }

 private:
  Simulator(std::string scenario_text, Scenario scenario, std::string host);

  std::string host_;
  int http_port_ = 0;
  int tcp_port_ = 0;
  SimState state_;
  RequestLog log_;
  ActsServer acts_;
  ApiServer api_;

  std::mutex ticker_mutex_;
  std::condition_variable ticker_cv_;
  bool stopping_ = false;
  std::thread ticker_;
};

}  // namespace cuvelo::vmixsim
