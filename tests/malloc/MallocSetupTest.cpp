// The allocator set-up the program makes in main: every zap's fresh libvlc
// threads share the few arenas instead of each taking one of its own (where
// the freed pictures of every zap stayed resident). Counted from glibc's own
// report, so it needs glibc's allocator: this program is built without the
// sanitizers (under AddressSanitizer, which replaces it, it skips).

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MallocSetup.h"

namespace {

// glibc reports one <heap> per arena.
int Arenas() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return -1;
  malloc_info(0, out);
  std::fclose(out);
  int count = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
  std::free(text);
  return count;
}

// Rounds of threads living at the same time, as a zap's are, each freeing
// picture-sized blocks it allocated.
void RunZapLikeThreads(int Rounds, int Threads) {
  for (int round = 0; round < Rounds; ++round) {
    std::barrier together(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
      threads.emplace_back([&together] {
        together.arrive_and_wait();  // all alive before any allocates
        std::vector<void*> pictures;
        for (int i = 0; i < 4; ++i) {
          pictures.push_back(std::malloc(700 * 1024));
          std::memset(pictures.back(), i, 700 * 1024);
        }
        together.arrive_and_wait();
        for (void* p : pictures) std::free(p);
      });
    for (std::thread& t : threads) t.join();
  }
}

TEST(MallocSetup, FreshThreadsOfEveryZapShareTheLimitedArenas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer replaces glibc's allocator";
#else
  // Arenas made before stay; the limit stops new ones.
  const int before = Arenas();
  ASSERT_GT(before, 0);
  SetUpMalloc();
  // Without the limit each of these threads would get an arena of its own.
  RunZapLikeThreads(3, 24);
  EXPECT_LE(Arenas(), std::max(before, kMallocArenas));
#endif
}

// A block freed by one zap does not teach the allocator to keep the next
// zap's blocks of that size in an arena: what is larger than any picture
// keeps pages of its own.
TEST(MallocSetup, BlocksLargerThanAnyPictureKeepPagesOfTheirOwnAfterALargerBlockWasFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer replaces glibc's allocator";
#else
  SetUpMalloc();
  // Through a volatile pointer: the compiler may not leave the calls out.
  void* (*volatile allocate)(size_t) = std::malloc;
  void* larger = allocate(16 * 1024 * 1024);
  std::free(larger);
  const size_t ownPages = mallinfo2().hblks;
  void* block = allocate(6 * 1024 * 1024);
  EXPECT_EQ(mallinfo2().hblks, ownPages + 1);
  std::free(block);
  EXPECT_EQ(mallinfo2().hblks, ownPages);
#endif
}

// libvlc's video filters take a new picture for every frame: each comes
// from the arena, not from pages mapped, faulted in and unmapped again 25
// or 50 times a second.
TEST(MallocSetup, PicturesMadeForEveryFrameComeFromTheArena) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer replaces glibc's allocator";
#else
  struct Case {
    const char* Name;
    size_t Width, Height;
  };
  // 4:2:0 pictures as the decoders align them; the deinterlacer's "mean"
  // and "discard" make pictures of half the height.
  const Case kCases[] = {
      {"standard definition, one field", 720, 288},
      {"standard definition", 720, 576},
      {"high definition, one field", 1920, 544},
      {"high definition", 1920, 1088},
  };
  SetUpMalloc();
  void* (*volatile allocate)(size_t) = std::malloc;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const size_t ownPages = mallinfo2().hblks;
    for (int frame = 0; frame < 3; ++frame) {
      void* picture = allocate(c.Width * c.Height * 3 / 2);
      EXPECT_EQ(mallinfo2().hblks, ownPages);
      std::free(picture);
    }
  }
#endif
}

// Resident memory of this process, in bytes.
size_t Resident() {
  FILE* in = std::fopen("/proc/self/statm", "r");
  if (!in) return 0;
  unsigned long pages = 0, resident = 0;
  const int read = std::fscanf(in, "%lu %lu", &pages, &resident);
  std::fclose(in);
  return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The pictures of a stopped channel, freed in the arena below a block still
// in use, go back to the system when the last stop is done: they are not
// kept until the arena's next peak.
TEST(MallocSetup, FreedPicturesGoBackAfterTheStops) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer replaces glibc's allocator";
#else
  SetUpMalloc();
  void* (*volatile allocate)(size_t) = std::malloc;
  constexpr size_t kPicture = 720 * 576 * 3 / 2;
  constexpr int kPictures = 40;  // about 25 MB
  // Each picture with a small block still in use after it (the decoders'
  // and demuxers' blocks): the arena can neither merge nor shrink them away.
  std::vector<void*> pictures, kept;
  for (int i = 0; i < kPictures; ++i) {
    pictures.push_back(allocate(kPicture));
    std::memset(pictures.back(), 1, kPicture);
    kept.push_back(allocate(1024));
  }
  for (void* p : pictures) std::free(p);
  const size_t before = Resident();
  ReturnFreedMemory();
  const size_t after = Resident();
  EXPECT_LT(after + kPictures * kPicture / 2, before)
      << "resident " << before / 1024 << " KB before, " << after / 1024 << " KB after";
  for (void* k : kept) std::free(k);
#endif
}

}  // namespace
