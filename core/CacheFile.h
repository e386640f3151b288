#pragma once
// The cache file Lumivo.dat: the bouquets, channels and programmes of every
// box, kept from one run to the next. It holds the box records back to back,
// uncompressed, each ending with the box's name. GUI thread (the main form
// writes it at close and reads it at start); the boxes' EPG threads must not
// run while it is read.

#include <string>

#include "Kelbo.h"

// Writes the record of every box, in list order, and replaces the file
// atomically (a crash never leaves half a file). A box whose record cannot
// be made ends the walk; the boxes before it are written. False (logged as
// "SaveEPG(), " and the cause) when the file cannot be written; the old
// file then stays. A folder (or anything else but a file) in the file's
// place is left alone and logged as "SaveEPG(), <file> is a directory, not
// written". A link to the file stays a link.
bool WriteCacheFile(const std::string& FileName, const TKelboes& Boxes);

// Reads the file and gives each record to the box whose name it carries
// (the first such box not yet given one), whatever its position now; a
// record whose box is gone is skipped. Reading ends at the first broken
// record: the boxes given a record before it keep it, every other box stays
// exactly as it was. Each box given a record gets DataLoaded true. Returns
// how many boxes were given one (0 also when the file is missing; a folder
// in its place is logged as "LoadEPG(), <file> is a directory, not read").
int ReadCacheFile(const std::string& FileName, TKelboes& Boxes);

// The largest cache file that is read.
inline constexpr size_t kMaxCacheFileBytes = size_t{1} << 30;
