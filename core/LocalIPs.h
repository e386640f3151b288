#pragma once
// The PC's own IPv4 addresses. Re-entrant; any thread.

#include <string>
#include <vector>

// Clears List, then adds the IPv4 addresses (dotted text) of every interface
// that is up, in the system's interface order, loopback addresses after all
// others: the first entry is the address other machines can reach, when there
// is one. The host name is not used (on Debian it resolves to 127.0.1.1).
// False, with List empty, only when the interfaces cannot be read (logged).
bool GetLocalIPs(std::vector<std::string>& List);
