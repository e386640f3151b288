#pragma once
// The C library's allocator and the way libvlc works. Every play makes a new
// libvlc player and with it new threads: the input, a decoder per stream,
// the video output and, for the OpenGL output on Mesa's software renderer,
// one drawing thread per processor core. glibc gives threads arenas of their
// own (up to eight per core) and keeps what is freed inside an arena as
// resident memory; and once a large block has been freed it serves blocks
// up to that size from the arenas too. Each zap's pictures and textures
// (hundreds of kilobytes to megabytes each) landed in whichever arenas its
// threads got, so over an evening of zaps every arena came to hold its own
// peak: gigabytes, with less than a hundred megabytes in use.
// Few arenas shared by all threads, and large blocks always in pages of
// their own (back to the system the moment they are freed), keep the
// program's memory flat. Nothing waits for it: no arena is walked later.

// The arenas every thread shares.
inline constexpr int kMallocArenas = 2;
// Blocks from this size up get pages of their own: a picture of standard
// definition (720x576, 4:2:0) is 622 KB; the demuxers' and packetizers'
// blocks stay well below.
inline constexpr int kMallocOwnPagesFrom = 256 * 1024;

// Sets both up. Called first thing in main, while the program has only its
// main thread (an arena made before stays).
void SetUpMalloc();
