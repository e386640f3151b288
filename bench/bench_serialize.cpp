// The box record of a full programme guide (1,000 channels, 100 programmes
// each): serialise + compress and decompress + read, against zlib's own
// compress2/uncompress of the same bytes. Compression at level 9 is the
// expensive part: the figure that matters is our serialise + compress
// against zlib's compress2 at level 9 alone, with output no larger than
// zlib's. Reading is shown beside zlib's uncompress.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchModel.h"
#include "BinaryStream.h"
#include "Compression.h"
#include "Kelbo.h"

namespace {

using namespace bench;

long StatusKb(const char* Key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Key, 0) == 0) {
      long kb = 0;
      auto begin = line.data() + std::string_view(Key).size();
      while (*begin == ' ' || *begin == '\t') ++begin;
      std::from_chars(begin, line.data() + line.size(), kb);
      return kb;
    }
  return -1;
}

using Clock = std::chrono::steady_clock;

template <typename Fn>
double Seconds(Fn fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of Rounds runs (compression at level 9 is steady enough for one).
template <typename Fn>
double Best(int Rounds, Fn fn) {
  double best = 1e300;
  for (int i = 0; i < Rounds; ++i) best = std::min(best, Seconds(fn));
  return best;
}

}  // namespace

int main() {
  // Large blocks stay in the heap once freed, so that every best-of round
  // works on memory already touched, as zlib's baseline does with its
  // buffers made beforehand: the figures are the code's, not the first-touch
  // page faults of the machine (costly in a virtual machine).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const size_t heapBefore = mallinfo2().uordblks;
  auto box = std::make_unique<TKelbo>();
  FillModel(*box);
  const size_t modelHeap = mallinfo2().uordblks - heapBefore;
  const long hwmModel = StatusKb("VmHWM:");

  std::string bytes;
  const double tWrite = Best(3, [&] {
    TByteWriter w;
    box->WriteToStream(w);
    bytes = w.Take();
  });
  std::string packed;
  const double tCompress = Best(1, [&] { packed = CompressStream(bytes); });
  std::string plain;
  const double tDecompress = Best(3, [&] {
    if (!DecompressStream(packed, plain)) std::abort();
  });
  auto copy = std::make_unique<TKelbo>();
  const double tRead = Best(3, [&] {
    TByteReader r(plain);
    if (!copy->ReadFromStream(r)) std::abort();
  });
  {
    TByteWriter w;
    copy->WriteToStream(w);
    if (w.Bytes() != bytes) {
      std::cerr << "serialize: the record read back differs\n";
      return 1;
    }
  }

  std::string zpacked(compressBound(bytes.size()), '\0');
  uLongf zsize = zpacked.size();
  const double tZCompress = Best(1, [&] {
    zsize = zpacked.size();
    if (compress2(reinterpret_cast<Bytef*>(zpacked.data()), &zsize,
                  reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9) != Z_OK)
      std::abort();
  });
  std::string zplain(bytes.size(), '\0');
  const double tZUncompress = Best(3, [&] {
    uLongf size = zplain.size();
    if (uncompress(reinterpret_cast<Bytef*>(zplain.data()), &size,
                   reinterpret_cast<const Bytef*>(zpacked.data()), zsize) != Z_OK)
      std::abort();
  });
  benchmark::DoNotOptimize(zplain);

  const double ours = tWrite + tCompress;
  const double mb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  auto ms = [](double s) { return Fixed(s * 1e3, 1) + " ms"; };

  std::cout << "serialize: " << kBouquets * kChannelsPerBouquet << " channels x "
            << kProgramsPerChannel << " programmes, record " << Fixed(mb, 1) << " MiB, packed "
            << Fixed(static_cast<double>(packed.size()) / (1024.0 * 1024.0), 1) << " MiB\n";
  std::cout << "serialize model heap: " << Fixed(static_cast<double>(modelHeap) / (1024.0 * 1024.0), 1)
            << " MiB (mallinfo2), peak RSS after building it " << Num(hwmModel / 1024)
            << " MiB, peak RSS at the end " << Num(StatusKb("VmHWM:") / 1024) << " MiB\n";
  std::cout << "serialize write " << ms(tWrite) << ", compress " << ms(tCompress)
            << ", decompress " << ms(tDecompress) << ", read " << ms(tRead) << "\n";
  std::cout << "serialize zlib compress2 " << ms(tZCompress) << ", uncompress " << ms(tZUncompress)
            << "\n";
  std::cout << "serialize packed " << Num(static_cast<int64_t>(packed.size()))
            << " bytes, zlib level 9 " << Num(static_cast<int64_t>(zsize)) << " bytes"
            << (packed.size() > zsize ? " (ours larger)" : "") << "\n";
  std::cout << "serialize reading: decompress + read " << ms(tDecompress + tRead)
            << ", zlib uncompress alone " << ms(tZUncompress) << "\n";
  std::cout << "serialize ours (write + compress) " << ms(ours) << ", zlib compress2 level 9 "
            << ms(tZCompress) << "\n";
  std::cout << "ratio serialize: " << Fixed(ours / tZCompress, 3) << " (target <= 0.4)\n";
  return 0;
}
