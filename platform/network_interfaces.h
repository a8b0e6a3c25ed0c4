#pragma once

// The machine's own addresses on the local network, for the addresses the web controller and the
// thumbnail server show to tablets and vMix.

#include <string>
#include <vector>

namespace cuvelo::platform {

struct InterfaceAddress {
  std::string interface_name;  // "eth0"
  std::string address;         // dotted IPv4, "192.168.1.20"
};

class NetworkInterfaces {
 public:
  virtual ~NetworkInterfaces() = default;
  // The IPv4 addresses of the interfaces that are up, loopback left out, in the system's order.
  virtual std::vector<InterfaceAddress> ipv4Addresses() const = 0;
};

// getifaddrs on Linux.
NetworkInterfaces& systemNetworkInterfaces();

}  // namespace cuvelo::platform
