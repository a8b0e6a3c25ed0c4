#pragma once

// The thumbnail operations, registered with the bridge: the embedded server's state, the
// fetches for the UI, and the plan-wide refresh.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "platform/error.h"
#include "platform/network_interfaces.h"
#include "thumbs/retrieval.h"
#include "thumbs/thumb_server.h"

namespace cuvelo::thumbs {

// The settings of the embedded server's start rule.
struct EmbeddedSettings {
  bool main_enabled = false;
  bool main_mock = false;  // the main instance is served from a file
  std::string main_ip;
  int main_port = 0;   // 0 means 8088
  int proxy_port = 0;  // 0 means 8098
};

// Where and how the embedded server should run, or nothing when it should not: the main vMix is
// on, live, and on this machine.
std::optional<ThumbServerOptions> embeddedServerOptions(
    const EmbeddedSettings& settings, const platform::NetworkInterfaces& interfaces,
    const std::filesystem::path& folder);

// Starts or stops `server` as the settings say (a running server is not restarted for changed
// settings: the next start after a stop takes them).
void followEmbeddedSettings(ThumbServer& server, const EmbeddedSettings& settings,
                            const platform::NetworkInterfaces& interfaces,
                            const std::filesystem::path& folder);

// This machine's IPv4 address on the local network: the first interface that is up and not
// loopback; "localhost" without one.
std::string localIPv4(const platform::NetworkInterfaces& interfaces);

// The plan as the backend holds it, for the refresh to merge its pictures into.
struct PlanAccess {
  // The backend's copy of the open plan in its JSON form, if it holds one.
  std::function<std::optional<nlohmann::json>()> current;
  // The plan as its records read it (unknown keys dropped), or the decoder's error.
  std::function<Result<nlohmann::json>(const nlohmann::json&)> normalize;
};

struct OperationDeps {
  bridge::Bridge& bridge;
  const Retrieval& retrieval;
  ThumbServer& server;
  const platform::NetworkInterfaces& interfaces;
  PlanAccess plan;
  std::chrono::milliseconds refresh_pause = kPlanRefreshPause;
};

void registerOperations(const OperationDeps& deps);

}  // namespace cuvelo::thumbs
