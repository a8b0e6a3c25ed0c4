// What compressing per request costs the browser host's largest answers on loopback, in one run:
// the host with httplib's per-request compression (as it was) and with answers as written (the
// page's files compressed at build time), each asked with Chromium's Accept-Encoding:
//   - the page script, first load (a new connection each time);
//   - the LoadPlanFromPath reply of a 2,000-cue plan (5 commands per cue);
//   - a vMix state document of about 145 KB through the /vmix/ pass-through, from vmix-sim.
// A time runs from sending the request to the last byte of the answer as it crossed the wire
// (the browser's decoding is not in it).
//   build/bench/wire_bench [--samples N]

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench/large_plan.h"
#include "hosts/assets.h"
#include "hosts/browser/browser_host.h"
#include "plan/plan_yaml.h"
#include "platform/linux/folders_linux.h"
#include "tools/vmix-sim/simulator.h"

namespace {

using namespace cuvelo;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kChromium = "gzip, deflate, br";
constexpr size_t kDocumentBytes = 145 * 1024;

struct Sample {
  double ms = 0;
  size_t wire_bytes = 0;
  std::string encoding;
};

struct Figures {
  Sample script;
  Sample load;
  Sample document;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median of `samples` runs of `ask` (each answering the raw response).
template <class Ask>
Sample measure(int samples, Ask ask) {
  std::vector<double> times;
  Sample out;
  for (int i = 0; i < samples; ++i) {
    const auto start = Clock::now();
    httplib::Result res = ask();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!res || res->status != 200) {
      std::cerr << "wire_bench: a request failed\n";
      std::exit(1);
    }
    out.wire_bytes = res->body.size();
    out.encoding = res->get_header_value("Content-Encoding");
  }
  out.ms = median(times);
  return out;
}

// A scenario of GT inputs whose state document has about `bytes`.
std::string scenario(int inputs) {
  json s = {{"inputs", json::array()}};
  for (int i = 1; i <= inputs; ++i) {
    s["inputs"].push_back({{"type", "GT"},
                           {"title", "Lower Third " + std::to_string(i) + ".gtzip"},
                           {"text",
                            {{"Name.Text", "Guest number " + std::to_string(i)},
                             {"Role.Text", "Correspondent, Studio " + std::to_string(i % 7)}}}});
  }
  return s.dump();
}

std::string documentOf(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_decompress(false);
  auto res = c.Get("/api");
  return res ? res->body : std::string();
}

Figures run(net::ReplyCompression compression, const std::string& plan_path, int sim_port,
            int samples) {
  bridge::Bridge bridge;
  platform::LinuxFolders folders;
  hosts::BrowserHost host(bridge, {}, hosts::uiAssets(), compression);
  std::ostringstream quiet;
  app::App app({bridge, folders, host, host, quiet});
  if (!host.bind(0)) {
    std::cerr << "wire_bench: cannot listen\n";
    std::exit(1);
  }
  const std::string target = "127.0.0.1:" + std::to_string(sim_port);
  host.setPassThroughTargets({target});
  std::thread server([&host] { host.run(); });
  app.onStartup();

  const std::string auth = "Bearer " + host.token();
  const httplib::Headers headers = {{"Accept-Encoding", kChromium}, {"Authorization", auth}};
  const auto client = [&] {
    httplib::Client c("127.0.0.1", host.port());
    c.set_decompress(false);
    c.set_read_timeout(std::chrono::seconds(60));
    return c;
  };
  // The page's script: the largest .js the page carries.
  std::string script;
  size_t largest = 0;
  for (const auto& f : hosts::uiAssets().files()) {
    if (f.path.ends_with(".js") && f.data.size() > largest) {
      largest = f.data.size();
      script = std::string(f.path);
    }
  }

  Figures out;
  out.script = measure(samples, [&] { return client().Get(script, headers); });
  auto kept = client();
  const std::string call = json{{"name", "LoadPlanFromPath"}, {"args", {plan_path}}}.dump();
  out.load = measure(samples,
                     [&] { return kept.Post("/bridge/call", headers, call, "application/json"); });
  out.document =
      measure(samples * 4, [&] { return kept.Get("/vmix/" + target + "/api", headers); });

  host.stop();
  server.join();
  app.onShutdown();
  bridge.stop();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = 3;
  if (argc == 3 && std::string(argv[1]) == "--samples") samples = std::max(1, std::atoi(argv[2]));

  // Settings, logs and the plan in a home of their own.
  char root_template[] = "/tmp/cuvelo-wire-bench-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(root_template);
  for (const auto& [key, sub] : {std::pair{"HOME", "home"},
                                 {"XDG_RUNTIME_DIR", "runtime"},
                                 {"XDG_CONFIG_HOME", "config"},
                                 {"XDG_DATA_HOME", "data"},
                                 {"XDG_CACHE_HOME", "cache"}}) {
    std::filesystem::create_directories(root / sub);
    ::setenv(key, (root / sub).c_str(), 1);
  }
  const std::string plan_path = (root / "home" / "Large show.cuvelo").string();
  std::ofstream(plan_path, std::ios::binary) << plan::writePlanYaml(bench::largePlan(2000));

  // A state document of about 145 KB: its size per input measured first.
  auto sim = vmixsim::Simulator::start({.scenario = scenario(100)});
  if (!sim) {
    std::cerr << "wire_bench: vmix-sim: " << sim.error() << "\n";
    return 1;
  }
  const size_t per_hundred = documentOf((*sim)->httpPort()).size();
  (*sim)->stop();
  sim = vmixsim::Simulator::start({.scenario = scenario(static_cast<int>(
                                       kDocumentBytes * 100 / std::max<size_t>(per_hundred, 1)))});
  if (!sim) {
    std::cerr << "wire_bench: vmix-sim: " << sim.error() << "\n";
    return 1;
  }
  const int sim_port = (*sim)->httpPort();

  const Figures before = run(net::ReplyCompression::PerRequest, plan_path, sim_port, samples);
  const Figures after = run(net::ReplyCompression::Off, plan_path, sim_port, samples);
  (*sim)->stop();
  std::filesystem::remove_all(root);

  std::printf("Accept-Encoding: %s; median of %d (%d for the document)\n", kChromium, samples,
              samples * 4);
  std::printf("%-34s %22s %22s %8s\n", "", "per request (before)", "as written (after)", "ratio");
  const auto row = [](const char* what, const Sample& b, const Sample& a) {
    const auto cell = [](const Sample& s) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f ms %s %zu B", s.ms,
                    s.encoding.empty() ? "plain" : s.encoding.c_str(), s.wire_bytes);
      return std::string(text);
    };
    std::printf("%-34s %22s %22s %7.1fx\n", what, cell(b).c_str(), cell(a).c_str(),
                a.ms > 0 ? b.ms / a.ms : 0.0);
  };
  row("page script, first load", before.script, after.script);
  row("LoadPlanFromPath, 2,000 cues", before.load, after.load);
  row("vMix state document (pass-through)", before.document, after.document);
  return 0;
}
