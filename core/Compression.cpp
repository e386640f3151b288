#include "Compression.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* C) const { libdeflate_free_compressor(C); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* D) const { libdeflate_free_decompressor(D); }
};

// zlib's "best compression" level; libdeflate's scale matches zlib's up to 9.
constexpr int kLevel = 9;

}  // namespace

std::string CompressStream(std::string_view Source) {
  // A compressor is a few microseconds to make and not shareable between
  // threads: one per call.
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(kLevel));
  if (!compressor) throw std::bad_alloc();
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), Source.size()), '\0');
  const size_t size = libdeflate_zlib_compress(compressor.get(), Source.data(), Source.size(),
                                               out.data(), out.size());
  // The bound guarantees room: 0 (no room) cannot happen.
  if (size == 0) throw std::bad_alloc();
  out.resize(size);
  return out;
}

bool DecompressStream(std::string_view Source, std::string& Out, size_t MaxBytes) {
  if (Source.empty()) {
    Out.clear();
    return true;
  }
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  // The zlib format does not store the inflated size: inflate into a guess
  // that fits typical model data, and start again in twice the room while it
  // does not fit, up to the cap. A stream that fills the cap exactly is
  // allowed; one that needs more fails.
  size_t capacity = std::min(MaxBytes, std::max<size_t>(Source.size() * 4, 4096));
  std::string out;
  for (;;) {
    out.clear();
    out.resize(capacity);
    size_t used = 0;
    size_t produced = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(
        decompressor.get(), Source.data(), Source.size(), out.data(), out.size(), &used, &produced);
    if (rc == LIBDEFLATE_SUCCESS) {
      // Bytes after the stream's end make it no stream "with nothing after it".
      if (used != Source.size()) return false;
      out.resize(produced);
      Out.swap(out);
      return true;
    }
    if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || capacity >= MaxBytes) return false;
    capacity = capacity > MaxBytes / 2 ? MaxBytes : capacity * 2;
  }
}
