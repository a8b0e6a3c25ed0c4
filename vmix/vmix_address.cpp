#include "vmix/vmix_address.h"

namespace cuvelo::vmix {

std::string effectiveHost(const std::string& ip) {
  return ip.find_first_not_of(" \t\r\n\f\v") == std::string::npos ? "localhost" : ip;
}

std::string baseUrl(const std::string& ip, int port) {
  return "http://" + effectiveHost(ip) + ":" + std::to_string(port);
}

}  // namespace cuvelo::vmix
