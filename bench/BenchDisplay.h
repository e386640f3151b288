#pragma once
// The benchmarks that show libvlc's pictures need an X server: without one
// they run themselves again under a virtual one.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// No DISPLAY: execs the same command under xvfb-run (once; the child finds
// LUMIVO_BENCH_XVFB set). Returns only when there is a display, or when
// xvfb-run could not be started (then with a note).
inline void RunUnderXvfb(int argc, char** argv) {
  if (std::getenv("DISPLAY") || std::getenv("LUMIVO_BENCH_XVFB")) return;
  setenv("LUMIVO_BENCH_XVFB", "1", 1);
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                             const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1280x720x24 -r")};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  std::printf("note: no DISPLAY and no xvfb-run: libvlc shows no picture\n");
}

}  // namespace bench
