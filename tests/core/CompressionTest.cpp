#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "Compression.h"
#include "ModelTestUtil.h"

using model_test::Hex;

namespace {

// Text that compresses well, like model records do.
std::string Sample(size_t Size) {
  std::string s;
  while (s.size() < Size) s += "Tagesschau 20:00, Nachrichten \xC3\xBC" "ber alles; ";
  s.resize(Size);
  return s;
}

// What zlib's compress2 makes of Source at Level.
std::string ZlibCompress(const std::string& Source, int Level) {
  std::string out(compressBound(static_cast<uLong>(Source.size())), '\0');
  uLongf size = out.size();
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(Source.data()), Source.size(), Level) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}

// Sizes that matter: nothing, one byte, less than one deflate block, and
// records spanning many blocks and more than one 32 KiB window, in text and
// in zeros (which take the decompressor's long matches and output growth).
struct SizeCase {
  const char* name;
  std::string text;
};

std::vector<SizeCase> SizeCases() {
  return {{"empty", ""},
          {"one byte", Sample(1)},
          {"4 KiB", Sample(4096)},
          {"3 MiB of text", Sample(size_t{3} << 20)},
          {"8 MiB of zeros", std::string(size_t{8} << 20, '\0')}};
}

}  // namespace

TEST(Compression, IsTheZlibFormatAtLevelNine) {
  const std::string packed = CompressStream("hello hello hello");
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(Hex(packed.substr(0, 2)), "78 DA") << "zlib header, best compression";
}

// Peers and older versions read our records with zlib: every size comes
// back whole through zlib's own uncompress.
TEST(Compression, ZlibReadsWhatWeWrite) {
  for (const SizeCase& c : SizeCases()) {
    SCOPED_TRACE(c.name);
    const std::string packed = CompressStream(c.text);
    std::string out(c.text.size() + 1, '\x55');
    uLongf size = out.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    out.resize(size);
    EXPECT_EQ(out, c.text);
  }
}

// Older peers answer with zlib's streams, at any level: stored blocks
// (level 0), fixed and dynamic Huffman blocks.
TEST(Compression, WeReadWhatZlibWrites) {
  for (const SizeCase& c : SizeCases()) {
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE(std::string(c.name) + ", zlib level " + std::to_string(level));
      const std::string packed = ZlibCompress(c.text, level);
      ASSERT_FALSE(packed.empty());
      std::string out = "old";
      ASSERT_TRUE(DecompressStream(packed, out));
      EXPECT_EQ(out, c.text);
    }
  }
}

TEST(Compression, RoundTrips) {
  for (const SizeCase& c : SizeCases()) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    ASSERT_TRUE(DecompressStream(CompressStream(c.text), out));
    EXPECT_EQ(out, c.text);
  }
}

TEST(Compression, AnEmptySourceGivesAnEmptyResult) {
  std::string out = "old";
  EXPECT_TRUE(DecompressStream("", out));
  EXPECT_EQ(out, "");
}

// Text inflates to about four times its packed size, zeros to a thousand
// times: the output grows from its first guess several times before it
// meets the cap.
TEST(Compression, TheCapIsTheLargestSizeAccepted) {
  for (const std::string& text : {Sample(100000), std::string(size_t{3} << 20, '\0')}) {
    SCOPED_TRACE(text.size());
    const std::string packed = CompressStream(text);
    std::string out;
    EXPECT_TRUE(DecompressStream(packed, out, text.size()));
    EXPECT_EQ(out, text);
    out = "old";
    EXPECT_FALSE(DecompressStream(packed, out, text.size() - 1));
    EXPECT_EQ(out, "old");
  }
}

// Each fails and leaves the output as it was.
TEST(Compression, BrokenStreamsFail) {
  const std::string good = CompressStream(Sample(50000));
  // 64 MiB of zeros pack into about 64 KiB: a bomb against a 1 MiB cap.
  const std::string bomb = CompressStream(std::string(size_t{64} << 20, '\0'));
  std::string gzip = good;
  gzip[0] = '\x1F';
  gzip[1] = '\x8B';
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
  std::string badSum = good;
  badSum.back() = static_cast<char>(badSum.back() ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
    size_t cap;
  } const cases[] = {
      {"not zlib at all", "this is plain text", kMaxInflatedBytes},
      {"gzip header", gzip, kMaxInflatedBytes},
      {"cut short", good.substr(0, good.size() / 2), kMaxInflatedBytes},
      {"no checksum", good.substr(0, good.size() - 4), kMaxInflatedBytes},
      {"wrong checksum", badSum, kMaxInflatedBytes},
      {"damaged middle", flipped, kMaxInflatedBytes},
      {"bytes after the end", good + "x", kMaxInflatedBytes},
      {"bomb", bomb, size_t{1} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    EXPECT_FALSE(DecompressStream(c.bytes, out, c.cap));
    EXPECT_EQ(out, "old");
  }
}
