#include "Compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

std::string CompressStream(std::string_view Source) {
  uLongf size = compressBound(static_cast<uLong>(Source.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(Source.data()),
                           static_cast<uLong>(Source.size()), Z_BEST_COMPRESSION);
  // compressBound guarantees room, and level 9 is valid: only memory can fail.
  if (rc != Z_OK) throw std::bad_alloc();
  out.resize(size);
  return out;
}

bool DecompressStream(std::string_view Source, std::string& Out, size_t MaxBytes) {
  if (Source.empty()) {
    Out.clear();
    return true;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::string out;
  // A first guess that fits typical model data without a regrowth or two.
  size_t capacity = std::min(MaxBytes, std::max<size_t>(Source.size() * 4, 4096));
  out.resize(capacity);
  size_t produced = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(Source.data());
  size_t inLeft = Source.size();
  int rc = Z_OK;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= MaxBytes) {
        // Full at the cap: only a stream that ends exactly here is allowed.
        // One spare byte tells the two apart.
        out.resize(out.size() + 1);
      } else {
        out.resize(std::min(MaxBytes, out.size() * 2));
      }
    }
    const uInt chunkIn = static_cast<uInt>(std::min<size_t>(inLeft, std::numeric_limits<uInt>::max()));
    const uInt chunkOut =
        static_cast<uInt>(std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = chunkIn;
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = chunkOut;
    rc = inflate(&zs, Z_NO_FLUSH);
    in += chunkIn - zs.avail_in;
    inLeft -= chunkIn - zs.avail_in;
    produced += chunkOut - zs.avail_out;
    if (produced > MaxBytes) break;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    // No progress with input left and room to write: the data is broken.
    if (rc == Z_BUF_ERROR && (inLeft == 0 || produced < out.size())) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || produced > MaxBytes || inLeft != 0) return false;
  out.resize(produced);
  Out.swap(out);
  return true;
}
