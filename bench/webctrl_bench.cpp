// The web controller under a room full of tablets, on loopback: 100 tablets (each its own
// kept-alive connection with the access cookie) poll /api/version every 2 s and /api/mixer?all=1
// every 200 ms, while one more presses a button 10 times a second. Prints p50/p99 of a press
// from its request to the "webctrl-fire" event and to its reply, of the polls, and the CPU time
// the process took per second of the run. The mixer route answers a stored snapshot of the size
// the real one has, so the figures are the server's own share: the mixer's vMix reads and the
// road from the event through the UI to vMix are not in them.
//
//   build/bench/webctrl_bench [--tablets 100] [--seconds 10]

#include <sys/resource.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote/webcontroller.h"
#include "tests/support/ports.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using cuvelo::testing::freeLoopbackPort;

struct Samples {
  std::mutex mutex;
  std::vector<double> ms;
  int failures = 0;
  void add(Clock::duration d) {
    std::lock_guard lock(mutex);
    ms.push_back(std::chrono::duration<double, std::milli>(d).count());
  }
  void fail() {
    std::lock_guard lock(mutex);
    ++failures;
  }
  void print(const char* name) {
    std::lock_guard lock(mutex);
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
      return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    };
    std::printf("%-28s n=%6zu  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  failed %d\n", name,
                ms.size(), at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back(), failures);
  }
};

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  int tablets = 100;
  int seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tablets") == 0) tablets = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
  }
  const int port = freeLoopbackPort();

  // A snapshot of 40 inputs and 7 buses, about the size vMix's state gives.
  std::string snapshot = R"({"ok":true,"program":1,"preview":2,"sources":[)";
  for (int i = 1; i <= 40; ++i) {
    if (i > 1) snapshot += ',';
    snapshot += R"({"number":)" + std::to_string(i) + R"(,"title":"Camera )" + std::to_string(i) +
                R"(","type":"Capture","key":"0e3a2f1c-1111-4a4a-9b9b-)" +
                std::to_string(100000 + i) + R"("})";
  }
  snapshot += R"(],"sampling":200})";

  std::mutex fire_mutex;
  std::vector<std::pair<std::string, Clock::time_point>> fired;
  cuvelo::remote::WebControllerDeps deps;
  deps.load_settings = [port]() -> cuvelo::Result<cuvelo::remote::WebCtrlSettings> {
    return cuvelo::remote::WebCtrlSettings{port, "1234", true};
  };
  deps.emit = [&](const std::string& name, const nlohmann::json& value) {
    if (name != "webctrl-fire") return;
    std::lock_guard lock(fire_mutex);
    fired.emplace_back(value.value("buttonId", ""), Clock::now());
  };
  deps.listen_address = "127.0.0.1";
  deps.mixer.get = [&snapshot](bool) {
    return cuvelo::remote::MixerReply{200, "application/json", snapshot};
  };
  cuvelo::remote::WebController controller(std::move(deps));
  if (auto started = controller.start(); started.error) {
    std::fprintf(stderr, "start failed: %s\n", started.error->message().c_str());
    return 1;
  }
  std::string surface = R"({"planName":"Bench","pages":[{"id":"cues","buttons":[)";
  for (int i = 1; i <= 200; ++i) {
    if (i > 1) surface += ',';
    surface += R"({"type":"fire","id":"b)" + std::to_string(i) + R"(","label":"Cue"})";
  }
  surface += "]}]}";
  controller.setSurface(surface);

  httplib::Client login("127.0.0.1", port);
  const auto auth = login.Post("/api/auth", R"({"pin":"1234"})", "application/json");
  if (!auth || auth->status != 200) {
    std::fprintf(stderr, "login failed\n");
    return 1;
  }
  const std::string cookie = auth->get_header_value("Set-Cookie").substr(0, 47);
  const httplib::Headers headers{{"Cookie", cookie}};

  Samples version_polls;
  Samples mixer_polls;
  Samples press_event;
  Samples press_reply;
  std::atomic<bool> stop = false;
  const auto end = Clock::now() + std::chrono::seconds(seconds);

  std::vector<std::thread> threads;
  for (int t = 0; t < tablets; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      // As a browser sends a request: head and body without waiting for an acknowledgement.
      c.set_tcp_nodelay(true);
      // Tablets do not poll in step.
      auto next_mixer = Clock::now() + std::chrono::milliseconds(t * 200 / tablets);
      auto next_version = Clock::now() + std::chrono::milliseconds(t * 2000 / tablets);
      while (!stop) {
        const auto wake = std::min(next_mixer, next_version);
        std::this_thread::sleep_until(wake);
        if (Clock::now() >= end) break;
        const bool mixer = next_mixer <= next_version;
        const auto begin = Clock::now();
        const auto r = mixer ? c.Get("/api/mixer?all=1", headers) : c.Get("/api/version", headers);
        Samples& samples = mixer ? mixer_polls : version_polls;
        if (r && r->status == 200) {
          samples.add(Clock::now() - begin);
        } else {
          samples.fail();
        }
        (mixer ? next_mixer : next_version) += mixer ? 200ms : 2000ms;
      }
    });
  }
  const double cpu_before = cpuSeconds();
  const auto run_start = Clock::now();
  std::thread presser([&] {
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    // As a browser sends a request: head and body without waiting for an acknowledgement.
    c.set_tcp_nodelay(true);
    auto next = Clock::now();
    for (int n = 1; Clock::now() < end; ++n) {
      std::this_thread::sleep_until(next);
      next += 100ms;
      const std::string id = "b" + std::to_string(1 + n % 200);
      const auto begin = Clock::now();
      const auto r =
          c.Post("/api/fire", headers, R"({"buttonId":")" + id + R"("})", "application/json");
      const auto replied = Clock::now();
      if (!r || r->status != 200) {
        press_reply.fail();
        continue;
      }
      press_reply.add(replied - begin);
      std::lock_guard lock(fire_mutex);
      const auto it =
          std::find_if(fired.rbegin(), fired.rend(), [&](const auto& f) { return f.first == id; });
      if (it != fired.rend()) press_event.add(it->second - begin);
    }
  });
  presser.join();
  stop = true;
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - run_start).count();
  const double cpu = cpuSeconds() - cpu_before;
  controller.shutdown();

  std::printf("%d tablets, %d s, loopback\n", tablets, seconds);
  press_event.print("press -> webctrl-fire");
  press_reply.print("press -> reply");
  mixer_polls.print("GET /api/mixer?all=1");
  version_polls.print("GET /api/version");
  std::printf("CPU of the process (server and clients): %.1f %% of one core\n", 100.0 * cpu / wall);
  return 0;
}
