// The Control and View menus' commands on a box window over the simulator
// (offscreen): the clipboard addresses, the folders and files opened, the
// sound switch, the picture settings that reach the player and the
// settings, the output restart under the busy flag, the window ticks and
// the video-only view, and the ticks a session start takes from the
// settings.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <map>
#include <stdexcept>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxStatus.h"
#include "BoxVideo.h"
#include "ComboBoxLumivo.h"
#include "Paths.h"
#include "ShellOpen.h"
#include "SwitchBusy.h"
#include "WordTables.h"
#include "ZapFixture.h"

namespace menuview_test {

using namespace zap_test;

// The positions of Menu's ticked items.
std::vector<int> Ticked(const QMenu* Menu) {
  std::vector<int> ticked;
  const QList<QAction*> actions = Menu->actions();
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i]->isChecked()) ticked.push_back(i);
  return ticked;
}

// Fixture over ZapTest: every test gets the window, box and settings from it, and every message
// box text is collected into Messages for the cases to check.
class MenuViewTest : public ZapTest {
 protected:
  MenuViewTest() {
    // A test that plays the box's stream (port 31339) has an address of its
    // own; the others stream from a free port.
    static const std::map<std::string, std::string> kPlaying = {
        {"PictureSettingsReachThePlayerTheSettingsAndTheTicks", "127.0.0.61"},
    };
    // The address and port are chosen in the constructor, before SetUp runs, by the running test's
    // name; a name missing from the map streams from port 0 on the shared address.
    const auto at = kPlaying.find(::testing::UnitTest::GetInstance()->current_test_info()->name());
    BoxStreamPort = at == kPlaying.end() ? 0 : 31339;
    BoxAddress = at == kPlaying.end() ? "127.0.0.60" : at->second;
  }

  void SetUp() override {
    ZapTest::SetUp();
    // Stops here after a fatal failure in the base setup, so the lines below never run on a
    // half-built fixture.
    if (HasFatalFailure()) return;
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    Menu = Window->BoxMenu;
    Commands = Window->MenuCommands.get();
    // Every test starts with a channel selected in the control bar's combo; the copy cases below
    // clear it to reach the no-selection path.
    ASSERT_TRUE(Window->ChannelComboHasSelection());
  }

  // Menu and Commands point into Window and are not owned here; they last only as long as that
  // window.
  TBoxMenu* Menu = nullptr;
  TBoxMenuCommands* Commands = nullptr;
  // Texts of the message boxes shown; the copy test clears it before each case.
  std::vector<std::string> Messages;
};

TEST_F(MenuViewTest, CopyURLCommandsCopyTheAddressOrSayWhatIsMissing) {
  using TCommand = void (TBoxMenuCommands::*)();
  // One row per command call: the settings and box index it runs with, whether the combo has a
  // selection, and what must end up on the clipboard and in the messages.
  struct Case {
    const char* name;
    TCommand command;
    std::string ipPc, internalPort, streamPort;
    int boxIndex;
    bool selection;
    std::string copied;   // empty: the clipboard keeps its text
    std::string message;  // the part of the message shown; empty: none
  };
  // The expected addresses add the box index to the port: internal port 8080 with box 2 gives
  // 8082, and stream port 31328 with box 1 gives 31329. A missing or non-numeric setting gives one
  // message naming that field and copies nothing.
  const Case kCases[] = {
      {"internal, box 2", &TBoxMenuCommands::CopyInternalStreamURL1Click, "10.0.0.5", "8080",
       "31328", 2, true, "http://10.0.0.5:8082", ""},
      {"provide, box 0", &TBoxMenuCommands::CopyProvideStreamURL1Click, "10.0.0.5", "8080",
       "31328", 0, true, "http://10.0.0.5:31328", ""},
      {"provide, box 1", &TBoxMenuCommands::CopyProvideStreamURL1Click, "10.0.0.5", "8080",
       "31328", 1, true, "http://10.0.0.5:31329", ""},
      {"live", &TBoxMenuCommands::CopyLiveURL1Click, "", "", "", 0, true,
       "http://127.0.0.60/live", ""},
      {"internal without ip_pc", &TBoxMenuCommands::CopyInternalStreamURL1Click, "", "8080",
       "31328", 0, true, "", "IP (PC)"},
      {"provide without ip_pc", &TBoxMenuCommands::CopyProvideStreamURL1Click, "", "8080",
       "31328", 0, true, "", "IP (PC)"},
      {"internal port no number", &TBoxMenuCommands::CopyInternalStreamURL1Click, "10.0.0.5",
       "80a", "31328", 0, true, "", "Internal Port"},
      {"provide port empty", &TBoxMenuCommands::CopyProvideStreamURL1Click, "10.0.0.5", "8080",
       "", 0, true, "", "Stream Port"},
      {"internal, no selection", &TBoxMenuCommands::CopyInternalStreamURL1Click, "10.0.0.5",
       "8080", "31328", 0, false, "", ""},
      {"live, no selection", &TBoxMenuCommands::CopyLiveURL1Click, "", "", "", 0, false, "", ""},
  };
  Box->LiveURL = "http://127.0.0.60/live";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Seeding the clipboard with a known text lets a command that copies nothing be told apart
    // from one that copies.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Messages.clear();
    Opt->ip_pc = c.ipPc;
    Opt->internal_port = c.internalPort;
    Opt->streamport_prov = c.streamPort;
    Box->Index = c.boxIndex;
    // FillChannels gives the combo a selection and clear removes it; without a selection the cases
    // expect neither a copy nor a message.
    if (c.selection)
      Window->BoxControl->FillChannels();
    else
      Window->BoxControl->CmbChannels->clear();
    (Commands->*c.command)();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              c.copied.empty() ? "before" : c.copied);
    if (c.message.empty()) {
      // The streamed front() is only evaluated when the check fails, and then Messages is not
      // empty.
      EXPECT_TRUE(Messages.empty()) << Messages.front();
    } else {
      // An ASSERT here ends the whole loop, so the remaining cases are skipped after a wrong
      // message count.
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_TRUE(Contains(Messages[0], c.message)) << Messages[0];
    }
  }
  // Puts the shared box index back to 0, whatever index the cases left on it.
  Box->Index = 0;
}

TEST_F(MenuViewTest, OpenItemsHandTheirPathsToTheDesktop) {
  std::vector<QUrl> opened;
  // The handler records each URL and reports success; the previous handler is kept so it can be
  // put back below.
  const TShellOpenHandler before = SetShellOpenHandler([&](const QUrl& Url) {
    opened.push_back(Url);
    return true;
  });
  const auto local = [](const std::string& Path) {
    return QUrl::fromLocalFile(QString::fromStdString(Path));
  };
  auto preset = std::make_shared<TRecPreset>();
  preset->name = "default";
  preset->path = (Folder / "rec").string();
  struct Case {
    const char* name;
    QAction* item;
    bool withPreset;
    std::vector<QUrl> expected;
  };
  const Case kCases[] = {
      {"program folder", Menu->OpenLumivoDirectory1, false, {local(AppDir())}},
      {"data folder", Menu->OpenUserDirectory1, false, {local(GetDataFolder())}},
      {"record folder", Menu->Recording1, true, {local(preset->path)}},
      {"record folder without a preset", Menu->Recording1, false, {}},
      {"log file", Menu->ShowLogfile1, false, {local(GetDataFolder() + "Lumivo.log")}},
      {"settings file", Menu->OpenInifile1, false, {local(GetDataFolder() + "Lumivo.ini")}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    // Each case starts with no presets and no default index, so only the case with a preset has a
    // record folder to open.
    Opt->Recording.RecPresets.Clear();
    Opt->Recording.DefaultRecPresetIndex = -1;
    if (c.withPreset) {
      Opt->Recording.RecPresets.Add(preset->name, preset);
      Opt->Recording.DefaultRecPresetIndex = 0;
    }
    // trigger() runs the action's connected slot, so this goes the way a menu click goes and not
    // through Commands directly.
    c.item->trigger();  // the menu's own click
    EXPECT_EQ(opened, c.expected);
  }
  // A desktop without an application for the file: the status line says so.
  SetShellOpenHandler([](const QUrl&) { return false; });
  Menu->OpenInifile1->trigger();
  // Restored before the check, so a failing expectation does not leave the failing handler for
  // later tests.
  SetShellOpenHandler(before);
  EXPECT_EQ(Window->BoxStatus->LastText,
            "The desktop cannot open " + GetDataFolder() + "Lumivo.ini (no application for it)");
}

TEST_F(MenuViewTest, MuteFollowsTheSoundSwitchFromMenuAndControlBar) {
  Commands->VLCMute1Click();
  EXPECT_TRUE(Window->IsMuted());
  EXPECT_TRUE(Menu->VLCMute1->isChecked());
  Commands->VLCMute1Click();
  EXPECT_FALSE(Window->IsMuted());
  EXPECT_FALSE(Menu->VLCMute1->isChecked());
  // The control bar's own switch ticks the item too.
  Window->BoxControl->ImgVolOnClick();
  EXPECT_TRUE(Menu->VLCMute1->isChecked());
  // A click on the item never ticks it by itself: the switch does.
  Menu->VLCMute1->trigger();
  EXPECT_FALSE(Window->IsMuted());
  EXPECT_FALSE(Menu->VLCMute1->isChecked());
}

TEST_F(MenuViewTest, PictureSettingsReachThePlayerTheSettingsAndTheTicks) {
  // Without a player nothing changes.
  Opt->vlc_aspectratio = "default";
  // No player exists yet, so the aspect ratio setting and the ticks stay as they were.
  Commands->VideoARClick(4);
  EXPECT_EQ(Opt->vlc_aspectratio, "default");
  EXPECT_TRUE(Ticked(Menu->VideoAR).empty());

  StartEngine();
  ASSERT_TRUE(Window->ZapTo(ChannelAt(0, 0)));
  ASSERT_TRUE(WaitDecoding(true)) << Logged();
  TLibVLC* play = Window->PlayingPlayer();

  // Item 4 of the aspect ratio menu gives "16:9" in the settings, in the player and in the
  // window's index.
  Menu->VideoAR->actions()[4]->trigger();
  EXPECT_EQ(Opt->vlc_aspectratio, "16:9");
  EXPECT_EQ(play->GetAspectRatio(), "16:9");
  EXPECT_EQ(Window->AspectRatioIndex, 4);
  EXPECT_EQ(Ticked(Menu->VideoAR), std::vector<int>{4});
  // Only one item is ever ticked: choosing 2 removes the tick from 4.
  Commands->VideoARClick(2);
  EXPECT_EQ(Ticked(Menu->VideoAR), std::vector<int>{2});

  Commands->VideoCropClick(3);
  EXPECT_EQ(Opt->vlc_cropping, "5:4");
  EXPECT_EQ(play->GetCropGeometry(), "5:4");
  EXPECT_EQ(Window->CropIndex, 3);
  EXPECT_EQ(Ticked(Menu->VideoCrop), std::vector<int>{3});

  Commands->Deinterlace1Click(1);
  // The setting holds the word the table gives for the item's index, so the tick and the setting
  // agree by position.
  EXPECT_EQ(Opt->vlc_deinterlace, std::string(LookupWord(DeinterlaceModes, 1)));
  EXPECT_EQ(Ticked(Menu->Deinterlace1), std::vector<int>{1});

  // On a radio channel the deinterlace mode stays.
  std::shared_ptr<TChannel> radio;
  // Looks through bouquet 2 for the first channel that is not TV.
  for (int i = 0; i < ChannelCount(2) && !radio; ++i)
    if (!ChannelAt(2, i)->TV()) radio = ChannelAt(2, i);
  ASSERT_TRUE(radio);
  // Makes the radio channel current without a zap, so only the channel kind differs from the case
  // above.
  Box->SetCurrentChannel(radio);
  Commands->Deinterlace1Click(3);
  EXPECT_EQ(Ticked(Menu->Deinterlace1), std::vector<int>{1});
  EXPECT_EQ(Opt->vlc_deinterlace, std::string(LookupWord(DeinterlaceModes, 1)));
}

// A window whose stream information cannot be read: the restart throws.
class TThrowingWindow : public TBoxWindow {
 public:
  // Records whether the busy flag was set while the stream information was read, then throws as
  // long as Throw is set.
  TStreamInfo ReadStreamInfo(const TStreamInfo*, const std::shared_ptr<TChannel>&) override {
    BusyWhileRead = SwitchBusy;
    if (Throw) throw std::runtime_error("box gone");
    return {};
  }
  bool Throw = true;
  bool BusyWhileRead = false;
};

TEST_F(MenuViewTest, OutputRestartsUnderTheBusyFlagAndClearsItAlsoWhenTheRestartThrows) {
  // The fixture's players are freed for every box before its window is replaced by the throwing
  // one.
  for (auto& b : Boxes) TBoxWindow::FreeVLCInstances(*b.Box);
  auto window = std::make_unique<TThrowingWindow>();
  TThrowingWindow* w = window.get();
  // Window now owns the new window; w stays a plain pointer to it, so the test can change its
  // fields.
  Window = std::move(window);
  Window->IsMainWindow = true;
  Window->SetWindowBox(Box);
  Window->BoxControl->FillChannels();
  StartEngine();
  TBoxMenu* menu = Window->BoxMenu;

  // The exception leaves Output1Click, yet the setting and the tick have already changed and the
  // busy flag is clear again.
  EXPECT_THROW(Window->MenuCommands->Output1Click(2), std::runtime_error);
  EXPECT_TRUE(w->BusyWhileRead);
  EXPECT_FALSE(SwitchBusy);
  EXPECT_EQ(Opt->vlc_output, std::string(LookupWord(VideoOutputs, 2)));
  EXPECT_EQ(Ticked(menu->Output1), std::vector<int>{2});

  // A second run without the throw checks that the normal path also sets and then clears the flag.
  w->Throw = false;
  w->BusyWhileRead = false;
  Window->MenuCommands->Output1Click(1);
  EXPECT_TRUE(w->BusyWhileRead);
  EXPECT_FALSE(SwitchBusy);
  EXPECT_EQ(Ticked(menu->Output1), std::vector<int>{1});
}

TEST_F(MenuViewTest, AlwaysOnTopAndVideoOnlyAreTheirTicks) {
  Window->move(100, 80);
  Window->SetVideoSize(384, 288);
  Window->show();
  // The stays-on-top flag is read from the native window, so the window must be shown and exposed
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  const auto onTop = [&] {
    return Window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  Commands->alwaysontop1Click();
  EXPECT_TRUE(Window->IsAlwaysOnTop());
  EXPECT_TRUE(onTop());
  Commands->alwaysontop1Click();
  EXPECT_FALSE(Menu->alwaysontop1->isChecked());
  EXPECT_FALSE(onTop());

  // The picture's place on screen before the video-only view; that view must keep the picture
  // there at the same size while the window shrinks to it.
  const QRect picture(Window->BoxVideo->mapToGlobal(QPoint(0, 0)), QSize(384, 288));
  Menu->VideoOnly1->trigger();
  EXPECT_TRUE(Window->IsVideoOnly());
  EXPECT_FALSE(CaptionShown);
  EXPECT_FALSE(Window->BoxStatus->isVisible());
  EXPECT_FALSE(Window->BoxControl->isVisible());
  EXPECT_EQ(Window->size(), picture.size());
  EXPECT_EQ(QRect(Window->BoxVideo->mapToGlobal(QPoint(0, 0)), Window->BoxVideo->size()),
            picture);

  Commands->VideoOnly1Click();
  EXPECT_FALSE(Window->IsVideoOnly());
  EXPECT_TRUE(CaptionShown);
  EXPECT_TRUE(Window->BoxStatus->isVisible());
  EXPECT_TRUE(Window->BoxControl->isVisible());
  EXPECT_EQ(QRect(Window->BoxVideo->mapToGlobal(QPoint(0, 0)), Window->BoxVideo->size()),
            picture);

  // In full screen the view stays as it is.
  FullscreenActive = true;
  Commands->VideoOnly1Click();
  FullscreenActive = false;
  EXPECT_FALSE(Window->IsVideoOnly());
  Window->hide();
}

TEST_F(MenuViewTest, SessionStartTicksThePictureSettings) {
  Opt->vlc_deinterlace = std::string(LookupWord(DeinterlaceModes, 5));
  Opt->vlc_output = std::string(LookupWord(VideoOutputs, 3));
  Opt->vlc_aspectratio = "16:10";
  Opt->vlc_cropping = "1:1";
  Opt->vlc_wallpaper = true;
  // The session start reads the picture settings and ticks the items by position: "16:10" ticks
  // aspect ratio item 5 and "1:1" ticks crop item 1.
  Window->CheckOtherInstance();
  EXPECT_EQ(Ticked(Menu->Deinterlace1), std::vector<int>{5});
  EXPECT_EQ(Ticked(Menu->Output1), std::vector<int>{3});
  EXPECT_EQ(Ticked(Menu->VideoAR), std::vector<int>{5});
  EXPECT_EQ(Ticked(Menu->VideoCrop), std::vector<int>{1});
  EXPECT_EQ(Window->AspectRatioIndex, 5);
  EXPECT_EQ(Window->CropIndex, 1);
  // The wallpaper setting ticks its item even though the item stays hidden.
  EXPECT_TRUE(Menu->Direct3DDesktop1->isChecked());
  EXPECT_FALSE(Menu->Direct3DDesktop1->isVisible());
}

}  // namespace menuview_test
