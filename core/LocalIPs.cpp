/*
 * Collects the IPv4 addresses of the interfaces that are up, as dotted text, by walking the
 * getifaddrs chain once; loopback addresses are gathered apart and appended last, so reachable
 * ones come first.
 */
#include "LocalIPs.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "Log.h"

bool GetLocalIPs(std::vector<std::string>& List) {
  List.clear();
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) {
    Log(lcFunc, "ERROR: getifaddrs: " + std::generic_category().message(errno));
    return false;
  }
  // Frees the chain on every return, also when an emplace_back throws.
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(all, &freeifaddrs);
  std::vector<std::string> loopback;
  for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP)) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) continue;
    // 127/8 on another interface (a dummy one, say) is just as unreachable.
    const bool isLoopback =
        (entry->ifa_flags & IFF_LOOPBACK) || (ntohl(address.s_addr) >> 24) == 127;
    (isLoopback ? loopback : List).emplace_back(text);
  }
  List.insert(List.end(), loopback.begin(), loopback.end());
  return true;
}
