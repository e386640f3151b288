// The box window's input off screen, on a box of the simulator
// (ZapFixture.h): each filter of the key's and the mouse's way, the offer
// to the OSD forms (fakes made through the form factory), the hotkeys'
// actions with the default keys, and the input hook that turns Qt's events
// into the window's input events.
//
// The window records the operations an action calls instead of running
// them; what the window keeps itself (volume, indexes, timers) is read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "FrmOptions.h"
#include "HookEvents.h"
#include "HotkeyCodes.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "Settings.h"
#include "InputHook.h"
#include "ZapFixture.h"

namespace input_test {

using namespace zap_test;

// An OSD form that records the keys and wheel notches offered to it and
// takes keys when told.
class TFakeForm : public TOSDPanel {
 public:
  TFakeForm(TOSDKind Kind, QWidget* Panel, std::vector<TOSDKind>& Offers)
      : TOSDPanel(Panel), Kind(Kind), FOffers(Offers) {}
  bool HandleKey(const TKeyPress&) override {
    FOffers.push_back(Kind);
    return TakesKeys;
  }
  void HandleWheel(bool Down) override { Wheel.push_back(Down); }
  const TOSDKind Kind;
  bool TakesKeys = false;
  std::vector<bool> Wheel;

 private:
  std::vector<TOSDKind>& FOffers;
};

// The window with its stream, zap, record and full-screen operations
// recorded.
class TInputWindow : public TBoxWindow {
 public:
  explicit TInputWindow(const TOSDFormFactory& Forms) : TBoxWindow(nullptr, Forms) {}
  bool ZapTo(std::shared_ptr<TChannel> Channel) override {
    Calls.push_back("ZapTo " + Channel->Name);
    return true;
  }
  void ToggleFullscreen() override { Calls.push_back("ToggleFullscreen"); }
  void PlayStream() override { Calls.push_back("PlayStream"); }
  void StopStream() override { Calls.push_back("StopStream"); }
  void RestartStream() override { Calls.push_back("RestartStream"); }
  void PauseOrTimeshift() override { Calls.push_back("PauseOrTimeshift"); }
  void BtnRecordOffClick(bool ByUser) override {
    Calls.push_back(ByUser ? "BtnRecordOffClick(true)" : "BtnRecordOffClick(false)");
  }
  void BtnRecordONClick(bool ByUser) override {
    Calls.push_back(ByUser ? "BtnRecordONClick(true)" : "BtnRecordONClick(false)");
  }
  std::vector<std::string> Calls;
};

class BoxWindowInput : public ZapTest {
 protected:
  BoxWindowInput() { BoxAddress = "127.0.0.140"; }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    Opt->draganddrop = true;
    Opt->record_active = true;
    Window.reset();
    auto* window = new TInputWindow([this](TOSDKind Kind, QWidget* Panel) {
      auto* form = new TFakeForm(Kind, Panel, Offers);
      Forms[static_cast<int>(Kind)] = form;
      return form;
    });
    Window.reset(window);
    Input = window;
    Input->SetWindowBox(Box);
    // The control bar's pause button needs a channel in the combo.
    Input->BoxControl->FillChannels();
    Handler.RegisterMainWindow(Input);
    WindowHandler = &Handler;
    // The default keys, as the options dialog reads them.
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    Input->show();
    Input->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Input; }, 5000));
  }

  void TearDown() override {
    UnHookMouseKey();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    Input = nullptr;
    ZapTest::TearDown();
  }

  // A key press as the hook posts it, handled at once; the key block of a
  // key before it is over.
  void Press(int Key, int Modifiers = 0) {
    Input->KeyBlock.Clear();
    THookEvent event(KeyHookMsg(), Key, Modifiers, QCursor::pos());
    Input->WndProc(event);
  }
  void Mouse(int Message, const QPoint& At, int Angle = 0) {
    THookEvent event(MouseHookMsg(), Message, 0, At, Angle);
    Input->WndProc(event);
  }
  QPoint InVideo() const { return Input->BoxVideo->mapToGlobal(QPoint(40, 30)); }
  QPoint OutsideVideo() const { return Input->mapToGlobal(QPoint(1, 1)); }
  TFakeForm* Form(TOSDKind Kind) { return Forms[static_cast<int>(Kind)]; }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(Input->Calls);
    return calls;
  }

  TWindowHandler Handler;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
  TInputWindow* Input = nullptr;
  TFakeForm* Forms[10] = {};
  std::vector<TOSDKind> Offers;
};

constexpr int kPgUp = 33, kPgDn = 34, kEnd = 35, kHome = 36, kEsc = 27, kSpace = 32,
              kNum0 = 96, kBack = 8, kF1 = 112, kF8 = 119;

TEST_F(BoxWindowInput, EachKeyRunsItsActionAfterTheFilters) {
  const std::string first = ChannelAt(0, 0)->Name, second = ChannelAt(0, 1)->Name;
  struct Case {
    const char* Name;
    std::function<void()> State;  // set before the key, put back after it
    int Key, Modifiers;
    std::vector<std::string> Calls;
    std::function<void()> Undo = [] {};
  };
  const std::vector<Case> kCases = {
      {"PgDn zaps one channel down", [] {}, kPgDn, 0, {"ZapTo " + second}},
      {"PgUp on the first channel: nothing past the end", [] {}, kPgUp, 0, {}},
      {"PgUp from the second channel",
       [&] {
         Box->SetCurrentChannel(ChannelAt(0, 1));
         Input->BoxControl->SelectChannel(1);
       },
       kPgUp, 0, {"ZapTo " + first},
       [&] {
         Box->SetCurrentChannel(ChannelAt(0, 0));
         Input->BoxControl->SelectChannel(0);
       }},
      {"NUM0 without a previous channel: nothing", [] {}, kNum0, 0, {}},
      {"NUM0 goes back to the previous channel", [&] { Box->PreviousChannel = ChannelAt(0, 1); },
       kNum0, 0, {"ZapTo " + second}, [&] { Box->PreviousChannel = nullptr; }},
      {"Esc toggles full screen", [] {}, kEsc, 0, {"ToggleFullscreen"}},
      {"Space pauses or starts the time-shift", [] {}, kSpace, 0, {"PauseOrTimeshift"}},
      {"Ctrl+P plays", [] {}, 'P', kHotkeyCtrl, {"PlayStream"}},
      {"Ctrl+S stops", [] {}, 'S', kHotkeyCtrl, {"StopStream"}},
      {"Ctrl+R restarts", [] {}, 'R', kHotkeyCtrl, {"RestartStream"}},
      {"Z starts a recording", [] {}, 'Z', 0, {"BtnRecordOffClick(true)"}},
      {"Z stops the running one", [&] { Opt->Recording.Recording = true; }, 'Z', 0,
       {"BtnRecordONClick(true)"}, [&] { Opt->Recording.Recording = false; }},
      {"Z without record_active: nothing", [&] { Opt->record_active = false; }, 'Z', 0, {},
       [&] { Opt->record_active = true; }},
      {"Ctrl+U: the stream stops and the channel is zapped to again in the other "
       "transport",
       [] {}, 'U', kHotkeyCtrl, {"StopStream", "ZapTo " + first}},
      {"a key without an action", [] {}, 'Q', kHotkeyAlt, {}},
      {"Ctrl alone", [] {}, kVkControl, kHotkeyCtrl, {}},
      // The filters.
      {"in a menu loop", [&] { Input->InMenuLoop = true; }, kPgDn, 0, {},
       [&] { Input->InMenuLoop = false; }},
      {"while closing", [] { Closing = true; }, kPgDn, 0, {}, [] { Closing = false; }},
      {"while a switch runs", [] { SwitchBusy = true; }, kPgDn, 0, {},
       [] { SwitchBusy = false; }},
      {"disable_hotkeys in a window: the key works",
       [&] { Opt->disable_hotkeys = true; }, kPgDn, 0, {"ZapTo " + second},
       [&] { Opt->disable_hotkeys = false; }},
      {"disable_hotkeys in full screen: ignored",
       [&] {
         Opt->disable_hotkeys = true;
         FullscreenActive = true;
       },
       kPgDn, 0, {},
       [&] {
         Opt->disable_hotkeys = false;
         FullscreenActive = false;
       }},
      {"a form that takes the key", [&] { Form(TOSDKind::Numbers)->TakesKeys = true; }, kPgDn, 0,
       {}, [&] { Form(TOSDKind::Numbers)->TakesKeys = false; }},
      {"a shown list drops the zap", [&] { Form(TOSDKind::Channels)->ShowOSD(); }, kPgDn, 0, {},
       [&] { Form(TOSDKind::Channels)->hide(); }},
      {"the info bar shown: the zap goes on", [&] { Form(TOSDKind::Info)->ShowOSD(); }, kPgDn,
       0, {"ZapTo " + second}, [&] { Form(TOSDKind::Info)->hide(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.State();
    Logged();
    Press(c.Key, c.Modifiers);
    EXPECT_EQ(TakeCalls(), c.Calls);
    c.Undo();
  }
}

TEST_F(BoxWindowInput, ABackgroundWindowLogsWhyItDropsTheKey) {
  Opt->log_messages = true;
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
  Logged();
  Press(kPgDn);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_TRUE(Contains(Logged(), ") is in background (no fullscreen)!"));
  // In full screen every window takes the keys.
  FullscreenActive = true;
  Press(kEsc);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ToggleFullscreen"});
}

TEST_F(BoxWindowInput, KeysAreOfferedToTheFormsInTheirOrderThenToTheHotkeys) {
  Press(kPgDn);
  const std::vector<TOSDKind> kOrder = {
      TOSDKind::Telnet,  TOSDKind::KelboOSD, TOSDKind::Info,     TOSDKind::Details,
      TOSDKind::Channels, TOSDKind::ChannelPrograms, TOSDKind::Bouquets, TOSDKind::Audio,
      TOSDKind::Numbers, TOSDKind::Timerlist};
  EXPECT_EQ(Offers, kOrder);
  EXPECT_EQ(TakeCalls().size(), 1u);
  // The first form that takes the key ends its way.
  Offers.clear();
  Form(TOSDKind::Info)->TakesKeys = true;
  Form(TOSDKind::Channels)->TakesKeys = true;
  Press(kPgDn);
  EXPECT_EQ(Offers, (std::vector<TOSDKind>{TOSDKind::Telnet, TOSDKind::KelboOSD, TOSDKind::Info}));
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(BoxWindowInput, ASecondKeyWithinTheBlockIsDropped) {
  Opt->log_timer = true;
  Logged();
  THookEvent first(KeyHookMsg(), kPgDn, 0, QCursor::pos());
  Input->WndProc(first);
  THookEvent second(KeyHookMsg(), kPgDn, 0, QCursor::pos());
  Input->WndProc(second);
  EXPECT_EQ(TakeCalls().size(), 1u);
  EXPECT_TRUE(Contains(Logged(), "Hotkey blocked!"));
  // A key made once the block is over is taken.
  EXPECT_TRUE(WaitFor([&] { return !Input->KeyBlock.Active(); }, 2000));
  THookEvent third(KeyHookMsg(), kPgDn, 0, QCursor::pos());
  Input->WndProc(third);
  EXPECT_EQ(TakeCalls().size(), 1u);
}

// The block is measured between the presses, as the X server stamps them:
// a key pressed 100 ms after the last one is taken however soon after it
// the window gets to it (it was busy, going to full screen: both keys come
// in one go), and one pressed sooner is dropped however late it comes.
TEST_F(BoxWindowInput, TheBlockIsMeasuredBetweenThePresses) {
  struct TCase {
    const char* Name;
    TKeyTime First, Second;
    size_t Taken;
  };
  const TCase cases[] = {
      {"100 ms apart", {true, 5000}, {true, 5100}, 2},
      {"99 ms apart", {true, 5000}, {true, 5099}, 1},
      {"across the wrap of the stamps, 48 ms apart", {true, 0xFFFFFFF0u}, {true, 0x20}, 1},
      {"across the wrap of the stamps, 112 ms apart", {true, 0xFFFFFFF0u}, {true, 0x60}, 2},
      {"the second one's stamp the older one", {true, 5000}, {true, 4990}, 2},
      // A key the program made has no stamp to compare with the server's.
      {"a stamped one, then one made here", {true, 5000}, ProgramKeyTime(), 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TakeCalls();
    Input->KeyBlock.Clear();
    THookEvent first(KeyHookMsg(), kPgDn, 0, QCursor::pos());
    first.Pressed = c.First;
    THookEvent second(KeyHookMsg(), kPgDn, 0, QCursor::pos());
    second.Pressed = c.Second;
    Input->WndProc(first);
    Input->WndProc(second);
    EXPECT_EQ(TakeCalls().size(), c.Taken);
  }
}

TEST_F(BoxWindowInput, ActionsTheWindowKeepsItself) {
  // Volume and mute.
  Input->SetVolume(50);
  Press(kHome);
  EXPECT_EQ(Input->Volume(), 55);
  Press(kEnd);
  Press(kEnd);
  EXPECT_EQ(Input->Volume(), 45);
  Press('V');
  EXPECT_TRUE(Input->IsMuted());
  EXPECT_TRUE(Input->BoxMenu->VLCMute1->isChecked());
  Press(kHome);
  EXPECT_EQ(Input->Volume(), 45) << "no volume change while muted";
  Press('V');
  EXPECT_FALSE(Input->IsMuted());
  Input->SetVolume(98);
  Press(kHome);
  EXPECT_EQ(Input->Volume(), 100);

  // The box selection: box 2 exists, box 3 does not.
  Press(kF1 + 1, kHotkeyCtrl);
  EXPECT_TRUE(Input->TimerSelectBox->isActive());
  EXPECT_EQ(Input->TimerSelectBoxTag, 1);
  Input->TimerSelectBox->stop();
  Input->TimerSelectBoxTag = 0;
  Press(kF1 + 2, kHotkeyCtrl);
  EXPECT_FALSE(Input->TimerSelectBox->isActive());
  EXPECT_EQ(Input->TimerSelectBoxTag, 0);

  // The window sizes step through six and wrap; not in full screen.
  std::vector<QSize> sizes;
  for (int i = 0; i < 7; ++i) {
    Press('W');
    sizes.push_back(Input->BoxVideo->size());
  }
  const std::vector<QSize> kSizes = {{384, 288}, {768, 576}, {160, 90}, {320, 180},
                                     {640, 360}, {192, 144}, {384, 288}};
  EXPECT_EQ(sizes, kSizes);
  FullscreenActive = true;
  Press('W');
  EXPECT_EQ(Input->WindowSizeIndex, 1);
  FullscreenActive = false;

  // Always on top; the EPG grabber stopped and started again.
  Press(kF8);
  EXPECT_TRUE(Input->IsAlwaysOnTop());
  Press(kF8);
  EXPECT_FALSE(Input->IsAlwaysOnTop());
  // Video only and back.
  Press(kF8 + 1);
  EXPECT_TRUE(Input->IsVideoOnly());
  Press(kF8 + 1);
  EXPECT_FALSE(Input->IsVideoOnly());
  EPGStopped = false;
  Press('G', kHotkeyCtrl);
  EXPECT_TRUE(EPGStopped);
  Press('G', kHotkeyCtrl);
  EXPECT_FALSE(EPGStopped);
  Box->StopEPGThread();
}

// Page Up and Down step from the control bar combo's selection in the
// current bouquet, also after a look into another bouquet, which does not
// hold the playing channel.
TEST_F(BoxWindowInput, ZapKeysStepFromTheCombosSelection) {
  ASSERT_EQ(Input->BoxControl->SelectedChannel(), 0);
  Press(kPgDn);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ZapTo " + ChannelAt(0, 1)->Name});
  Press(kPgUp);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{}) << "nothing above the first";

  // A bouquet of two channels at least without the playing one.
  int other = -1;
  for (int b = 1; b < Box->BouquetCount() && other < 0; ++b) {
    const auto lock = Box->LockModel();
    const auto bouquet = Box->GetBouquet(b);
    if (bouquet->Channels.Count() >= 2 &&
        bouquet->IndexOfChannelId(Box->CurrentChannel()->ChannelID) < 0)
      other = b;
  }
  ASSERT_GE(other, 0);
  Input->SwitchBouquet(other, nullptr);
  ASSERT_EQ(Input->CurrentBouquet(), Box->GetBouquet(other));
  ASSERT_EQ(Input->BoxControl->SelectedChannel(), 0);
  Press(kPgDn);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ZapTo " + ChannelAt(other, 1)->Name});
  Input->BoxControl->SelectChannel(1);
  Press(kPgUp);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ZapTo " + ChannelAt(other, 0)->Name});
}

TEST_F(BoxWindowInput, PictureKeysNeedAPlayerAndCycleThroughTheSevenEntries) {
  Press('A');
  EXPECT_EQ(Input->AspectRatioIndex, 0) << "nothing without a player";
  StartEngine();
  // Of the menu only the reached entry is ticked.
  const auto ticked = [](const QMenu* Menu) {
    std::vector<int> positions;
    for (int i = 0; i < Menu->actions().size(); ++i)
      if (Menu->actions()[i]->isChecked()) positions.push_back(i);
    return positions;
  };
  std::vector<int> ratios;
  for (int i = 0; i < 7; ++i) {
    Press('A');
    ratios.push_back(Input->AspectRatioIndex);
    EXPECT_EQ(ticked(Input->BoxMenu->VideoAR), std::vector<int>{ratios.back()});
  }
  EXPECT_EQ(ratios, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
  Press('C');
  Press('C');
  EXPECT_EQ(Input->CropIndex, 2);
  EXPECT_EQ(ticked(Input->BoxMenu->VideoCrop), std::vector<int>{2});
}

TEST_F(BoxWindowInput, WithAListShownOnlyTheSixActionsGoOn) {
  Form(TOSDKind::Channels)->ShowOSD();
  Box->LiveURL = "http://127.0.0.140:31339/0,1,2";
  QGuiApplication::clipboard()->clear();
  Opt->log_epg = true;
  Logged();
  struct Case {
    const char* Name;
    int Key, Modifiers;
    std::function<bool()> Ran;
  };
  const std::vector<Case> kCases = {
      {"copy URL", 'C', kHotkeyCtrl,
       [] { return QGuiApplication::clipboard()->text() == "http://127.0.0.140:31339/0,1,2"; }},
      {"stay on top", kF8, 0, [&] { return Input->IsAlwaysOnTop(); }},
      {"stop EPG", 'G', kHotkeyCtrl, [] { return EPGStopped.load(); }},
      {"update the channel's EPG", 'I', kHotkeyCtrl,
       [&] { return Contains(Logged(), "Get EPG for " + ChannelAt(0, 0)->Name); }},
      {"reset EPG", 'E', kHotkeyCtrl,
       [&] { return Contains(Logged(), "HOTKEY: key_reset_epgdata (CTRL + E)"); }},
      // Last: it hides the list.
      {"close the OSDs", kBack, 0, [&] { return Form(TOSDKind::Channels)->isHidden(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Press(c.Key, c.Modifiers);
    EXPECT_TRUE(c.Ran());
  }
  // Everything else is dropped: the aspect ratio, the volume, a zap.
  Form(TOSDKind::Channels)->ShowOSD();
  Input->SetVolume(50);
  Press(kHome);
  Press(kPgDn);
  EXPECT_EQ(Input->Volume(), 50);
  EXPECT_TRUE(TakeCalls().empty());
  // The telnet console keeps the keys: the close leaves it.
  Form(TOSDKind::Telnet)->ShowOSD();
  Press(kBack);
  EXPECT_FALSE(Form(TOSDKind::Telnet)->isHidden());
  EXPECT_FALSE(Form(TOSDKind::Channels)->isHidden());
}

TEST_F(BoxWindowInput, ADigitBoundToAnActionRunsIt) {
  Press('5');
  EXPECT_TRUE(TakeCalls().empty()) << "the number entry's digit";
  THotKeyLumivo* edit = HotkeyManager->Edit(HotkeyActionRow("key_fullscreen"));
  ASSERT_TRUE(edit);
  std::string text;
  edit->SetHotKeyCode('5', text);
  Press('5');
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ToggleFullscreen"});
}

TEST_F(BoxWindowInput, MouseGestures) {
  Opt->log_messages = true;
  struct Case {
    const char* Name;
    std::function<void()> State;
    int Message;
    bool InTheVideo;
    std::vector<std::string> Calls;
    const char* Logs;  // empty: no line expected
    std::function<void()> Undo = [] {};
  };
  const std::vector<Case> kCases = {
      {"a double-click on the video", [] {}, kLeftDoubleClick, true, {"ToggleFullscreen"},
       "WM_LBUTTONDBLCLK on video (no fullscreen)"},
      {"a double-click beside the video", [] {}, kLeftDoubleClick, false, {}, ""},
      {"a double-click on an open list", [&] { Form(TOSDKind::Channels)->ShowOSD(); },
       kLeftDoubleClick, true, {}, "", [&] { Form(TOSDKind::Channels)->hide(); }},
      {"a double-click with the info bar", [&] { Form(TOSDKind::Info)->ShowOSD(); },
       kLeftDoubleClick, true, {"ToggleFullscreen"}, "WM_LBUTTONDBLCLK on video (no fullscreen)",
       [&] { Form(TOSDKind::Info)->hide(); }},
      {"a double-click in full screen", [] { FullscreenActive = true; }, kLeftDoubleClick, false,
       {"ToggleFullscreen"}, "WM_LBUTTONDBLCLK on video (fullscreen) self.handle=",
       [] { FullscreenActive = false; }},
      {"disable_hotkeys in full screen",
       [&] {
         Opt->disable_hotkeys = true;
         FullscreenActive = true;
       },
       kLeftDoubleClick, true, {}, "Hotkeys are disabled (fullscreen)!",
       [&] {
         Opt->disable_hotkeys = false;
         FullscreenActive = false;
       }},
      {"while closing", [] { Closing = true; }, kLeftDoubleClick, true, {}, "",
       [] { Closing = false; }},
      {"the middle button on the video", [] {}, kMiddleDown, true, {}, "WM_MBUTTONDOWN"},
      {"the middle button beside the video", [] {}, kMiddleDown, false, {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.State();
    Logged();
    Mouse(c.Message, c.InTheVideo ? InVideo() : OutsideVideo());
    EXPECT_EQ(TakeCalls(), c.Calls);
    const std::string log = Logged();
    if (*c.Logs) {
      EXPECT_TRUE(Contains(log, c.Logs)) << log;
    } else {
      EXPECT_FALSE(Contains(log, "WM_")) << log;
    }
    c.Undo();
  }
}

TEST_F(BoxWindowInput, ARightClickShowsThePopupOutOfTheInputsCall) {
  Opt->log_timer = true;
  Form(TOSDKind::Info)->ShowOSD();
  Logged();
  // The popup menu shows until it is closed: closed here once it is open.
  bool wasOpen = false;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!Input->BoxMenu->PopupMenu->isVisible()) return;
    wasOpen = Input->PopupShowing;
    Input->BoxMenu->PopupMenu->close();
  });
  closer.start();
  Mouse(kRightDown, InVideo());
  EXPECT_TRUE(Form(TOSDKind::Info)->isHidden()) << "the info bar gives way for a TV channel";
  EXPECT_TRUE(WaitFor([&] { return Contains(Logged(), "TimerPopUp"); }, 2000));
  EXPECT_TRUE(WaitFor([&] { return wasOpen; }, 5000)) << "the popup menu was shown";
  EXPECT_TRUE(WaitFor([&] { return !Input->PopupShowing; }, 5000)) << "its closing ends it";
}

TEST_F(BoxWindowInput, AWheelNotchChangesTheVolumeOnceOrScrollsTheShownList) {
  Input->SetVolume(50);
  const QPoint at = InVideo();
  Mouse(kWheel, at, 120);
  EXPECT_EQ(Input->Volume(), 55);
  Mouse(kWheel, at, 60);
  EXPECT_EQ(Input->Volume(), 55) << "half a notch";
  Mouse(kWheel, at, 60);
  EXPECT_EQ(Input->Volume(), 60);
  Mouse(kWheel, at, -240);
  EXPECT_EQ(Input->Volume(), 50);
  Mouse(kWheel, Input->mapToGlobal(QPoint(-50, -50)), 120);
  EXPECT_EQ(Input->Volume(), 50) << "outside the window";
  SwitchBusy = true;
  Mouse(kWheel, at, 120);
  SwitchBusy = false;
  EXPECT_EQ(Input->Volume(), 50) << "during a switch";
  Input->SetMute(true);
  Mouse(kWheel, at, 120);
  EXPECT_EQ(Input->Volume(), 50) << "muted";
  Input->SetMute(false);

  // The first shown list of the wheel's order takes the notch.
  Form(TOSDKind::Audio)->ShowOSD();
  Form(TOSDKind::Channels)->ShowOSD();
  Mouse(kWheel, at, -120);
  EXPECT_EQ(Form(TOSDKind::Channels)->Wheel, std::vector<bool>{true});
  EXPECT_TRUE(Form(TOSDKind::Audio)->Wheel.empty());
  EXPECT_EQ(Input->Volume(), 50);
}

TEST_F(BoxWindowInput, TheLeftButtonOnTheVideoStartsTheDragAndItsReleaseEndsIt) {
  int systemMoves = 0;
  Input->StartSystemMove = [&](QWindow*) {
    ++systemMoves;
    return true;
  };
  Mouse(kLeftDown, OutsideVideo());
  EXPECT_TRUE(Input->DragStop) << "beside the video";
  SwitchBusy = true;
  Mouse(kLeftDown, InVideo());
  SwitchBusy = false;
  EXPECT_TRUE(Input->DragStop) << "during a switch";
  Opt->draganddrop = false;
  Mouse(kLeftDown, InVideo());
  EXPECT_TRUE(Input->DragStop) << "draganddrop off";
  Opt->draganddrop = true;

  Mouse(kLeftDown, InVideo());
  EXPECT_FALSE(Input->DragStop);
  EXPECT_TRUE(Input->DragTimer->isActive());
  Mouse(kLeftUp, InVideo());
  EXPECT_TRUE(Input->DragStop);
  EXPECT_TRUE(WaitFor([&] { return !Input->DragTimer->isActive(); }, 2000));
  EXPECT_EQ(systemMoves, 0) << "the cursor never moved";
}

// Counts the key messages the hook posts to the object it filters.
struct TKeyMessageCounter : QObject {
  int& Count;
  explicit TKeyMessageCounter(int& C) : Count(C) {}
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == KeyHookMsg()) ++Count;
    return false;
  }
};

// Qt's own events through the hook: a key on a widget deep inside the
// window reaches the window once, though Qt offers it to the window's
// QWindow first and then to each parent of the widget.
TEST_F(BoxWindowInput, TheHookPostsEachKeyPressOnce) {
  auto* outer = new QWidget(Input);
  auto* inner = new QWidget(outer);
  inner->setFocusPolicy(Qt::StrongFocus);
  outer->show();
  inner->setFocus();
  int posted = 0;
  TKeyMessageCounter counter(posted);
  Input->installEventFilter(&counter);

  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == inner; }, 2000));
  QTest::keyClick(Input->windowHandle(), Qt::Key_PageDown);
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, 0) << "nothing before the hook is installed";

  HookMouseKey();
  QTest::keyClick(Input->windowHandle(), Qt::Key_PageDown);
  EXPECT_TRUE(WaitFor([&] { return posted > 0; }, 2000));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ZapTo " + ChannelAt(0, 1)->Name});

  // A key the program sends itself is no input.
  QKeyEvent own(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QCoreApplication::sendEvent(inner, &own);
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, 1);

  // A mouse click goes the same way; its release ends a drag.
  Input->DragStop = false;
  QTest::mouseClick(Input->windowHandle(), Qt::LeftButton, {}, inner->mapTo(Input, QPoint(2, 2)));
  EXPECT_TRUE(WaitFor([&] { return Input->DragStop; }, 2000));
  Input->removeEventFilter(&counter);
}

// A key that went to a modal dialog is the dialog's. Escape closes the
// options dialog opened in full screen; the window's message of that key
// comes after the dialog has gone and must not leave full screen too. The
// same key on the window does.
TEST_F(BoxWindowInput, TheEscapeThatClosedTheOptionsDoesNotLeaveFullScreen) {
  std::ofstream(Folder / "Lumivo.ini") << "[General]\nip_pc=127.0.0.1\n";
  TSettings settings((Folder / "Lumivo.ini").string());
  settings.LoadSettings(true);
  Options = Opt.get();
  auto dialog = std::make_unique<TFrmOptions>(settings, (Folder / "plugins/").string());
  int posted = 0;
  TKeyMessageCounter counter(posted);
  Input->installEventFilter(&counter);
  HookMouseKey();
  FullscreenActive = true;
  struct TCase {
    const char* Name;
    bool Dialog;
    std::vector<std::string> Calls;
  };
  for (const TCase& c : {TCase{"to the options dialog", true, {}},
                         TCase{"to the window", false, {"ToggleFullscreen"}}}) {
    SCOPED_TRACE(c.Name);
    posted = 0;
    Input->KeyBlock.Clear();
    QWidget* target = Input;
    if (c.Dialog) {
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
      ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());
      target = dialog.get();
    } else {
      Input->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(Input));
    }
    QTest::keyClick(target->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return posted > 0; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(TakeCalls(), c.Calls);
  }
  FullscreenActive = false;
  Input->removeEventFilter(&counter);
}

}  // namespace input_test
