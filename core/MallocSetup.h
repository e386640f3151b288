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
// Few arenas shared by all threads keep the program's memory flat; and a
// fixed threshold for pages of their own, which glibc no longer raises after
// a large block is freed, sends blocks larger than any picture back to the
// system the moment they are freed.
// Pictures stay below it: libvlc's video filters (the deinterlacer, the
// picture adjustment) take a new picture for every frame they make, 25 or
// 50 times a second, and a picture with pages of its own costs a map, a page
// fault for each of its pages and an unmap every time; from an arena the
// same blocks come back warm, frame after frame. What a stopped channel's
// pictures leave free in the arenas goes back to the system once the last
// stop is done (ReturnFreedMemory, on the stop's own thread: nothing waits
// for it).

// The arenas every thread shares.
inline constexpr int kMallocArenas = 2;
// Blocks from this size up get pages of their own: the largest picture of a
// broadcast (1920x1088, 4:2:0) is 3.1 MB, one of standard definition
// (720x576) 622 KB.
inline constexpr int kMallocOwnPagesFrom = 4 * 1024 * 1024;

// Sets both up. Called first thing in main, while the program has only its
// main thread (an arena made before stays).
void SetUpMalloc();

// Gives the arenas' free pages back to the system. Called on a player's
// stop thread once the last stop is done: the pictures of the channel that
// stopped go back, not kept for the next until the arenas' peak.
void ReturnFreedMemory();
