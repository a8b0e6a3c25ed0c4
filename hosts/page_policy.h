#pragma once

#include <string>

namespace cuvelo::hosts {

// The Content-Security-Policy of the program's own pages. They load their scripts, styles and
// worker from their own origin and their pictures from data: URLs (thumbnails, the logo, the QR
// codes); nothing inline: React sets style properties through the DOM, which a policy does not
// govern, and the built page has no inline script or <style>.
//
// Connections: in the browser host the page reaches vMix through the same-origin pass-through,
// so its own origin is all. The desktop window's page asks vMix itself (`vmix_direct`) and gets
// any http: address: a policy is fixed when the page loads, while the instances change with the
// settings and the page stays open; which of them the page may read is WebKit's CORS allowlist,
// set again on every save.
inline std::string pagePolicy(bool vmix_direct) {
  std::string policy =
      "default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self'; "
      "img-src 'self' data:; base-uri 'none'; frame-ancestors 'none'; connect-src 'self'";
  if (vmix_direct) policy += " http:";
  return policy;
}

}  // namespace cuvelo::hosts
