#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace cuvelo::platform {
namespace {

// What the machine has differs from one to the next; what holds everywhere is the form.
TEST(NetworkInterfaces, ListsDottedIpv4AddressesWithoutLoopback) {
  for (const auto& entry : systemNetworkInterfaces().ipv4Addresses()) {
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, entry.address.c_str(), &parsed), 1) << entry.address;
    EXPECT_FALSE(entry.address.starts_with("127.")) << entry.interface_name;
    EXPECT_FALSE(entry.interface_name.empty());
  }
}

}  // namespace
}  // namespace cuvelo::platform
