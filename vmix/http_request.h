#pragma once

// Plain HTTP requests that a cue sends to any web service (a command of the form HTTPRequest),
// and the URL check every outgoing request of the vMix link passes.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "net/http_client.h"
#include "platform/error.h"

namespace cuvelo::vmix {

inline constexpr std::chrono::milliseconds kGenericRequestTimeout{10000};
// Of an answer only the status counts; at most this much of its body is kept (and dropped).
inline constexpr size_t kGenericBodyLimit = 1024 * 1024;

// Refuses a URL with a blank or a control character: such a character can never be part of a
// URL (it would have to be percent-encoded), and CR or LF would end the request line early.
// Error: "invalid URL %q: blanks and control characters cannot be part of a URL".
Result<> checkUrlText(const std::string& url);

// The request of one HTTPRequest command:
// * method trimmed and in upper case, "GET" when empty; it must be an HTTP token
//   (error "invalid method %q");
// * URL trimmed, "http://" put in front unless it begins with "http://" or "https://" (exact
//   lower case); empty: "HTTPRequest without URL"; then checkUrlText;
// * the body only for POST, PUT and PATCH and only when not empty, with Content-Type
//   `content_type`, or "application/json" when that is empty; otherwise no body and no type;
// * the 10 s time-out and the body limit above.
Result<net::HttpRequest> genericRequest(const std::string& method, const std::string& url,
                                        const std::string& body, const std::string& content_type);

// "HTTP 404: Not Found" for a status of 400 or above (the standard reason phrase, empty when
// the status has none); nothing below 400.
std::optional<std::string> statusError(long status);

}  // namespace cuvelo::vmix
