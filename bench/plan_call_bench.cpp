// An edit of a large plan from a plain client, as the page makes it: AddCue and UpdateCue with
// the whole plan (500 / 2,000 / 10,000 cues of five commands) through the browser host on
// loopback, and beside it
//   - the same request on the tree path through the same host (the request starts with a UTF-8
//     byte order mark, which nlohmann's parser skips and the text path leaves to it: the way
//     every call went before the text path),
//   - the same call made in-process on text and on the tree (no HTTP),
//   - a plain loopback round trip of a request and a reply of the same sizes (the floor).
// Read the figures per cue and as ratios within one run.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "bench/large_plan.h"
#include "hosts/browser/browser_host.h"
#include "plan/plan_json.h"
#include "tests/support/fakes.h"

namespace {

using cuvelo::bridge::json;
using namespace std::chrono_literals;

constexpr const char* kToken = "bench-token";

// The application as the hosts build it, in a temporary home, behind a browser host on a free
// loopback port.
struct Backend {
  cuvelo::testing::TempDir dir;
  cuvelo::testing::TempFolders folders{dir.path()};
  cuvelo::testing::ScriptedDialogs dialogs;
  cuvelo::testing::RecordingShell shell;
  std::ostringstream out;
  cuvelo::testing::FakeClock clock;
  cuvelo::bridge::Bridge bridge{4, 64};
  cuvelo::app::App app{{bridge, folders, dialogs, shell, out, clock}};
  cuvelo::hosts::BrowserHost host{bridge, kToken};
  std::thread thread;

  Backend() {
    if (!host.bind(0)) std::abort();
    thread = std::thread([this] { host.run(); });
  }
  ~Backend() {
    host.stop();
    thread.join();
    app.onShutdown();
    bridge.stop();
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", host.port());
    c.set_read_timeout(60s);
    c.set_bearer_token_auth(kToken);
    // No Accept-Encoding: compressing replies on loopback is measured apart (the HTTP server's
    // own benchmarks); this one measures the calls.
    c.set_decompress(false);
    return c;
  }
};

Backend& backend() {
  static auto* b = new Backend();  // lives until the process ends: benchmarks share it
  return *b;
}

struct Request {
  std::string name;
  std::string args;
  std::string body;
};

// The page's request for `operation` on a plan of `cues` cues.
const Request& request(const std::string& operation, int cues) {
  static std::map<std::pair<std::string, int>, Request> made;
  auto& r = made[{operation, cues}];
  if (!r.body.empty()) return r;
  const auto plan = cuvelo::bench::largePlan(cues);
  cuvelo::plan::CueItem cue = plan.cues[cues / 2];
  cue.live_grafik = "Edited";
  json args = json::array({cuvelo::plan::encodeJson(plan)});
  if (operation == "UpdateCue") args.push_back(cue.id);
  args.push_back(cuvelo::plan::encodeJson(cue));
  r.name = operation;
  r.args = args.dump();
  r.body = json{{"name", operation}, {"args", args}}.dump();
  return r;
}

void perCue(benchmark::State& state, int cues, std::size_t reply_bytes) {
  state.counters["cues"] = cues;
  state.counters["reply_MB"] = static_cast<double>(reply_bytes) / 1e6;
  // The inverse of a rate of cues per second is seconds per cue; counted in millions, µs.
  state.counters["us_per_cue"] = benchmark::Counter(
      static_cast<double>(cues) / 1e6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void hostCall(benchmark::State& state, const std::string& operation, bool tree) {
  const int cues = static_cast<int>(state.range(0));
  const Request& r = request(operation, cues);
  const std::string body = tree ? "\xEF\xBB\xBF" + r.body : r.body;
  auto c = backend().client();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto res = c.Post("/bridge/call", body, "application/json");
    if (!res || res->status != 200 || !res->body.starts_with(R"({"ok":true)")) {
      state.SkipWithError("call failed");
      return;
    }
    bytes = res->body.size();
  }
  perCue(state, cues, bytes);
}

void BM_AddCue_Host(benchmark::State& state) {
  hostCall(state, "AddCue", false);
}
void BM_AddCue_HostTree(benchmark::State& state) {
  hostCall(state, "AddCue", true);
}
void BM_UpdateCue_Host(benchmark::State& state) {
  hostCall(state, "UpdateCue", false);
}
void BM_UpdateCue_HostTree(benchmark::State& state) {
  hostCall(state, "UpdateCue", true);
}

void inProcessText(benchmark::State& state, cuvelo::codec::text::Ascii ascii) {
  const int cues = static_cast<int>(state.range(0));
  const Request& r = request("AddCue", cues);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string reply = backend().bridge.callNowText(r.name, r.args, ascii);
    bytes = reply.size();
  }
  perCue(state, cues, bytes);
}

void BM_AddCue_InProcessText(benchmark::State& state) {
  inProcessText(state, cuvelo::codec::text::Ascii::kKeepUtf8);
}
// The desktop window's share: its script gets the reply escaped to ASCII (no HTTP there; the
// message and the script text travel through WebKit).
void BM_AddCue_InProcessTextForWindow(benchmark::State& state) {
  inProcessText(state, cuvelo::codec::text::Ascii::kEscape);
}

// The host's former way in one thread: parse the body, call on the tree, dump the reply.
void BM_AddCue_InProcessTree(benchmark::State& state) {
  const int cues = static_cast<int>(state.range(0));
  const Request& r = request("AddCue", cues);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const json body = json::parse(r.body);
    const std::string reply =
        backend()
            .bridge.callNow(body["name"].get<std::string>(), body.value("args", json()))
            .toJson()
            .dump(-1, ' ', false, json::error_handler_t::replace);
    bytes = reply.size();
  }
  perCue(state, cues, bytes);
}

// The floor: the same bytes each way through an HTTP server on loopback that does nothing.
void BM_LoopbackRoundTrip(benchmark::State& state) {
  const int cues = static_cast<int>(state.range(0));
  const Request& r = request("AddCue", cues);
  static std::map<int, std::unique_ptr<httplib::Server>> servers;
  static std::map<int, int> ports;
  if (!servers.contains(cues)) {
    auto server = std::make_unique<httplib::Server>();
    const std::string reply = R"({"ok":true,"result":)" + json::parse(r.args)[0].dump() + "}";
    server->Post("/echo", [reply](const httplib::Request&, httplib::Response& res) {
      res.set_content(reply, "application/json");
    });
    ports[cues] = server->bind_to_any_port("127.0.0.1");
    std::thread([s = server.get()] { s->listen_after_bind(); }).detach();
    servers[cues] = std::move(server);
    while (!servers[cues]->is_running()) std::this_thread::sleep_for(1ms);
  }
  httplib::Client c("127.0.0.1", ports[cues]);
  c.set_read_timeout(60s);
  c.set_decompress(false);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto res = c.Post("/echo", r.body, "application/json");
    if (!res) {
      state.SkipWithError("no answer");
      return;
    }
    bytes = res->body.size();
  }
  perCue(state, cues, bytes);
}

#define CUES(b) \
  BENCHMARK(b)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()
CUES(BM_LoopbackRoundTrip);
CUES(BM_AddCue_InProcessText);
CUES(BM_AddCue_InProcessTextForWindow);
CUES(BM_AddCue_InProcessTree);
CUES(BM_AddCue_Host);
CUES(BM_AddCue_HostTree);
CUES(BM_UpdateCue_Host);
CUES(BM_UpdateCue_HostTree);
#undef CUES

}  // namespace

BENCHMARK_MAIN();
