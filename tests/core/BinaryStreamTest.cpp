/*
 * Tests a little-endian byte writer and reader. Strings carry integer length prefixes, and short
 * strings are cut to at most 255 bytes without splitting a UTF-8 character. Booleans read true
 * only for exactly one. A reader fails for good on its first bad field and then returns zero
 * values and reports itself at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BinaryStream.h"
#include "ModelTestUtil.h"

using model_test::Bytes;
using model_test::Hex;

TEST(BinaryStream, PrimitivesAreLittleEndianWithIntegerLengths) {
  TByteWriter w;
  w.WriteInteger(-2);
  w.WriteBoolean(true);
  w.WriteBoolean(false);
  w.WriteByteBool(0xFF);
  // The date-time is a double and takes eight bytes in the expected output, between the booleans
  // and the string's length.
  w.WriteDateTime(1.5);
  w.WriteString("ab");
  w.WriteShortString("");
  EXPECT_EQ(Hex(w.Bytes()),
            "FE FF FF FF 01 00 00 00 00 00 00 00 01 00 00 00 "
            "00 00 00 00 00 00 F8 3F 02 00 00 00 61 62 00 00 00 00");
}

TEST(BinaryStream, ShortStringsAreCutOnACharacterBoundary) {
  // 254 bytes of "a" and a two-byte "ä": the cut at 255 would split it.
  const std::string text = std::string(254, 'a') + "\xC3\xA4";
  TByteWriter w;
  w.WriteShortString(text);
  EXPECT_EQ(Hex(w.Bytes().substr(0, 4)), "FE 00 00 00");
  EXPECT_EQ(w.Bytes().substr(4), std::string(254, 'a'));

  TByteWriter exact;
  // 253 + 2 = 255 bytes, the most a short string holds, so nothing is cut: four length bytes plus
  // 255.
  exact.WriteShortString(std::string(253, 'a') + "\xC3\xA4");
  EXPECT_EQ(exact.Size(), 4u + 255u) << "a text of exactly 255 bytes stays whole";
}

TEST(BinaryStream, BooleansReadTrueOnlyForExactlyOne) {
  struct Case {
    const char* bytes;
    bool boolean;
    uint8_t byteBool;
  } const cases[] = {
      {"01 00 00 00", true, 0xFF},
      {"00 00 00 00", false, 0},
      {"02 00 00 00", false, 0},
      {"FF FF FF FF", false, 0},
      {"01 00 00 01", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string bytes = Bytes(c.bytes);
    TByteReader a(bytes), b(bytes);
    EXPECT_EQ(a.ReadBoolean(), c.boolean);
    EXPECT_EQ(b.ReadByteBool(), c.byteBool);
    EXPECT_TRUE(a.Ok());
  }
}

TEST(BinaryStream, ReadsBackWhatWasWritten) {
  TByteWriter w;
  w.WriteInteger(std::numeric_limits<int32_t>::min());
  w.WriteDateTime(45361.75);
  // The embedded NUL survives because the length prefix, not a terminator, ends the string.
  w.WriteString(std::string("x\0y", 3));
  w.WriteShortString(std::string(255, 'z'));
  TByteReader r(w.Bytes());
  EXPECT_EQ(r.ReadInteger(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r.ReadDateTime(), 45361.75);
  EXPECT_EQ(r.ReadString(), std::string("x\0y", 3));
  EXPECT_EQ(r.ReadShortString(), std::string(255, 'z'));
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
}

// Every bad field fails the reader for good: the integer after it (where
// there is one) is not read any more.
TEST(BinaryStream, BadFieldsFailTheReader) {
  enum Kind { kInteger, kString, kShortString, kDateTime, kCount };
  struct Case {
    const char* name;
    Kind kind;
    const char* bytes;
  } const cases[] = {
      {"integer cut short", kInteger, "01 02 03"},
      {"string length past the end", kString, "05 00 00 00 61 62"},
      {"negative string length", kString, "FF FF FF FF 01 00 00 00"},
      {"huge string length", kString, "FF FF FF 7F 01 00 00 00"},
      {"string without its length", kString, "02 00"},
      {"short string of 256", kShortString, "00 01 00 00 01 00 00 00"},
      {"negative short string", kShortString, "FE FF FF FF 01 00 00 00"},
      {"date-time cut short", kDateTime, "00 00 00 00 00 00 F8"},
      {"date-time NaN", kDateTime, "00 00 00 00 00 00 F8 7F 01 00 00 00"},
      {"date-time infinity", kDateTime, "00 00 00 00 00 00 F0 7F 01 00 00 00"},
      {"negative count", kCount, "FF FF FF FF 01 00 00 00"},
      {"count past what remains", kCount,
       "03 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(c.bytes);
    TByteReader r(bytes);
    switch (c.kind) {
      case kInteger: EXPECT_EQ(r.ReadInteger(), 0); break;
      case kString: EXPECT_EQ(r.ReadString(), ""); break;
      case kShortString: EXPECT_EQ(r.ReadShortString(), ""); break;
      case kDateTime: EXPECT_EQ(r.ReadDateTime(), 0); break;
      // ReadCount(8) fails when the count is negative or its items, at 8 bytes each, need more
      // than remains: 3 × 8 = 24 bytes against the 16 that follow.
      case kCount: EXPECT_EQ(r.ReadCount(8), 0); break;
    }
    EXPECT_FALSE(r.Ok());
    // The case's bytes may hold a valid integer after the bad field, but the failed reader returns
    // 0 for it.
    EXPECT_EQ(r.ReadInteger(), 0);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(BinaryStream, ACountThatFitsIsAccepted) {
  // Two items at 8 bytes each need 16 bytes, exactly what follows the count.
  const std::string bytes = Bytes("02 00 00 00") + std::string(16, '\0');
  TByteReader r(bytes);
  EXPECT_EQ(r.ReadCount(8), 2);
  EXPECT_TRUE(r.Ok());
}
