#pragma once

// A long-lived part of the backend (a feed, a monitor, a server). App builds every one in
// start-up order, owns it, and stops them in reverse order at shutdown.

namespace cuvelo::app {

class Service {
 public:
  virtual ~Service() = default;
  // Ends every background task; called at shutdown before the logs close, and again when the
  // application object goes (so it must be idempotent).
  virtual void stop() = 0;
};

}  // namespace cuvelo::app
