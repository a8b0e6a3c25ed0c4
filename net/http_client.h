#pragma once

// One HTTP exchange with a whole-exchange time-out (connect, send, wait, read: all of it),
// on libcurl. Connections are reused between calls to the same host. Nothing is retried.

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>

#include "platform/error.h"

namespace cuvelo::net {

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // sent as given: callers encode what needs encoding
  // Dot segments ("/a/../b") go out as they are instead of being resolved: for a relay that
  // forwards another client's path.
  bool path_as_is = false;
  std::string body;
  std::string content_type;  // sent as Content-Type when not empty
  std::chrono::milliseconds timeout{5000};
  // Bytes of the answer kept; the exchange ends once they have arrived.
  size_t max_body = std::numeric_limits<size_t>::max();
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string content_type;
};

// Any HTTP status is a response; an error means no answer: the transport's message, e.g.
// "Failed to connect to 127.0.0.1 port 1: Connection refused" or
// "Operation timed out after 5001 milliseconds with 0 bytes received".
Result<HttpResponse> httpRequest(const HttpRequest& request);

inline Result<HttpResponse> httpGet(const std::string& url, std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  return httpRequest(request);
}

// The standard reason phrase of a status ("Internal Server Error" for 500), "" when unknown.
std::string reasonPhrase(long status);

}  // namespace cuvelo::net
