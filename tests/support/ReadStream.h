#pragma once
// The body of an HTTP stream that a player serves on the loopback.

#include <cstddef>
#include <string>

namespace testsupport {

// At least Bytes of the body of the HTTP stream at 127.0.0.1:Port,
// connecting again until the stream is there (at most TimeoutMs); empty
// when it never came.
std::string ReadStream(int Port, size_t Bytes, int TimeoutMs = 15000);

}  // namespace testsupport
