#pragma once

#include <string>

namespace cuvelo::vmix {

// The instance a target text selects: exactly "main" is the main instance, any other text
// (including "ads" and typos) the second one.
inline bool isMainTarget(const std::string& target) {
  return target == "main";
}

// An empty or blank address means this machine.
std::string effectiveHost(const std::string& ip);

// "http://<host>:<port>" with the host rule applied.
std::string baseUrl(const std::string& ip, int port);

}  // namespace cuvelo::vmix
