#pragma once
// The primitive encodings of the model's binary format (the cache file
// Lumivo.dat and the /object answers). All numbers are little-endian:
//
//   Integer      4 bytes, signed
//   Boolean      an Integer, 1 for true and 0 for false; only exactly 1 reads
//                as true
//   Date-time    8 bytes, an IEEE 754 double (TDateTime)
//   String       an Integer N, then N bytes (no terminator)
//   Short string as String, N at most 255
//
// The bytes come from files and other instances, so the reader trusts
// nothing: every length and count is checked against what remains, and the
// first bad field makes the reader fail for good (Ok() false). A failed read
// yields 0, false or an empty text; the object readers then discard what
// they read, so no caller sees half a record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DateTime.h"

class TByteWriter {
 public:
  void WriteInteger(int32_t Value);
  void WriteBoolean(bool Value);
  // The Boolean form of the plug-in records (0xFF true): same bytes as
  // WriteBoolean.
  void WriteByteBool(uint8_t Value) { WriteBoolean(Value != 0); }
  void WriteDateTime(TDateTime Value);
  // A text longer than 2^31 - 1 bytes cannot be written; it is cut there.
  void WriteString(std::string_view Text);
  // Cut to 255 bytes on a UTF-8 character boundary.
  void WriteShortString(std::string_view Text);
  // Appends bytes as they are (a record written elsewhere).
  void WriteRaw(std::string_view Bytes) { FBytes.append(Bytes); }

  const std::string& Bytes() const { return FBytes; }
  std::string Take() { return std::move(FBytes); }
  size_t Size() const { return FBytes.size(); }

 private:
  std::string FBytes;
};

class TByteReader {
 public:
  // The bytes must outlive the reader.
  explicit TByteReader(std::string_view Bytes) : FBytes(Bytes) {}

  int32_t ReadInteger();
  bool ReadBoolean();
  // 0xFF for a stored 1, else 0.
  uint8_t ReadByteBool();
  // A value that is not a finite number fails the read.
  TDateTime ReadDateTime();
  // A negative length or one past the end fails the read.
  std::string ReadString();
  // As ReadString; a length above 255 fails the read.
  std::string ReadShortString();
  // A list count: fails for a negative count and for one whose items, at
  // MinItemBytes each, would not fit into what remains.
  int32_t ReadCount(size_t MinItemBytes);

  bool Ok() const { return FOk; }
  size_t Position() const { return FPos; }
  size_t Remaining() const { return FOk ? FBytes.size() - FPos : 0; }
  bool AtEnd() const { return Remaining() == 0; }

 private:
  bool Take(size_t Count, const char*& Data);
  std::string ReadText(size_t MaxBytes);

  std::string_view FBytes;
  size_t FPos = 0;
  bool FOk = true;
};

// The smallest record of each kind, for ReadCount: every text empty, no
// list items.
inline constexpr size_t kMinProgramBytes = 68;
inline constexpr size_t kMinStreamInfoBytes = 48;
inline constexpr size_t kMinChannelBytes = 52 + kMinStreamInfoBytes;
inline constexpr size_t kMinBouquetBytes = 20;
