/*
 * Builds the text of vMix function calls: a URL checked before it is handed out, and the parameter
 * and target forms used in logs.
 */
#include "vmix/command_client.h"

#include "vmix/http_request.h"
#include "vmix/vmix_address.h"

namespace cuvelo::vmix {

std::string pairsText(const CommandParams& params) {
  std::string text;
  for (const auto& [key, value] : params) {
    if (!text.empty()) text += ", ";
    text += key + "=" + value;
  }
  return text;
}

std::string targetTag(const std::string& target) {
  std::string tag = target;
  for (char& c : tag) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tag;
}

Result<std::string> functionUrl(const std::string& ip, int port, const std::string& function,
                                const CommandParams& params) {
  std::string url = baseUrl(ip, port) + "/api/?Function=" + function;
  // The map iterates in key order, not in the order the caller filled it: Value=50 set before
  // Input=3 still gives "&Input=3&Value=50".
  for (const auto& [key, value] : params) url += "&" + key + "=" + value;
  if (auto checked = checkUrlText(url); !checked) return std::unexpected(checked.error());
  return url;
}

}  // namespace cuvelo::vmix
