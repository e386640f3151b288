// "Change Mode": the window's session ends, the settings take the new mode
// and a new session starts in it (also into the mode it had). GUI thread
// only; the session start pumps messages, and Starting keeps Close and a
// second mode change out until it has ended.
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "FrmLumivo.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "MenuClick.h"
#include "OSDForms.h"
#include "Options.h"
#include "OptionsSections.h"
#include "SettingsLists.h"
#include "VLCThread.h"
#include "WindowHandler.h"
#include "WordTables.h"

using namespace boxwindow_parts;

namespace {

// Leaving client mode: the list holds the server's boxes. The file's boxes
// (and the chosen one) take their place as new objects, and every window
// moves to the new box at its position before the server's boxes end: no
// handler ever sees a window on a box that is gone. The statistics threads
// read their window's box under WindowLock: the swap is one step for them.
void ReadOwnBoxes(TBoxWindow& Self, const TIniFile& Ini, TOptions& Opt) {
  TKelboes old;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock);
    old = std::move(Opt.Boxes);
    Opt.Boxes = TKelboes();
    ReadKelboes(Ini, Opt, true);
    const int count = Opt.Boxes.Count();
    Opt.kelbo_index = std::clamp(Ini.ReadInteger("General", "kelbo_index", 0), 0,
                                 std::max(0, count - 1));
    const auto replacement = [&](TKelbo* Shown) -> TKelbo* {
      if (!Shown || old.IndexOf(Shown) < 0) return Shown;
      return Opt.Boxes.Get(Shown->Index).get();
    };
    if (WindowHandler)
      for (const auto& entry : WindowHandler->Entries())
        if (entry.Window != &Self) entry.Window->SetWindowBox(replacement(entry.Window->WindowBox()));
    Self.SetWindowBox(replacement(Self.Box));
  }
  for (const auto& item : old) {
    item.Object->StopEPGThread();
    TBoxWindow::FreeVLCInstances(*item.Object);
  }
}

}  // namespace

void TBoxMenuCommands::ModeChange1Click(int Mode) {
  if (!Options || !FrmOptions || Mode < 0 || Mode >= static_cast<int>(ModeNames.size())) return;
  // The start-up or another mode change runs its session start.
  if (::Starting) return;
  TOptions& opt = *Options;
  TIniFile& ini = FrmOptions->IniFile();
  // From here until the new session has started (or failed): Close and a
  // second mode change are ignored while the waits below pump messages.
  ::Starting = true;
  const TMenuHourglass hourglass(true);
  const TFinally end([this] {
    ::Starting = false;
    W.TimerTime->start();
    if (W.TimerEPG) W.TimerEPG->start();
  });
  if (TBoxOSD* osd = W.OSD()) osd->HideAll();
  if (FrmLumivo) FrmLumivo->SaveEPG();
  W.TimerTime->stop();
  if (W.TimerEPG) W.TimerEPG->stop();
  MenuClickWait();
  W.StopStream();
  W.StopEPG(true);
  W.StopVLCThread();

  const int oldMode = opt.mode;
  TBoxMenu::CheckOnly(W.BoxMenu->ChangeMode1, Mode);
  opt.mode = static_cast<uint8_t>(Mode);
  W.BoxStatus->Mode = static_cast<TProgramMode>(Mode);
  Log(lcFunc, "Mode: " + std::string(ModeNames[Mode]));

  if (oldMode == pmClient)
    ReadOwnBoxes(W, ini, opt);
  else
    ReadKelboes(ini, opt, true);
  const std::shared_ptr<TKelbo> box = opt.CurrentBox();
  W.SetWindowBox(box.get());
  if (box) {
    box->DataLoaded = false;
    if (WindowHandler) WindowHandler->SetActiveBox(*box);
  }
  W.BoxMenu->BuildPerBoxMenus();
  W.BoxMenu->BuildCompressionMenu();
  // Client and stream mode never drive a box through its plug-in.
  if (box && DrivesBox(Mode)) box->BindInterface(nullptr);
  WriteGeneralOptions(ini, opt);
  FrmOptions->LoadSettings();
  opt.last_bouquet = 0;
  if (FrmLumivo) FrmLumivo->LoadEPG();
  W.InitKelbo(false);
}
