// Tablets polling the mixer: how many state reads reach vMix for N tablets polling at the page's
// rates, and how long a fader change takes to reach vMix meanwhile. vmix-sim runs in-process on
// loopback; the tablets call the mixer directly (the web server's share of the cost is measured
// by the server's own benchmark).
//
//   remote_mixer_bench [--tablets 100] [--seconds 5] [--presses 10]
//
// Two rounds: every tablet on the mixer view (?all=1 every `sampling` ms, 200), then half of them
// on a button page instead (tally: without all buses, every 400 ms), which mixes the two flags.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "remote/mixer.h"
#include "tools/vmix-sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using cuvelo::remote::Mixer;

struct Round {
  double reads_per_second = 0;
  double polls_per_second = 0;
  double poll_p50_ms = 0;
  double poll_p99_ms = 0;
  double press_p50_ms = 0;
  double press_p99_ms = 0;
  int press_errors = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

std::string get(const std::string& url) {
  auto answer = cuvelo::net::httpGet(url, 10s);
  return answer ? answer->body : std::string();
}

// State documents read through /api (the mixer's path; functions go to /api/?Function=…).
int stateReads(const std::string& base) {
  int reads = 0;
  for (const auto& r : nlohmann::json::parse(get(base + "/sim/requests"))) {
    if (r.value("method", "") == "GET" && r.value("path", "") == "/api") ++reads;
  }
  return reads;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Round run(const std::string& base, int tablets, std::chrono::seconds length, int presses,
          bool mixed) {
  cuvelo::net::HttpRequest clear;
  clear.method = "DELETE";
  clear.url = base + "/sim/requests";
  (void)cuvelo::net::httpRequest(clear);

  // The application's sender: one GET of the function per send.
  Mixer mixer([base] { return std::optional<std::string>(base); },
              [base](const std::string& function, const Mixer::Params& params) -> cuvelo::Result<> {
                std::string url = base + "/api/?Function=" + function;
                for (const auto& [key, value] : params) url += "&" + key + "=" + value;
                auto answer = cuvelo::net::httpGet(url, 5s);
                if (!answer) return cuvelo::fail(answer.error().message());
                if (answer->status != 200) return cuvelo::fail(answer->body);
                return {};
              });

  const auto start = Clock::now();
  const auto end = start + length;
  std::atomic<long> polls{0};
  std::vector<std::vector<double>> poll_ms(static_cast<size_t>(tablets));
  std::vector<std::thread> threads;
  for (int t = 0; t < tablets; ++t) {
    const bool tally = mixed && t % 2 == 1;
    threads.emplace_back([&, t, tally] {
      const auto period = tally ? 400ms : 200ms;
      // Tablets do not poll in step: each starts at its own offset within the period.
      auto next = start + period * t / tablets;
      while (next < end) {
        std::this_thread::sleep_until(next);
        const auto asked = Clock::now();
        (void)mixer.get(!tally);
        poll_ms[static_cast<size_t>(t)].push_back(msSince(asked));
        ++polls;
        next += period;
      }
    });
  }
  std::vector<double> press_ms;
  int press_errors = 0;
  if (presses > 0) {
    threads.emplace_back([&] {
      auto next = start;
      int value = 0;
      while (next < end) {
        std::this_thread::sleep_until(next);
        const auto asked = Clock::now();
        const auto reply =
            mixer.set(R"({"target":"Input:9","volume":)" + std::to_string(value++ % 100) + "}");
        press_ms.push_back(msSince(asked));
        if (reply.body.find("\"ok\":true") == std::string::npos) ++press_errors;
        next += std::chrono::milliseconds(1000 / presses);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all_polls;
  for (const auto& list : poll_ms) all_polls.insert(all_polls.end(), list.begin(), list.end());
  Round round;
  round.reads_per_second = stateReads(base) / seconds;
  round.polls_per_second = static_cast<double>(polls.load()) / seconds;
  round.poll_p50_ms = percentile(all_polls, 0.50);
  round.poll_p99_ms = percentile(all_polls, 0.99);
  round.press_p50_ms = percentile(press_ms, 0.50);
  round.press_p99_ms = percentile(press_ms, 0.99);
  round.press_errors = press_errors;
  return round;
}

int argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int tablets = argument(argc, argv, "--tablets", 100);
  const int seconds = argument(argc, argv, "--seconds", 5);
  const int presses = argument(argc, argv, "--presses", 10);
  // The built-in show: nine inputs, all seven buses, outputs; a document of about 10 KiB.
  auto sim = cuvelo::vmixsim::Simulator::start({});
  if (!sim) {
    std::fprintf(stderr, "vmix-sim: %s\n", sim.error().c_str());
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string((*sim)->httpPort());
  std::printf("%d tablets, %d s per round, %d fader changes/s, vMix on loopback\n", tablets,
              seconds, presses);
  std::printf("%-34s %10s %10s %9s %9s %10s %10s %7s\n", "round", "reads/s", "polls/s", "poll p50",
              "poll p99", "press p50", "press p99", "errors");
  for (const bool mixed : {false, true}) {
    const auto r = run(base, tablets, std::chrono::seconds(seconds), presses, mixed);
    std::printf("%-34s %10.1f %10.1f %7.2fms %7.2fms %8.2fms %8.2fms %7d\n",
                mixed ? "half mixer (all), half tally" : "all on the mixer view (all)",
                r.reads_per_second, r.polls_per_second, r.poll_p50_ms, r.poll_p99_ms,
                r.press_p50_ms, r.press_p99_ms, r.press_errors);
  }
  return 0;
}
