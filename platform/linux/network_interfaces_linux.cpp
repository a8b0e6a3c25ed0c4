#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/network_interfaces.h"

namespace cuvelo::platform {
namespace {

class LinuxNetworkInterfaces final : public NetworkInterfaces {
 public:
  std::vector<InterfaceAddress> ipv4Addresses() const override {
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;  // no list is no address, not a failure
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
      sockaddr_in address{};
      std::memcpy(&address, entry->ifa_addr, sizeof address);
      char text[INET_ADDRSTRLEN] = {};
      if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) continue;
      found.push_back({entry->ifa_name, text});
    }
    ::freeifaddrs(list);
    return found;
  }
};

}  // namespace

NetworkInterfaces& systemNetworkInterfaces() {
  static LinuxNetworkInterfaces interfaces;
  return interfaces;
}

}  // namespace cuvelo::platform
