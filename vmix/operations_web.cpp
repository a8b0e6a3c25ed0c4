// Operations that send plain HTTP requests of cues and LEDViz commands (vMix functions are sent
// by operations.cpp's). Each call reads the settings afresh, sends one request without retry and
// leaves its trace in the session log and the in-memory command log. Nothing here holds a lock:
// calls from the UI, the MIDI worker, the web controller and PTZ run side by side.

#include <map>
#include <memory>
#include <string>

#include "net/http_client.h"
#include "vmix/command_client.h"
#include "vmix/http_request.h"
#include "vmix/letviz.h"
#include "vmix/log_sink.h"
#include "vmix/operations.h"
#include "vmix/settings.h"
#include "vmix/vmix_address.h"

namespace cuvelo::vmix {
namespace {

// Plain HTTP requests of cues and LEDViz commands; vMix functions go through the CommandSink.
class WebOperations {
 public:
  WebOperations(SettingsReader& settings, LogSink& logging)
      : settings_(settings), logging_(logging) {}

  Result<int> sendHttpRequest(const std::string& method, const std::string& url,
                              const std::string& body, const std::string& content_type) {
    auto request = genericRequest(method, url, body, content_type);
    if (!request) return std::unexpected(request.error());
    const std::string what = request->method + " " + request->url;
    logging_.trace("HTTP_REQUEST", what);

    auto response = net::httpRequest(*request);
    if (!response) {
      logging_.trace("HTTP_ERROR", what + " \u2192 " + response.error().message());
      return std::unexpected(response.error());
    }
    const long status = response->status;
    logging_.trace("HTTP_RESPONSE", what + " \u2192 " + std::to_string(status));
    if (auto error = statusError(status)) return fail(*error);
    return static_cast<int>(status);
  }

  Result<bool> testLetVizConnection() {
    auto wall = settings_.letViz();
    if (!wall) return std::unexpected(wall.error());
    if (!wall->enabled) return fail("LetViz disabled");

    auto response = net::httpGet(letVizStatusUrl(wall->ip, wall->port), kLetVizStatusTimeout);
    if (!response) {
      logging_.listEntry("letviz", "TEST_CONNECTION", "", false, response.error().message());
      return std::unexpected(response.error());
    }
    const bool connected = response->status == 200;
    logging_.listEntry("letviz", "TEST_CONNECTION", "", connected,
                       "Status: " + std::to_string(response->status));
    return connected;
  }

  Result<> sendLetVizCommand(const std::string& path, const CommandParams& params) {
    logging_.trace("LEDVIZ_TRY", "Command: " + path);
    auto wall = settings_.letViz();
    if (!wall) return std::unexpected(wall.error());
    if (!wall->enabled) return fail("LetViz disabled");

    auto url = letVizCommandUrl(wall->ip, wall->port, path, params);
    if (!url) {
      // Nothing was sent; the record still shows the command that did not happen.
      logging_.command("LETVIZ", path, params, false, url.error().message());
      return std::unexpected(url.error());
    }
    auto response = net::httpGet(*url, kLetVizCommandTimeout);
    if (!response) {
      logging_.command("LETVIZ", path, params, false,
                       "Network error: " + response.error().message());
      return std::unexpected(response.error());
    }
    const std::string status = std::to_string(response->status);
    if (response->status != 200) {
      logging_.command("LETVIZ", path, params, false, "HTTP " + status + ": " + response->body);
      return fail("LetViz command failed with status " + status);
    }
    logging_.command("LETVIZ", path, params, true, "HTTP " + status);
    return {};
  }

 private:
  SettingsReader& settings_;
  LogSink& logging_;
};

}  // namespace

void registerWebOperations(bridge::Bridge& b, SettingsReader& settings, LogSink& log) {
  auto ops = std::make_shared<WebOperations>(settings, log);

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
  b.add("GetLetVizCommands", [] { return letVizCatalogue(); });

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

}  // namespace cuvelo::vmix
