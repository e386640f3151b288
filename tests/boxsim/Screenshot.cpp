/*
 * Draws a 320 by 240 test picture one pixel at a time through Pixel and packs it as BMP or PNG
 * bytes. Pixel paints eight vertical bars, 40 pixels each, and across rows 100 to 139 a dark grey
 * strip holding a 40-pixel white square that moves with Number. MakeBmpShot writes little-endian
 * headers and padded BGR rows; MakePngShot deflates filter-tagged RGB rows with zlib and wraps
 * them in CRC-checked chunks.
 */
#include "Screenshot.h"

#include <zlib.h>

#include <array>
#include <vector>

namespace {

struct TRgb {
  uint8_t R, G, B;
};

constexpr std::array<TRgb, 8> kBars = {{{255, 255, 255},
                                        {255, 255, 0},
                                        {0, 255, 255},
                                        {0, 255, 0},
                                        {255, 0, 255},
                                        {255, 0, 0},
                                        {0, 0, 255},
                                        {0, 0, 0}}};

// The square's left edge is (Number * 40) mod 281, so it always fits: Number 7 gives 280, covering
// x 280 to 319, and Number 8 wraps to 39. Bars index by X * 8 / 320, so X 319 gives 7, the last
// entry.
TRgb Pixel(int32_t X, int32_t Y, int32_t Number) {
  const int32_t block = 40;
  const int32_t bx = (Number * block) % (kShotWidth - block + 1);
  if (Y >= 100 && Y < 100 + block && X >= bx && X < bx + block) return {255, 255, 255};
  if (Y >= 100 && Y < 100 + block) return {32, 32, 32};
  return kBars[static_cast<size_t>(X * 8 / kShotWidth)];
}

// Little-endian, as BMP headers need; Put32 is two Put16 calls, low half first.
void Put16(std::string& Out, uint32_t V) {
  Out += static_cast<char>(V & 0xFF);
  Out += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}
// Big-endian, as PNG lengths and CRCs need.
void PutBE32(std::string& Out, uint32_t V) {
  for (int shift = 24; shift >= 0; shift -= 8) Out += static_cast<char>((V >> shift) & 0xFF);
}

// The length counts only Data, while the CRC covers the four type letters and Data.
void PngChunk(std::string& Out, const char* Type, const std::string& Data) {
  PutBE32(Out, static_cast<uint32_t>(Data.size()));
  std::string body = std::string(Type, 4) + Data;
  Out += body;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutBE32(Out, static_cast<uint32_t>(crc));
}

}  // namespace

std::string MakeBmpShot(int32_t Number) {
  // Rows pad to a multiple of 4 bytes; at 320 pixels a row is 960 bytes, already aligned, so the
  // file is 54 + 960 * 240 = 230454 bytes.
  const uint32_t rowSize = (kShotWidth * 3 + 3) & ~3u;
  const uint32_t imageSize = rowSize * kShotHeight;
  std::string out = "BM";
  Put32(out, 14 + 40 + imageSize);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, kShotWidth);
  Put32(out, kShotHeight);  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int32_t y = kShotHeight - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < kShotWidth; ++x) {
      TRgb p = Pixel(x, y, Number);
      row += static_cast<char>(p.B);
      row += static_cast<char>(p.G);
      row += static_cast<char>(p.R);
    }
    row.resize(rowSize, '\0');
    out += row;
  }
  return out;
}

std::string MakePngShot(int32_t Number) {
  std::string raw;
  for (int32_t y = 0; y < kShotHeight; ++y) {
    raw += '\0';  // filter: none
    for (int32_t x = 0; x < kShotWidth; ++x) {
      TRgb p = Pixel(x, y, Number);
      raw += static_cast<char>(p.R);
      raw += static_cast<char>(p.G);
      raw += static_cast<char>(p.B);
    }
  }
  // compress2 emits a zlib stream, which IDAT holds, and shrinks packedSize to the bytes used; on
  // failure the shot is an empty string.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Bytef> packed(packedSize);
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};
  std::string header;
  PutBE32(header, kShotWidth);
  PutBE32(header, kShotHeight);
  header += '\x08';                // bit depth
  header += '\x02';                // colour type RGB
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
  PngChunk(out, "IEND", {});
  return out;
}
