// vmix-sim: stands in for vMix on this machine, for tests and for rehearsals without vMix.
//   vmix-sim [--http-port N] [--tcp-port M] [--scenario FILE] [--host ADDRESS]
// Prints one line with both ports once it listens, runs until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/vmix-sim/scenario.h"
#include "tools/vmix-sim/simulator.h"

namespace {

using cuvelo::vmixsim::SimOptions;

std::string scenario_path;  // for messages about the scenario

constexpr const char* kUsage =
    "usage: vmix-sim [--http-port N] [--tcp-port M] [--scenario FILE] [--host ADDRESS]\n"
    "  --http-port N     vMix's web port (vMix uses 8088); 0 or left out takes a free port\n"
    "  --tcp-port M      vMix's TCP port (vMix uses 8099); 0 or left out takes a free port\n"
    "  --scenario FILE   a JSON scenario or a saved vMix /api document; default: built in\n"
    "  --host ADDRESS    address to listen on, 127.0.0.1 unless a rehearsal needs another\n";

std::expected<SimOptions, std::string> parse(const std::vector<std::string>& args) {
  SimOptions o;
  auto port = [](const std::string& flag,
                 const std::string& text) -> std::expected<int, std::string> {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 65535) {
      return std::unexpected(flag + " needs a port from 0 to 65535, not \"" + text + "\"");
    }
    return static_cast<int>(v);
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return std::unexpected(std::string());
    if (a != "--http-port" && a != "--tcp-port" && a != "--scenario" && a != "--host") {
      return std::unexpected("unknown option " + a);
    }
    if (i + 1 >= args.size()) return std::unexpected(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--http-port" || a == "--tcp-port") {
      const auto p = port(a, v);
      if (!p) return std::unexpected(p.error());
      (a == "--http-port" ? o.http_port : o.tcp_port) = *p;
    } else if (a == "--host") {
      o.host = v;
    } else {
      auto text = cuvelo::vmixsim::readScenarioFile(v);
      if (!text) return std::unexpected(text.error());
      o.scenario = std::move(*text);
      scenario_path = v;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(std::vector<std::string>(argv, argv + argc));
  if (!options) {
    if (options.error().empty()) {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "vmix-sim: " << options.error() << "\n" << kUsage;
    return 2;
  }

  // Block the stop signals before any thread starts, so every thread inherits the mask and
  // only sigwait() below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto sim = cuvelo::vmixsim::Simulator::start(*options);
  if (!sim) {
    std::cerr << "vmix-sim: " << (scenario_path.empty() ? "" : scenario_path + ": ") << sim.error()
              << "\n";
    return 1;
  }
  std::cout << (*sim)->listeningLine() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  (*sim)->stop();
  return 0;
}
