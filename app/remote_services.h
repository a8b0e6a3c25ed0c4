#pragma once

// The web controller as App builds it: its settings read from config.yaml at every start, the
// running state remembered there, its events on the bridge's bus.

#include <ostream>
#include <string>

#include "app/config.h"
#include "app/logging.h"
#include "app/service.h"
#include "bridge/event_bus.h"
#include "platform/network_interfaces.h"
#include "remote/mixer.h"
#include "remote/webcontroller.h"

namespace cuvelo::app {

// Where the web controller listens: every interface (0.0.0.0), for the tablets on the network.
// Test runs keep it on loopback: CUVELO_E2E=1 means 127.0.0.1, and CUVELO_WEBCTRL_LISTEN names
// an address outright.
std::string webControllerListenAddress();

class WebControllerService final : public Service {
 public:
  // `mixer` answers the mixer routes; it is the application's one mixer, shared with
  // MixerMeters, so every poller reads through one cache.
  WebControllerService(ConfigStore& config, Logging& logging, bridge::EventBus& events,
                       const platform::NetworkInterfaces& interfaces, std::ostream& out,
                       remote::Mixer& mixer);
  void stop() override;

  // At start-up: starts the server when the saved settings say it ran last time.
  void autostart();

  remote::WebController& controller() { return controller_; }

 private:
  ConfigStore& config_;
  std::ostream& out_;
  remote::WebController controller_;
};

}  // namespace cuvelo::app
