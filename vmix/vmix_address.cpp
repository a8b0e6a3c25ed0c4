/*
 * Builds an instance's base URL; a blank host becomes localhost, any other is used untrimmed.
 */
#include "vmix/vmix_address.h"

#include "core/text.h"

namespace cuvelo::vmix {

std::string effectiveHost(const std::string& ip) {
  return core::trim(ip).empty() ? "localhost" : ip;
}

std::string baseUrl(const std::string& ip, int port) {
  return "http://" + effectiveHost(ip) + ":" + std::to_string(port);
}

}  // namespace cuvelo::vmix
