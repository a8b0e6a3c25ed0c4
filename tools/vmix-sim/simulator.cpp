#include "tools/vmix-sim/simulator.h"

namespace cuvelo::vmixsim {

Simulator::Simulator(std::string scenario_text, Scenario scenario, std::string host)
    : host_(std::move(host)),
      state_(std::move(scenario_text), std::move(scenario)),
      acts_(ActsServer::Hooks{
          .document = [this] { return state_.document(); },
          .version = [this] { return state_.version(); },
          .tally = [this] { return state_.tally(); },
          .acts_query = [this](const std::string& name,
                               const std::string& arg) { return state_.actsQuery(name, arg); },
          .call = [this](const FunctionCall& call) { return state_.call(call); },
          .log = [this](LoggedRequest r) { log_.add(std::move(r)); },
      }),
      api_(state_, log_, acts_) {
  state_.setListener([this](const StateChange& change) { acts_.publish(change); });
}

std::expected<std::unique_ptr<Simulator>, std::string> Simulator::start(const SimOptions& options) {
  const std::string text = options.scenario.value_or(std::string(defaultScenarioText()));
  auto scenario = loadScenario(text);
  if (!scenario) return std::unexpected(scenario.error());
  std::unique_ptr<Simulator> sim(new Simulator(text, std::move(*scenario), options.host));

  const auto http = sim->api_.listen(options.host, options.http_port);
  if (!http) return std::unexpected(http.error());
  const auto tcp = sim->acts_.listen(options.host, options.tcp_port);
  if (!tcp) return std::unexpected(tcp.error());
  sim->http_port_ = *http;
  sim->tcp_port_ = *tcp;

  sim->acts_.start();
  sim->api_.start();
  sim->ticker_ = std::thread([s = sim.get()] {
    std::unique_lock lock(s->ticker_mutex_);
    while (!s->ticker_cv_.wait_for(lock, kTick, [s] { return s->stopping_; })) {
      lock.unlock();
      s->state_.tick();
      lock.lock();
    }
  });
  return sim;
}

Simulator::~Simulator() {
  stop();
}

void Simulator::stop() {
  {
    std::lock_guard lock(ticker_mutex_);
    stopping_ = true;
  }
  ticker_cv_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  api_.stop();
  acts_.stop();
}

std::string Simulator::listeningLine() const {
  return "vmix-sim listening http=" + host_ + ":" + std::to_string(http_port_) + " tcp=" + host_ +
         ":" + std::to_string(tcp_port_);
}

}  // namespace cuvelo::vmixsim
