/*
 * Connects the web controller to the rest of the application and runs it as a service. The
 * constructor bundles settings access, event emission, console and log output, the listen address
 * and the mixer calls into callbacks, and the controller works through these. Autostart consults
 * the stored enabled flag before starting the controller; stopping shuts it down.
 */
#include "app/remote_services.h"

#include <cstdlib>
#include <string_view>

#include "app/diagnostics.h"

namespace cuvelo::app {

// The first match wins: a non-empty CUVELO_WEBCTRL_LISTEN, then loopback when CUVELO_E2E is
// exactly "1", then all IPv4 interfaces. An empty override counts as unset, and CUVELO_E2E=true
// still listens on all interfaces.
std::string webControllerListenAddress() {
  if (const char* address = std::getenv("CUVELO_WEBCTRL_LISTEN"); address && *address) {
    return address;
  }
  const char* e2e = std::getenv("CUVELO_E2E");
  if (e2e != nullptr && std::string_view(e2e) == "1") return "127.0.0.1";
  return "0.0.0.0";
}

namespace {

// The callbacks hold references, so every argument must outlive the controller that receives the
// result. Settings are read again on each load_settings call, whereas the listen address is fixed
// here.
remote::WebControllerDeps controllerDeps(ConfigStore& config, Logging& logging,
                                         bridge::EventBus& events,
                                         const platform::NetworkInterfaces& interfaces,
                                         std::ostream& out, remote::Mixer& mixer) {
  remote::WebControllerDeps deps;
  deps.load_settings = [&config]() -> Result<remote::WebCtrlSettings> {
    auto loaded = config.load();
    if (!loaded) return std::unexpected(loaded.error());
    return remote::WebCtrlSettings{loaded->web_controller_port, loaded->web_controller_pin,
                                   loaded->web_controller_enabled};
  };
  // Only a change is saved; an unreadable file stays as it is.
  deps.remember_enabled = [&config](bool running) {
    (void)config.update([running](Config& c) {
      if (c.web_controller_enabled == running) return false;
      c.web_controller_enabled = running;
      return true;
    });
  };
  deps.emit = [&events](const std::string& name, const nlohmann::json& value) {
    events.emit(name, value);
  };
  deps.interfaces = &interfaces;
  deps.say = [&out](const std::string& line) { printLine(out, line); };
  deps.log = [&logging](const std::string& category, const std::string& message) {
    logging.log(category, message);
  };
  deps.listen_address = webControllerListenAddress();
  deps.mixer.get = [&mixer](bool all) { return mixer.get(all); };
  deps.mixer.set = [&mixer](const std::string& body) { return mixer.set(body); };
  deps.mixer.fn = [&mixer](const std::string& body) { return mixer.fn(body); };
  return deps;
}

}  // namespace

WebControllerService::WebControllerService(ConfigStore& config, Logging& logging,
                                           bridge::EventBus& events,
                                           const platform::NetworkInterfaces& interfaces,
                                           std::ostream& out, remote::Mixer& mixer)
    : config_(config),
      out_(out),
      controller_(controllerDeps(config, logging, events, interfaces, out, mixer)) {}

void WebControllerService::stop() {
  controller_.shutdown();
}

void WebControllerService::autostart() {
  auto loaded = config_.load();
  // Unreadable settings count as disabled here, without a message.
  if (!loaded || !loaded->web_controller_enabled) return;
  // A failed start is only printed; the caller gets no error.
  if (auto started = controller_.start(); started.error) {
    printLine(out_, "WebController: Autostart fehlgeschlagen: " + started.error->message());
  }
}

}  // namespace cuvelo::app
