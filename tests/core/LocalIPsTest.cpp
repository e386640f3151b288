#include "LocalIPs.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(LocalIPsTest, UpInterfacesWithLoopbackLast) {
  std::vector<std::string> list = {"stale entry"};
  ASSERT_TRUE(GetLocalIPs(list));
  EXPECT_EQ(std::count(list.begin(), list.end(), "stale entry"), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), "127.0.0.1"), 1);

  bool loopbackSeen = false;
  for (const auto& address : list) {
    SCOPED_TRACE(address);
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << "not an IPv4 address";
    const bool loopback = address.rfind("127.", 0) == 0;
    EXPECT_FALSE(loopbackSeen && !loopback) << "a reachable address after a loopback one";
    loopbackSeen = loopbackSeen || loopback;
  }
}
