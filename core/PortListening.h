#pragma once
// Whether a TCP port of this PC takes connections: one connection attempt,
// closed at once. For the local re-stream, whose listener libvlc opens on
// its own thread some milliseconds after the start. Any thread.

#include <cstdint>
#include <string>

// Address: a dotted IPv4 address of this PC. True when a connection to
// Address:Port was accepted within TimeoutMs; false when it was refused, ran
// out of time or the address is no IPv4 address.
bool PortListening(const std::string& Address, int32_t Port, int TimeoutMs);
