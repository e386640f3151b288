#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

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

}  // namespace

TEST(Compression, IsTheZlibFormatAtLevelNine) {
  const std::string packed = CompressStream("hello hello hello");
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(Hex(packed.substr(0, 2)), "78 DA") << "zlib header, best compression";
  // zlib itself reads it back: the bytes are plain RFC 1950.
  std::string out(17, '\0');
  uLongf size = out.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  EXPECT_EQ(out, "hello hello hello");
}

TEST(Compression, RoundTrips) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const std::string text = Sample(size);
    std::string out = "old";
    ASSERT_TRUE(DecompressStream(CompressStream(text), out));
    EXPECT_EQ(out, text);
  }
}

TEST(Compression, AnEmptySourceGivesAnEmptyResult) {
  std::string out = "old";
  EXPECT_TRUE(DecompressStream("", out));
  EXPECT_EQ(out, "");
}

TEST(Compression, TheCapIsTheLargestSizeAccepted) {
  const std::string text = Sample(100000);
  const std::string packed = CompressStream(text);
  std::string out;
  EXPECT_TRUE(DecompressStream(packed, out, text.size()));
  EXPECT_EQ(out, text);
  out = "old";
  EXPECT_FALSE(DecompressStream(packed, out, text.size() - 1));
  EXPECT_EQ(out, "old");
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
