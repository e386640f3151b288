#include "MallocSetup.h"

#include <malloc.h>

void SetUpMalloc() {
  mallopt(M_ARENA_MAX, kMallocArenas);
  // A fixed threshold: glibc no longer raises it after each large block freed.
  mallopt(M_MMAP_THRESHOLD, kMallocOwnPagesFrom);
}

void ReturnFreedMemory() { malloc_trim(0); }
