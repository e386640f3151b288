#include "CacheFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <vector>

#include "BinaryStream.h"
#include "IniFile.h"
#include "Log.h"

namespace {

// What stands in the cache file's place when it is no file to read or
// replace ("a directory", "not a regular file"); empty for a regular file or
// none at all. Links are followed: a link to a file is a file.
std::string NotAFile(const std::string& FileName) {
  struct stat st{};
  if (::stat(FileName.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  return S_ISDIR(st.st_mode) ? "a directory" : "not a regular file";
}

}  // namespace

bool WriteCacheFile(const std::string& FileName, const TKelboes& Boxes) {
  TByteWriter all;
  for (const auto& item : Boxes) {
    try {
      // Each box into a writer of its own: a failure never leaves half a
      // record in the file.
      TByteWriter one;
      item.Object->WriteToStream(one);
      all.WriteRaw(one.Bytes());
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("SaveEPG(), ") + e.what());
      break;
    }
  }
  // Renamed over a folder, the new file would fail with a bare "Is a
  // directory"; say what is in the way instead.
  if (const std::string what = NotAFile(FileName); !what.empty()) {
    Log(lcFunc, "SaveEPG(), " + FileName + " is " + what + ", not written");
    return false;
  }
  if (WriteFileAtomic(FileName, all.Bytes(), 0600)) return true;
  Log(lcFunc, "SaveEPG(), " + FileName + ": " + std::strerror(errno));
  return false;
}

int ReadCacheFile(const std::string& FileName, TKelboes& Boxes) {
  if (const std::string what = NotAFile(FileName); !what.empty()) {
    Log(lcFunc, "LoadEPG(), " + FileName + " is " + what + ", not read");
    return 0;
  }
  std::ifstream in(FileName, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxCacheFileBytes) {
    Log(lcFunc, "LoadEPG(), " + FileName + " is too large, not read");
    return 0;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return 0;

  TByteReader reader(bytes);
  std::vector<bool> given(static_cast<size_t>(Boxes.Count()), false);
  int loaded = 0;
  while (!reader.AtEnd()) {
    TBouquets bouquets;
    std::string name;
    if (!TKelbo::ReadRecord(reader, bouquets, name)) {
      Log(lcFunc, "LoadEPG(), " + FileName + ": broken record, loading ends");
      break;
    }
    for (int i = 0; i < Boxes.Count(); ++i) {
      auto box = Boxes.Get(i);
      if (given[static_cast<size_t>(i)] || box->name != name) continue;
      box->TakeRecord(std::move(bouquets), std::move(name));
      box->DataLoaded = true;
      given[static_cast<size_t>(i)] = true;
      ++loaded;
      break;
    }
  }
  return loaded;
}
