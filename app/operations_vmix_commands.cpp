// Operations that send plain HTTP requests of cues and LEDViz commands (vMix functions are sent
// by vmix/operations.cpp's). Each call reads the configuration afresh, sends one request without
// retry and leaves its trace in the session log and the in-memory command log. Nothing here
// holds a lock: calls from the UI, the MIDI worker, the web controller and PTZ run side by side.

#include <map>
#include <memory>
#include <string>

#include "app/operations.h"
#include "net/http_client.h"
#include "plan/plan_json.h"
#include "vmix/command_client.h"
#include "vmix/http_request.h"
#include "vmix/letviz.h"
#include "vmix/vmix_address.h"

namespace cuvelo::app {
namespace {

using vmix::CommandParams;

// Plain HTTP requests of cues and LEDViz commands; vMix functions go through VmixLink.
class WebOperations {
 public:
  WebOperations(ConfigStore& config, Logging& logging) : config_(config), logging_(logging) {}

  Result<int> sendHttpRequest(const std::string& method, const std::string& url,
                              const std::string& body, const std::string& content_type) {
    auto request = vmix::genericRequest(method, url, body, content_type);
    if (!request) return std::unexpected(request.error());
    const std::string what = request->method + " " + request->url;
    trace("HTTP_REQUEST", what);

    auto response = net::httpRequest(*request);
    if (!response) {
      trace("HTTP_ERROR", what + " \u2192 " + response.error().message());
      return std::unexpected(response.error());
    }
    const long status = response->status;
    trace("HTTP_RESPONSE", what + " \u2192 " + std::to_string(status));
    if (auto error = vmix::statusError(status)) return fail(*error);
    return static_cast<int>(status);
  }

  Result<bool> testLetVizConnection() {
    auto config = config_.load();
    if (!config) return std::unexpected(config.error());
    if (!config->letviz.enabled) return fail("LetViz disabled");

    auto response = net::httpGet(vmix::letVizStatusUrl(config->letviz.ip, config->letviz.port),
                                 vmix::kLetVizStatusTimeout);
    if (!response) {
      logging_.addCommandEntry("letviz", "TEST_CONNECTION", "", false, response.error().message());
      return std::unexpected(response.error());
    }
    const bool connected = response->status == 200;
    logging_.addCommandEntry("letviz", "TEST_CONNECTION", "", connected,
                             "Status: " + std::to_string(response->status));
    return connected;
  }

  Result<> sendLetVizCommand(const std::string& path, const CommandParams& params) {
    trace("LEDVIZ_TRY", "Command: " + path);
    auto config = config_.load();
    if (!config) return std::unexpected(config.error());
    if (!config->letviz.enabled) return fail("LetViz disabled");

    auto url = vmix::letVizCommandUrl(config->letviz.ip, config->letviz.port, path, params);
    if (!url) {
      // Nothing was sent; the record still shows the command that did not happen.
      logging_.logCommand("LETVIZ", path, params, false, url.error().message());
      return std::unexpected(url.error());
    }
    auto response = net::httpGet(*url, vmix::kLetVizCommandTimeout);
    if (!response) {
      logging_.logCommand("LETVIZ", path, params, false,
                          "Network error: " + response.error().message());
      return std::unexpected(response.error());
    }
    const std::string status = std::to_string(response->status);
    if (response->status != 200) {
      logging_.logCommand("LETVIZ", path, params, false, "HTTP " + status + ": " + response->body);
      return fail("LetViz command failed with status " + status);
    }
    logging_.logCommand("LETVIZ", path, params, true, "HTTP " + status);
    return {};
  }

 private:
  // Session log lines of these operations are left out, without a warning, while the session
  // log is closed; the call itself goes on.
  void trace(const std::string& category, const std::string& message) {
    if (logging_.sessionOpen()) logging_.log(category, message);
  }

  ConfigStore& config_;
  Logging& logging_;
};

}  // namespace

void registerVmixCommandOperations(OperationContext& context) {
  auto ops = std::make_shared<WebOperations>(context.config, context.logging);
  bridge::Bridge& b = context.bridge;

  // ExecuteCue(cue) -> nothing. Cues are run by the UI; this accepts any cue and does nothing.
  b.addWaiting("ExecuteCue", [](const plan::CueItem&) {});

  // SendHTTPRequest(method, url, body, contentType) -> status. The method is trimmed and upper
  // case ("GET" when empty); a URL without "http://" or "https://" gets "http://" in front; a
  // body goes only with POST, PUT and PATCH (Content-Type: contentType, else
  // "application/json"); 10 s for the whole exchange. Errors: "HTTPRequest without URL",
  // "invalid method %q", "invalid URL %q: …" (nothing sent or logged), the transport's message,
  // and for a status of 400 or above "HTTP <status>: <reason phrase>".
  b.addWaiting("SendHTTPRequest", [ops](const std::string& method, const std::string& url,
                                        const std::string& body, const std::string& content_type) {
    return ops->sendHttpRequest(method, url, body, content_type);
  });

  // GetLetVizCommands() -> [{category, commands: [{name, command, description, params}]}]: the
  // fixed catalogue of LEDViz commands. Cannot fail.
  b.add("GetLetVizCommands", [] { return vmix::letVizCatalogue(); });

  // TestLetVizConnection() -> connected. GET http://<letviz ip>:<port>/status within 2 s; true
  // for status 200, false for any other status. Errors: the configuration's load error,
  // "LetViz disabled", the transport's message. Adds a command-log entry ("letviz",
  // "TEST_CONNECTION") unless disabled or unreadable settings stopped it.
  b.addWaiting("TestLetVizConnection", [ops] { return ops->testLetVizConnection(); });

  // SendLetVizCommand(path, params) -> nothing. GET http://<letviz ip>:<port><path>, then
  // "?key=value&…" (verbatim) when there are params, within 5 s. Errors: the configuration's
  // load error, "LetViz disabled", "invalid URL %q: …", the transport's message,
  // "LetViz command failed with status <status>".
  b.addWaiting("SendLetVizCommand", [ops](const std::string& path, const CommandParams& params) {
    return ops->sendLetVizCommand(path, params);
  });
}

}  // namespace cuvelo::app
