// The plug-in ABI as bytes: what a plug-in built separately relies on.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DataDLL.h"

using namespace lumivo_abi;

namespace {

// Writes the low 32 bits of value at offset as little-endian, lowest byte first; for example -1
// becomes 0xFFFFFFFF, so all four bytes are 0xFF. The caller keeps offset + 4 within the vector.
template <typename T>
void PutInt32(std::vector<uint8_t>& bytes, size_t offset, T value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes a length-prefixed text: one length byte, then the characters, with no terminator. Callers
// pass texts shorter than 256 bytes whose bytes fit behind offset.
void PutShort(std::vector<uint8_t>& bytes, size_t offset, const std::string& text) {
  bytes[offset] = static_cast<uint8_t>(text.size());
  std::memcpy(&bytes[offset + 1], text.data(), text.size());
}

}  // namespace

TEST(Interface, ChannelRecordReadsFromLittleEndianPackedBytes) {
  // Filling with 0xAA means every byte the test does not set, padding included, holds a nonzero
  // value rather than zero.
  std::vector<uint8_t> bytes(sizeof(TChannelRec), 0xAA);
  PutInt32(bytes, 0, 3);
  PutInt32(bytes, 4, 41);
  // Each ShortString takes 256 bytes (length plus 255 characters), so Name starts at 8 + 256 = 264
  // and IsTV at 264 + 256 = 520; BouquetIndex sits at 524, after three bytes left at 0xAA.
  PutShort(bytes, 8, "S19.2E-1-1019-10301");
  PutShort(bytes, 264, "42. Das Erste");
  bytes[520] = 0xFF;
  // Writing -1 as 0xFFFFFFFF checks that BouquetIndex is read back as a signed 32-bit value.
  PutInt32(bytes, 524, -1);
  TChannelRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  EXPECT_EQ(rec.ChannelIndex, 3);
  EXPECT_EQ(rec.GlobalIndex, 41);
  EXPECT_EQ(ShortStringText(rec.ChannelID), "S19.2E-1-1019-10301");
  EXPECT_EQ(ShortStringText(rec.Name), "42. Das Erste");
  EXPECT_NE(rec.IsTV, 0);
  EXPECT_EQ(rec.BouquetIndex, -1);
}

TEST(Interface, ProgramRecordCarriesAPointerSizedInfo2) {
  std::vector<uint8_t> bytes(sizeof(TProgramRec), 0);
  // Info1 at 1536 is followed by Info2 at 1536 + 256 = 1792.
  PutShort(bytes, 256, "4711");
  PutShort(bytes, 1536, "-");
  const char* info2 = "long description";
  // Copies the pointer's own bytes, so Info2 must read back as the very same address.
  std::memcpy(&bytes[1792], &info2, sizeof info2);
  TProgramRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  EXPECT_EQ(ShortStringText(rec.EventID), "4711");
  EXPECT_EQ(ShortStringText(rec.Info1), "-");
  EXPECT_EQ(rec.Info2, info2);
}

TEST(Interface, StreamInfoCountSitsBetweenThePidTexts) {
  std::vector<uint8_t> bytes(sizeof(TStreamInfoRec), 0);
  // After VideoPID at 1280 come AudioPIDCount at 1536 as four bytes, AudioPIDs at 1540, AudioNames
  // at 1796 and PMTPID at 2052, each text 256 bytes after the last.
  PutShort(bytes, 1280, "0x00FF");
  PutInt32(bytes, 1536, 2);
  PutShort(bytes, 1540, "0x0100,0x0101");
  PutShort(bytes, 1796, "deutsch,english");
  PutShort(bytes, 2052, "0x0064");
  TStreamInfoRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  EXPECT_EQ(ShortStringText(rec.VideoPID), "0x00FF");
  EXPECT_EQ(rec.AudioPIDCount, 2);
  EXPECT_EQ(ShortStringText(rec.AudioPIDs), "0x0100,0x0101");
  EXPECT_EQ(ShortStringText(rec.AudioNames), "deutsch,english");
  EXPECT_EQ(ShortStringText(rec.PMTPID), "0x0064");
}

TEST(Interface, ShortStringWritesOnlyLengthAndCharacters) {
  ShortString s;
  // Prefilling with 'x' shows that SetShortString writes only Len and the first Len characters,
  // with no terminator or zeroing behind them.
  std::memset(&s, 'x', sizeof s);
  SetShortString(s, "abc");
  EXPECT_EQ(s.Len, 3);
  EXPECT_EQ(ShortStringText(s), "abc");
  for (size_t i = 3; i < sizeof s.Chars; ++i) ASSERT_EQ(s.Chars[i], 'x') << "byte " << i + 1;
}

TEST(Interface, ShortStringCutsOnACharacterBoundary) {
  const std::string e2 = "\xC3\xA9";          // é
  const std::string e3 = "\xE2\x82\xAC";      // €
  const std::string e4 = "\xF0\x9F\x93\xBA";  // 📺
  struct Case {
    const char* name;
    std::string text;
    size_t expected;
  } const kCases[] = {
      {"short text stays whole", "abc", 3},
      {"exactly 255 bytes", std::string(255, 'a'), 255},
      {"ASCII is cut at 255", std::string(300, 'a'), 255},
      {"two-byte character ending at 255", std::string(253, 'a') + e2 + "z", 255},
      {"two-byte character across 255", std::string(254, 'a') + e2, 254},
      {"three-byte character across 255", std::string(253, 'a') + e3, 253},
      {"four-byte character across 255, one byte in", std::string(254, 'a') + e4, 254},
      {"four-byte character across 255, three bytes in", std::string(252, 'a') + e4, 252},
      {"four-byte character ending at 255", std::string(251, 'a') + e4 + "z", 255},
      {"stray continuation bytes count as characters", std::string(254, 'a') + "\x80\x80", 255},
  };
  // For example, 254 'a' plus the two-byte é makes 256 bytes; a cut at 255 would split é, so Len
  // stays 254.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ShortString s;
    SetShortString(s, c.text);
    EXPECT_EQ(s.Len, c.expected);
    EXPECT_EQ(ShortStringText(s), c.text.substr(0, c.expected));
  }
}

// BoolParam looks only at the low byte, so 0x00000100 is false and 0x000000FF is true;
// ToBool(true) yields 0xFF.
TEST(Interface, OnlyTheLowByteOfABooleanParameterCounts) {
  struct Case {
    uint32_t value;
    bool expected;
  } const kCases[] = {
      {0xFFFFFFFFu, true}, {0x000000FFu, true}, {0x00000001u, true},
      {0xFFFFFF00u, false}, {0x00000000u, false}, {0x00000100u, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(BoolParam(c.value), c.expected);
  }
  EXPECT_TRUE(BoolParam(ToBoolParam(true)));
  EXPECT_FALSE(BoolParam(ToBoolParam(false)));
  EXPECT_EQ(ToBool(true), 0xFF);
}

TEST(Interface, ExportNamesAreUnique) {
  // The set drops duplicates, so equal sizes mean every export name is distinct.
  std::set<std::string> names(std::begin(kExportNames), std::end(kExportNames));
  EXPECT_EQ(names.size(), std::size(kExportNames));
  EXPECT_TRUE(names.count("Init") && names.count("GetEPGChannel"));
}

TEST(Interface, PluginModulesLoadWithEveryReferenceResolved) {
  for (const char* name : {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}) {
    SCOPED_TRACE(name);
    std::string path = std::string(LUMIVO_APPDIR) + "/" + name;
    // RTLD_NOW resolves every undefined symbol at load, so a missing reference makes dlopen fail
    // here rather than at the first call. RTLD_LOCAL keeps one module's symbols from resolving the
    // other's references.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);
  }
}
