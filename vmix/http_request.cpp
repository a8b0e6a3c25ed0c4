/*
 * Turns the method, URL, body and content type of a cue's web request into a net::HttpRequest, or
 * into an error naming what cannot be sent. genericRequest settles the method first, then the URL,
 * and attaches the body last, so the first bad field decides the error. The URL builders for vMix
 * and LEDViz share checkUrlText. Nothing here goes out on the network; statusError judges an
 * answer's status afterwards.
 */
#include "vmix/http_request.h"

#include <cstdio>
#include <string_view>

#include "core/text.h"

namespace cuvelo::vmix {
namespace {

// The parameter has to be unsigned: in a signed char a UTF-8 byte such as 0xC3 is negative and
// would pass for a control character.
bool isControlOrBlank(unsigned char c) {
  return c <= 0x20 || c == 0x7f;
}

// RFC 9110 token characters, which is all a method may consist of.
bool isTokenChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The text in double quotes with control characters made visible, so that an error message
// stays on one line.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control characters without a short escape become hex, so byte 7 prints as \x07; bytes
        // from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

Result<> checkUrlText(const std::string& url) {
  for (const unsigned char c : url) {
    if (isControlOrBlank(c)) {
      return fail("invalid URL " + quoted(url) +
                  ": blanks and control characters cannot be part of a URL");
    }
  }
  return {};
}

Result<net::HttpRequest> genericRequest(const std::string& method, const std::string& url,
                                        const std::string& body, const std::string& content_type) {
  net::HttpRequest request;
  request.method = core::trim(method);
  for (char& c : request.method) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (request.method.empty()) request.method = "GET";
  // Trimming removed only the outer blanks; one inside, as in "GET X", is no token character and
  // is refused here.
  for (const unsigned char c : request.method) {
    if (!isTokenChar(c)) return fail("invalid method " + quoted(request.method));
  }

  request.url = core::trim(url);
  if (request.url.empty()) return fail("HTTPRequest without URL");
  if (!request.url.starts_with("http://") && !request.url.starts_with("https://")) {
    request.url = "http://" + request.url;
  }
  if (auto checked = checkUrlText(request.url); !checked) {
    return std::unexpected(checked.error());
  }

  const bool takes_body =
      request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
  // The content type is set only together with a body, so a POST with an empty body carries
  // neither.
  if (takes_body && !body.empty()) {
    request.body = body;
    request.content_type = content_type.empty() ? "application/json" : content_type;
  }
  request.timeout = kGenericRequestTimeout;
  request.max_body = kGenericBodyLimit;
  return request;
}

std::optional<std::string> statusError(long status) {
  if (status < 400) return std::nullopt;
  return "HTTP " + std::to_string(status) + ": " + net::reasonPhrase(status);
}

}  // namespace cuvelo::vmix
