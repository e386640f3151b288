/*
 * Encodes and decodes the binary format's primitive fields. The writer appends fixed-size copies
 * of numbers and length-prefixed texts to one growing byte string. The reader walks a byte view
 * with a position and a failure flag that, once cleared, stays cleared. Every read takes its bytes
 * through Take, so a field that would run past the end fails the reader. Lengths and counts are
 * checked before any bytes are taken.
 */
#include "BinaryStream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "DataDLL.h"

// The memcpy of numbers matches the stored layout only on a little-endian host, so other hosts
// fail to build.
static_assert(std::endian::native == std::endian::little,
              "the format is little-endian and is copied byte for byte");
static_assert(sizeof(TDateTime) == 8 && std::numeric_limits<TDateTime>::is_iec559);

namespace {
constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

// --- Writer

void TByteWriter::WriteInteger(int32_t Value) {
  char b[4];
  std::memcpy(b, &Value, 4);
  FBytes.append(b, 4);
}

void TByteWriter::WriteBoolean(bool Value) { WriteInteger(Value ? 1 : 0); }

void TByteWriter::WriteDateTime(TDateTime Value) {
  char b[8];
  std::memcpy(b, &Value, 8);
  FBytes.append(b, 8);
}

void TByteWriter::WriteString(std::string_view Text) {
  // The cut falls on a UTF-8 boundary, so the length always fits the signed 4-byte prefix.
  if (Text.size() > kMaxLength) Text = Text.substr(0, lumivo_abi::Utf8CutLength(Text, kMaxLength));
  WriteInteger(static_cast<int32_t>(Text.size()));
  FBytes.append(Text);
}

void TByteWriter::WriteShortString(std::string_view Text) {
  WriteString(Text.substr(0, lumivo_abi::Utf8CutLength(Text, 255)));
}

// --- Reader

bool TByteReader::Take(size_t Count, const char*& Data) {
  // Comparing against size minus position cannot overflow, because the position never passes the
  // size. After one failure, every later Take fails as well.
  if (!FOk || Count > FBytes.size() - FPos) {
    FOk = false;
    return false;
  }
  Data = FBytes.data() + FPos;
  FPos += Count;
  return true;
}

int32_t TByteReader::ReadInteger() {
  const char* p;
  if (!Take(4, p)) return 0;
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Only exactly 1 reads as true: a stored 2 or -1 reads as false.
bool TByteReader::ReadBoolean() { return ReadInteger() == 1; }

uint8_t TByteReader::ReadByteBool() { return ReadBoolean() ? lumivo_abi::kTrue : lumivo_abi::kFalse; }

TDateTime TByteReader::ReadDateTime() {
  const char* p;
  if (!Take(8, p)) return 0;
  TDateTime v;
  std::memcpy(&v, p, 8);
  // NaN and infinities would poison every later comparison and conversion.
  if (!std::isfinite(v)) {
    FOk = false;
    return 0;
  }
  return v;
}

std::string TByteReader::ReadText(size_t MaxBytes) {
  const int32_t n = ReadInteger();
  if (!FOk) return {};
  // A length that fits in what remains but is above MaxBytes still fails, for example 300 for a
  // short string.
  if (n < 0 || static_cast<size_t>(n) > MaxBytes) {
    FOk = false;
    return {};
  }
  const char* p;
  if (!Take(static_cast<size_t>(n), p)) return {};
  return std::string(p, static_cast<size_t>(n));
}

std::string TByteReader::ReadString() { return ReadText(kMaxLength); }

std::string TByteReader::ReadShortString() { return ReadText(255); }

int32_t TByteReader::ReadCount(size_t MinItemBytes) {
  const int32_t n = ReadInteger();
  if (!FOk) return 0;
  // Dividing avoids overflowing count times size. For example, a count of 10 with 100-byte items
  // and 500 bytes left fails, since 500 / 100 = 5.
  if (n < 0 || (MinItemBytes > 0 && static_cast<size_t>(n) > Remaining() / MinItemBytes)) {
    FOk = false;
    return 0;
  }
  return n;
}
