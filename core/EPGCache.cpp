#include "EPGCache.h"

#include <exception>

#include "CacheFile.h"
#include "Log.h"
#include "Options.h"
#include "Paths.h"
#include "WordTables.h"

namespace {

// Stream and client runs show another instance's boxes: their data is not
// this PC's to keep.
bool ModeKeepsData(const TOptions& Opt) {
  return Opt.save_all_data && (Opt.mode == pmLive || Opt.mode == pmServer);
}

}  // namespace

std::string EPGCacheFileName() { return GetDataFolder() + "Lumivo.dat"; }

int LoadEPG(TOptions& Opt, const std::string& FileName) {
  if (!ModeKeepsData(Opt)) return 0;
  try {
    return ReadCacheFile(FileName, Opt.Boxes);
  } catch (...) {
    // An unreadable cache only costs the data; the boxes fetch it again.
    return 0;
  }
}

bool SaveEPG(const TOptions& Opt, const std::string& FileName,
             const std::function<void(const std::string&)>& Status) {
  if (!ModeKeepsData(Opt)) return false;
  // A box that never started has nothing newer than the file holds.
  auto chosen = Opt.CurrentBox();
  if (!chosen || chosen->NotStarted) return false;
  try {
    if (Status)
      Status("saving data...");
    else
      Log(lcFunc, "saving data...");
    return WriteCacheFile(FileName, Opt.Boxes);
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("SaveEPG(), ") + e.what());
  } catch (...) {
    Log(lcFunc, "SaveEPG(), unknown error");
  }
  return false;
}
