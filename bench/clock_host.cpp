// The clock benchmark's host (bench/page/background_clock.bench.ts): the product's window or its
// browser host, serving the clock probe page instead of the UI. The benchmark builds the page
// with Vite into build/bench/clock-probe and then this program, which carries it; until then
// it carries a placeholder.
//   clock_host --window   the desktop window; prints "probe <json>" for every sample the page
//                         sends (CUVELO_WEBKIT_TIMER_THROTTLING=1 keeps WebKit's throttling)
//   clock_host --serve    the browser host on 127.0.0.1; prints the address with its token

#include <signal.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>
#include <thread>

#include "bridge/bridge.h"
#include "hosts/browser/browser_host.h"
#include "hosts/desktop/desktop_host.h"
#include "net/assets.h"

namespace cuvelo::bench {
const net::AssetTable& clockProbeAssets();
}  // namespace cuvelo::bench

namespace {

using namespace cuvelo;

int window(bridge::Bridge& bridge) {
  if (!hosts::DesktopHost::displayAvailable()) {
    std::cerr << "clock_host: no display for the window" << std::endl;
    return 1;
  }
  std::cout << "WebKitGTK " << webkit_get_major_version() << "." << webkit_get_minor_version()
            << "." << webkit_get_micro_version() << std::endl;
  bridge.events().on("clock-probe", [](const bridge::EventBus::Value& sample) {
    if (sample) std::cout << "probe " << sample->dump() << std::endl;
  });
  hosts::DesktopHost host(bridge, bench::clockProbeAssets());
  return host.run({});
}

int serve(bridge::Bridge& bridge) {
  // SIGINT and SIGTERM are taken by this thread alone: blocked here before any other thread
  // starts (threads inherit the mask), then waited for.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  hosts::BrowserHost host(bridge, {}, bench::clockProbeAssets());
  if (auto bound = host.bind(0); !bound) {
    std::cerr << "clock_host: " << bound.error().message() << std::endl;
    return 1;
  }
  std::cout << "clock probe at " << host.url() << std::endl;
  std::thread server([&host] { host.run(); });
  int signal = 0;
  sigwait(&stop_signals, &signal);
  host.stop();
  server.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "--window" && mode != "--serve") {
    std::cerr << "usage: clock_host --window | --serve" << std::endl;
    return 2;
  }
  bridge::Bridge bridge;
  const int code = mode == "--window" ? window(bridge) : serve(bridge);
  bridge.stop();
  return code;
}
