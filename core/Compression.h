#pragma once
// The compression of whole serialised records (the /object answers): the
// zlib format (RFC 1950), deflate at level 9, written and read with
// libdeflate (zlib itself reads what it writes and the other way round).
// Re-entrant; any thread.

#include <cstddef>
#include <string>
#include <string_view>

// The largest inflated size DecompressStream accepts by default. A peer's
// answer is untrusted: a few kilobytes of zlib data can claim gigabytes.
inline constexpr size_t kMaxInflatedBytes = size_t{256} << 20;

// The zlib stream of Source (an empty Source gives a stream of a few bytes
// that decompresses to nothing). Throws std::bad_alloc when memory runs out,
// the one way this can fail.
std::string CompressStream(std::string_view Source);

// Inflates Source, a complete zlib stream with nothing after it, into Out.
// An empty Source gives an empty Out. False, with Out unchanged, when Source
// is not such a stream or would inflate to more than MaxBytes.
bool DecompressStream(std::string_view Source, std::string& Out,
                      size_t MaxBytes = kMaxInflatedBytes);
