// Client mode's set-up at the session start: the server's box list, read
// box by box into a list of its own, takes the place of the client's list
// whole or not at all. GUI thread only.
#include "BoxMenu.h"
#include "BoxWindow.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "BinaryStream.h"
#include "BoxMenu.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "WindowHandler.h"

using namespace boxwindow_parts;

namespace {

// The server's answers are trusted no further than this: a count above it
// is refused before a single box is asked for.
constexpr int32_t kMaxServerBoxes = 1000;
// The first two questions to a server: it answers at once or not at all.
constexpr int kServerQuestionMs = 2000;

// One text answer of the server; empty after a failure (logged by the
// connection).
std::string FetchText(TIEHTTP& Http, const std::string& URL) {
  Log(lcHTTP, URL);
  if (!Http.Get(URL)) return {};
  return TrimWhite(Http.AnswerText());
}

}  // namespace

// The server's box list comes into a list of its own and replaces
// Options.Boxes only once it is complete and the server's count and index
// fit it; until then the old list, and every window on it, stays as it was.
// The requests go through a connection of this set-up rather than the
// window's box: a client need not have a box of its own, and a record's
// bytes must reach the inflater untrimmed.
bool TBoxWindow::SetUpClientMode() {
  // The menus and the control bar follow ModeChanged.
  ShowBoxesPage(false);
  emit ModeChanged(pmClient);
  const std::string gettingData = "getting data from server...";
  SplashText(gettingData);
  SetStatus(gettingData, true);

  const std::shared_ptr<TServerItem> server = CurrentServer();
  if (!server) return InitFailed("no server chosen!");
  const std::string hostPort = ServerHostPort(*server);
  TIEHTTP http;
  http.SetCredentials(server->user, server->pass);
  http.SetTimeoutMs(kServerQuestionMs);

  std::string url;
  BuildInfoURL(hostPort, "mode", "", url);
  if (FetchText(http, url) != "server") return InitFailed("server not found or wrong user/pass!");

  BuildInfoURL(hostPort, "kelbo_anz", "", url);
  int64_t count = 0;
  server->Reachable = ParseWhole(FetchText(http, url), count, INT64_MIN, INT64_MAX, {TBlanks::White});
  if (!server->Reachable) return InitFailed("server not found or wrong user/pass!");
  if (count < 1 || count > kMaxServerBoxes)
    return InitFailed("server has no valid box count (" + std::to_string(count) + ")!");

  http.SetTimeoutMs(kServerObjectMs);
  TKelboes boxes;
  for (int32_t i = 0; i < count; ++i) {
    BuildObjectURL(hostPort, "kelbo", std::to_string(i), url);
    std::string plain;
    if (!FetchRecord(http, url, plain))
      return InitFailed("box " + std::to_string(i) + " could not be read from server!");
    auto box = std::make_shared<TKelbo>();
    TByteReader reader(plain);
    if (!box->ReadFromStream(reader) || !reader.AtEnd())
      return InitFailed("box " + std::to_string(i) + " from server is broken!");
    box->Index = i;
    std::string name = box->name;
    boxes.Add(std::move(name), std::move(box));
  }

  BuildInfoURL(hostPort, "kelbo_index", "", url);
  int64_t index = -1;
  if (!ParseWhole(FetchText(http, url), index, INT64_MIN, INT64_MAX, {TBlanks::White}) ||
      index < 0 || index >= count)
    return InitFailed("server has no valid box index!");

  // The swap. Every window is on the new list before anything pumps
  // messages again (stopping a thread does), and the old boxes live on
  // until their threads and players have ended: no handler ever sees a
  // window on a box that is gone. The windows' statistics threads read
  // their window's box under WindowLock: the whole swap is one step for
  // them.
  // The OSD forms hold the shown box and read it on their timers: they
  // hide (and pump) before the old boxes go.
  if (TBoxOSD* osd = OSD()) osd->HideAll();
  Options->kelbo_count = static_cast<int32_t>(count);
  Options->kelbo_index = static_cast<int32_t>(index);
  TKelboes old;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    old = std::move(Options->Boxes);
    Options->Boxes = std::move(boxes);
    const auto replacement = [&old](TKelbo* Shown) -> TKelbo* {
      if (!Shown || old.IndexOf(Shown) < 0) return Shown;
      return Options->Boxes.Get(Shown->Index).get();
    };
    if (WindowHandler)
      for (const auto& entry : WindowHandler->Entries())
        if (entry.Window != this)
          entry.Window->SetWindowBox(replacement(entry.Window->WindowBox()));
    SetWindowBox(Options->Boxes.Get(static_cast<int>(index)).get());
  }
  if (WindowHandler && Box) WindowHandler->SetActiveBox(*Box);
  for (const auto& item : old) {
    // A box of the old list was never started here, but its threads and
    // players must end before it goes.
    item.Object->StopEPGThread();
    FreeVLCInstances(*item.Object);
  }
  BoxMenu->BuildPerBoxMenus();
  BoxMenu->BuildCompressionMenu();
  return true;
}

