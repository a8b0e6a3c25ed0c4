// Process entry: the start lines, the plan-file scan, the single instance, then one of the two
// hosts around the same application object.
//   cuvelo [plan.cuvelo]                      the desktop window
//   cuvelo --serve [--port N] [plan.cuvelo]   the page for a browser on 127.0.0.1

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "hosts/browser/browser_host.h"
#include "hosts/desktop/desktop_host.h"
#include "platform/heap.h"
#include "platform/linux/folders_linux.h"
#include "platform/single_instance.h"

namespace {

using namespace cuvelo;

struct Options {
  bool serve = false;
  int port = 0;
};

Result<Options> parseOptions(const std::vector<std::string>& argv) {
  Options o;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "--serve") {
      o.serve = true;
    } else if (argv[i] == "--port") {
      if (i + 1 >= argv.size()) return fail("--port needs a number");
      char* end = nullptr;
      const long port = std::strtol(argv[i + 1].c_str(), &end, 10);
      if (end == argv[i + 1].c_str() || *end != '\0' || port < 0 || port > 65535) {
        return fail("--port needs a number from 0 to 65535, not " + argv[i + 1]);
      }
      o.port = static_cast<int>(port);
      ++i;
    }
  }
  return o;
}

std::string workingDirectory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

void registerTestOperations(bridge::Bridge& bridge) {
  // For the end-to-end tests only: lets a test make the backend emit an event to the page.
  bridge.add("EmitTestEvent", [&bridge](const std::string& name, const bridge::json& value) {
    bridge.events().emit(name, value);
  });
}

// SIGINT/SIGTERM reach the browser host through a pipe: a library may have started threads of
// its own before main(), so the signal can land on any thread, and only write() is safe there.
int g_signal_pipe[2] = {-1, -1};

void onStopSignal(int) {
  const char byte = 's';
  [[maybe_unused]] auto n = ::write(g_signal_pipe[1], &byte, 1);
}

int serve(app::App& app, bridge::Bridge& bridge, hosts::BrowserHost& host, int port) {
  if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0) {
    std::cerr << "Error: cannot create the signal pipe" << std::endl;
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  auto bound = host.bind(port);
  if (!bound) {
    std::cerr << "Error: " << bound.error().message() << std::endl;
    return 1;
  }
  host.setQuitHandler([&app] { return !app.onBeforeClose(); });
  host.setPassThroughTargets(hosts::vmixTargets(app.config().loadSafe()));
  app.config().addAfterSave([&host](const app::Config& config) {
    host.setPassThroughTargets(hosts::vmixTargets(config));
  });
  if (const char* e2e = std::getenv("CUVELO_E2E"); e2e != nullptr && std::string(e2e) == "1") {
    registerTestOperations(bridge);
  }

  std::thread waiter([&host] {
    char byte = 0;
    while (::read(g_signal_pipe[0], &byte, 1) == 1 && byte == 's') host.stop();
  });

  app.onStartup();
  app.onDomReady();
  std::cout << "Cuvelo is serving its page at " << host.url() << std::endl;
  host.run();
  app.onShutdown();

  const char quit = 'q';
  [[maybe_unused]] auto n = ::write(g_signal_pipe[1], &quit, 1);
  waiter.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  app::printStartLines(args, std::cout);
  std::cout << platform::heapSettings() << std::endl;
  auto options = parseOptions(args);
  if (!options) {
    std::cerr << "Error: " << options.error().message() << std::endl;
    return 2;
  }
  const auto startup_file = app::findStartupFile(args, std::cout, [](const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
  });

  // Hand a second start over before anything else: it needs neither a display nor a port.
  std::atomic<app::App*> running_app{nullptr};
  std::vector<std::string> rest(args.begin() + 1, args.end());
  auto instance = platform::SingleInstance::acquireOrHandOver(
      app::kInstanceId, {rest, workingDirectory()},
      [&running_app](const platform::SecondStart& start) {
        if (app::App* a = running_app.load()) a->onSecondStart(start);
      });
  if (!instance) {
    std::cerr << "Error: " << instance.error().message() << std::endl;
    return 1;
  }
  if (*instance == nullptr) {
    std::cout << "Cuvelo is already running; handed the start over to it." << std::endl;
    return 0;
  }

  if (!options->serve && !hosts::DesktopHost::displayAvailable()) {
    std::cerr << "Error: no display for the window; start with --serve to use a browser\n";
    return 1;
  }

  bridge::Bridge bridge;
  platform::LinuxFolders folders;
  std::unique_ptr<hosts::BrowserHost> browser;
  std::unique_ptr<hosts::DesktopHost> desktop;
  platform::Dialogs* dialogs = nullptr;
  platform::Shell* shell = nullptr;
  if (options->serve) {
    browser = std::make_unique<hosts::BrowserHost>(bridge);
    dialogs = browser.get();
    shell = browser.get();
  } else {
    desktop = std::make_unique<hosts::DesktopHost>(bridge);
    dialogs = desktop.get();
    shell = desktop.get();
  }
  app::App app({bridge, folders, *dialogs, *shell, std::cout});
  if (startup_file) app.setStartupFile(*startup_file);
  running_app = &app;

  int code = 0;
  if (options->serve) {
    code = serve(app, bridge, *browser, options->port);
  } else {
    auto allow = [&desktop](const app::Config& config) {
      std::vector<std::string> cors;
      // WebKit's URL patterns name a host without a port; the pattern covers the host.
      for (const auto& t : hosts::vmixTargets(config)) {
        cors.push_back("http://" + t.substr(0, t.rfind(':')) + "/*");
      }
      desktop->setCorsAllowlist(cors);
    };
    allow(app.config().loadSafe());
    app.config().addAfterSave(allow);
    code = desktop->run({[&app] { app.onStartup(); }, [&app] { app.onDomReady(); },
                         [&app] { return app.onBeforeClose(); }, [&app] { app.onShutdown(); }});
  }
  running_app = nullptr;
  instance->reset();
  bridge.stop();
  return code;
}
