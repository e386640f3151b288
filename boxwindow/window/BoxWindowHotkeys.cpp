// The hotkeys' actions (HandleHotkey): the key's action from the hotkey
// manager, the OSD filter, then the action's row of the table below.
// Every key found is logged ("HOTKEY: <action> (<key>)") before it acts.
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string_view>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "FrmLumivo.h"
#include "FrmOSD_Audio.h"
#include "FrmOSD_KelboOSD.h"
#include "FrmOSD_Numbers.h"
#include "FrmOSD_Telnet.h"
#include "Host.h"
#include "HotkeyManager.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "OSDForms.h"
#include "Log.h"
#include "Options.h"
#include "VLC.h"
#include "WindowHandler.h"
#include "WordTables.h"

namespace {

// An action: runs on the window and answers whether the key counts as used.
using TAction = bool (*)(TBoxWindow& W, const TKeyPress& Key);

struct TActionRow {
  std::string_view Name;
  TAction Run;
};

// The actions that go on while an OSD other than the info bar is shown.
constexpr std::string_view kPassShownOSD[] = {"key_osd_close",   "key_reset_epgdata",
                                              "key_stop_epgdata", "key_update_epgdata_channel",
                                              "key_stayontop",   "key_copy_url"};


bool Zap(TBoxWindow& W, const std::shared_ptr<TChannel>& Channel) {
  if (!Channel) return true;
  try {
    W.ZapTo(Channel);
  } catch (...) {
    // A zap that fails shows it in the status line; the key is used.
  }
  return true;
}

// The channel of the current bouquet Step places from the control bar
// combo's selection; none past either end or without a selection. The
// combo, not the playing channel: after a look into another bouquet the
// playing channel is not in the current one.
std::shared_ptr<TChannel> Neighbour(const TBoxWindow& W, int Step) {
  if (!W.Box || !W.Box->HasCurrentBouquet() || !W.BoxControl) return nullptr;
  const int at = W.BoxControl->SelectedChannel();
  if (at < 0) return nullptr;
  const std::shared_ptr<TBouquet> bouquet = W.Box->CurrentBouquet();
  const auto lock = W.Box->LockModel();
  return bouquet->GetChannel(at + Step);
}

bool ZapUp(TBoxWindow& W, const TKeyPress&) { return Zap(W, Neighbour(W, -1)); }
bool ZapDown(TBoxWindow& W, const TKeyPress&) { return Zap(W, Neighbour(W, 1)); }
bool LastChannel(TBoxWindow& W, const TKeyPress&) {
  return Zap(W, W.Box ? W.Box->PreviousChannel : nullptr);
}

bool Fullscreen(TBoxWindow&, const TKeyPress&) {
  if (WindowHandler) WindowHandler->ToggleFullscreenActive();
  return false;
}

bool Volume(TBoxWindow& W, int Step) {
  if (W.IsMuted()) return false;
  W.SetVolume(std::clamp(W.Volume() + Step, 0, 100));
  W.ShowInfoBar();
  return false;
}
bool VolumeUp(TBoxWindow& W, const TKeyPress&) { return Volume(W, TBoxWindow::kVolumeStep); }
bool VolumeDown(TBoxWindow& W, const TKeyPress&) { return Volume(W, -TBoxWindow::kVolumeStep); }
// The menu command of Command. A key that Used marks as used goes no
// further, and the messages the command left are handled first.
template <void (IBoxMenuCommands::*Command)(), bool Used = false>
bool MenuCommand(TBoxWindow& W, const TKeyPress&) {
  (W.MenuCommands.get()->*Command)();
  if (Used) PumpMessages();
  return Used;
}

// The next of the table's entries for the playing player, and of Menu only
// its item ticked; nothing without a player.
template <int TBoxWindow::*Index, void (TLibVLC::*Set)(const std::string&)>
bool NextPicture(TBoxWindow& W, TWordTable Values, QMenu* Menu) {
  TLibVLC* play = W.PlayingPlayer();
  if (!play || Values.empty()) return false;
  W.*Index = (W.*Index + 1) % static_cast<int>(Values.size());
  (play->*Set)(std::string(LookupWord(Values, W.*Index)));
  TBoxMenu::CheckOnly(Menu, W.*Index);
  return false;
}
bool AspectRatio(TBoxWindow& W, const TKeyPress&) {
  return NextPicture<&TBoxWindow::AspectRatioIndex, &TLibVLC::SetAspectRatio>(
      W, AspectRatioValues, W.BoxMenu->VideoAR);
}
bool Crop(TBoxWindow& W, const TKeyPress&) {
  return NextPicture<&TBoxWindow::CropIndex, &TLibVLC::SetCropGeometry>(W, CropValues,
                                                                       W.BoxMenu->VideoCrop);
}

// The next item of the menu's "Window AR".
bool WindowSize(TBoxWindow& W, const TKeyPress&) {
  if (FullscreenActive) return false;
  W.WindowSizeIndex = (W.WindowSizeIndex + 1) % static_cast<int>(std::size(TBoxWindow::kWindowSizes));
  W.MenuCommands->WindowARClick(W.WindowSizeIndex);
  return false;
}

template <int Box>
bool SelectBox(TBoxWindow& W, const TKeyPress&) {
  if (!Options || Options->Boxes.Count() <= Box) return false;
  W.TimerSelectBoxTag = Box;
  W.TimerSelectBox->start();
  return false;
}

bool SleepStep(TBoxWindow&, const TKeyPress&) {
  if (FrmLumivo) FrmLumivo->SleepStep();
  return false;
}

bool RecordToggle(TBoxWindow& W, const TKeyPress&) {
  if (!Options || !Options->record_active) return false;
  if (Options->Recording.Recording)
    W.BtnRecordONClick(true);
  else
    W.BtnRecordOffClick(true);
  return false;
}

// The control bar's pause button.
bool Pause(TBoxWindow& W, const TKeyPress&) {
  W.BoxControl->BtnPlayClick(W.BoxControl->BtnPause);
  return true;
}

bool OSDInfo(TBoxWindow& W, const TKeyPress&) {
  W.BoxVideo->OSD->HideAll();
  W.ShowInfoBar();
  return false;
}
bool OSDBouquets(TBoxWindow& W, const TKeyPress&) {
  W.ShowBouquetList();
  return false;
}
bool OSDChannels(TBoxWindow& W, const TKeyPress&) {
  W.ShowChannelList();
  return false;
}
bool OSDTimerlist(TBoxWindow& W, const TKeyPress&) {
  W.ShowTimerList();
  return false;
}
// The box OSD viewer (the menu's "Box OSD") over no other OSD.
bool OSDKelbo(TBoxWindow& W, const TKeyPress&) {
  W.BoxVideo->OSD->HideAll();
  W.MenuCommands->KelboOSD1Click();
  return false;
}
bool OSDChannelPrograms(TBoxWindow& W, const TKeyPress&) {
  W.ShowProgramList();
  return false;
}
// Left shows the bar only over the bare video; Right also refreshes a shown
// bar.
bool InfoLeft(TBoxWindow& W, const TKeyPress&) {
  if (!W.BoxVideo->OSD->AnyShowing()) W.ShowInfoBar();
  return false;
}
bool InfoRight(TBoxWindow& W, const TKeyPress&) {
  W.ShowInfoBar();
  return false;
}

bool OpenOptions(TBoxWindow& W, const TKeyPress&) {
  W.MenuCommands->Options1Click();
  return false;
}

bool OSDClose(TBoxWindow& W, const TKeyPress&) {
  TBoxOSD& osd = *W.BoxVideo->OSD;
  // The telnet console keeps the keys.
  if (!(osd.Telnet && osd.Telnet->IsShown())) osd.HideAll();
  return false;
}

bool CopyURL(TBoxWindow& W, const TKeyPress&) {
  W.MenuCommands->CopyLiveURL1Click();
  return true;
}

bool Number(TBoxWindow& W, const TKeyPress& Key);
bool OSDAudio(TBoxWindow& W, const TKeyPress& Key);
bool NumberUp(TBoxWindow& W, const TKeyPress& Key);
bool NumberDown(TBoxWindow& W, const TKeyPress& Key);

// Every action of the hotkey table the window acts on; the mouse rows,
// key_enter, key_delete and key_sort_chprograms act only inside the OSD
// forms.
constexpr TActionRow kActions[] = {
    {"key_options", OpenOptions},
    {"key_osd_close", OSDClose},
    {"key_osd_info", OSDInfo},
    {"key_osd_bouquets", OSDBouquets},
    {"key_osd_channels", OSDChannels},
    {"key_osd_audio", OSDAudio},
    {"key_osd_timerlist", OSDTimerlist},
    {"key_osd_channelprog", OSDChannelPrograms},
    {"key_osd_kelbo", OSDKelbo},
    {"key_osd_telnet", MenuCommand<&IBoxMenuCommands::Telnet1Click>},
    {"key_stream_record", RecordToggle},
    {"key_mute", MenuCommand<&IBoxMenuCommands::VLCMute1Click>},
    {"key_ar_video", AspectRatio},
    {"key_crop_video", Crop},
    {"key_ar_window", WindowSize},
    {"key_snapshot", MenuCommand<&IBoxMenuCommands::SnapshotClick>},
    {"key_videoonly", MenuCommand<&IBoxMenuCommands::VideoOnly1Click>},
    {"key_volup", VolumeUp},
    {"key_voldn", VolumeDown},
    {"key_sleep", SleepStep},
    {"key_stayontop", MenuCommand<&IBoxMenuCommands::alwaysontop1Click>},
    {"key_selectbox1", SelectBox<0>},
    {"key_selectbox2", SelectBox<1>},
    {"key_selectbox3", SelectBox<2>},
    {"key_selectbox4", SelectBox<3>},
    {"key_selectbox5", SelectBox<4>},
    {"key_selectbox6", SelectBox<5>},
    {"key_stream_play", MenuCommand<&IBoxMenuCommands::VLCPlay1Click, true>},
    {"key_stream_stop", MenuCommand<&IBoxMenuCommands::VLCStop1Click, true>},
    {"key_stream_restart", MenuCommand<&IBoxMenuCommands::VLCRestart1Click, true>},
    {"key_stream_mode", MenuCommand<&IBoxMenuCommands::UDPStream1Click, true>},
    {"key_stop_epgdata", MenuCommand<&IBoxMenuCommands::StopEPG1Click, true>},
    {"key_reset_epgdata", MenuCommand<&IBoxMenuCommands::ResetEPG1Click, true>},
    {"key_update_epgdata_channel", MenuCommand<&IBoxMenuCommands::UpdateEPGNow1Click, true>},
    {"key_copy_url", CopyURL},
    {"key_up", NumberUp},
    {"key_down", NumberDown},
    {"key_left", InfoLeft},
    {"key_right", InfoRight},
    {"key_fullscreen", Fullscreen},
    {"key_stream_pause", Pause},
    {"key_zap_up", ZapUp},
    {"key_zap_down", ZapDown},
    {"key_last_channel", LastChannel},
    {"key_number", Number},
};

const TActionRow* FindAction(std::string_view Name) {
  for (const TActionRow& row : kActions)
    if (row.Name == Name) return &row;
  return nullptr;
}

// A digit key that the user bound to another action runs that action;
// otherwise the number entry takes the digit.
bool Number(TBoxWindow& W, const TKeyPress& Key) {
  TBoxOSD& osd = *W.BoxVideo->OSD;
  if (!(osd.Numbers && osd.Numbers->IsShown()) && HotkeyManager) {
    const THotKeyLumivo* bound = HotkeyManager->FindHotkey(Key.Modifiers, Key.VirtualKey, true);
    if (bound && bound->Name != "key_number")
      if (const TActionRow* row = FindAction(bound->Name)) return row->Run(W, Key);
  }
  if (TFrmOSD_Numbers* numbers = NumbersForm(&osd); numbers && W.Box)
    numbers->ShowNumbers(W.Box, Key.VirtualKey, -1, true, FullscreenActive);
  return true;
}

bool OSDAudio(TBoxWindow& W, const TKeyPress&) {
  TBoxOSD& osd = *W.BoxVideo->OSD;
  osd.HideAll();
  if (TFrmOSD_Audio* audio = AudioForm(&osd)) audio->ShowAudio(W.Box, false, FullscreenActive);
  return false;
}

// The number entry, opened with the current channel's number (its global
// index + 1).
bool OpenNumbers(TBoxWindow& W) {
  TFrmOSD_Numbers* numbers = NumbersForm(W.BoxVideo->OSD.get());
  if (!numbers || numbers->IsShown() || !W.Box || !W.Box->HasCurrentChannel()) return false;
  const std::shared_ptr<TChannel> channel = W.Box->CurrentChannel();
  int number = 0;
  {
    const auto lock = W.Box->LockModel();
    number = channel->GlobalIndex + 1;
  }
  numbers->ShowNumbers(W.Box, 0, number, true, FullscreenActive);
  return false;
}
bool NumberUp(TBoxWindow& W, const TKeyPress&) { return OpenNumbers(W); }
// Down opens it only over the bare video.
bool NumberDown(TBoxWindow& W, const TKeyPress&) {
  if (W.BoxVideo->OSD->AnyShowing()) return false;
  return OpenNumbers(W);
}

}  // namespace

bool TBoxWindow::HandleHotkey(const TKeyPress& Key) {
  // Nothing while the box OSD viewer's keypad shows (it takes the keys).
  if (const TFrmOSD_KelboOSD* viewer = KelboOSDForm(OSD()); viewer && viewer->KeypadShown())
    return false;
  if (!HotkeyManager) return false;
  const THotKeyLumivo* edit = HotkeyManager->FindHotkey(Key.Modifiers, Key.VirtualKey, false);
  if (!edit) return false;
  Log(lcFunc, "HOTKEY: " + edit->Name + " (" + edit->text().toStdString() + ")");
  const TBoxOSD& osd = *BoxVideo->OSD;
  if (osd.AnyShowing() && !(osd.Info && osd.Info->IsShown()) &&
      std::find(std::begin(kPassShownOSD), std::end(kPassShownOSD), edit->Name) ==
          std::end(kPassShownOSD))
    return false;
  const TActionRow* row = FindAction(edit->Name);
  return row && row->Run(*this, Key);
}
