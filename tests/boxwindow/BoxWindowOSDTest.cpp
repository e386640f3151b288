// The box window's OSD forms off screen, on a box of the simulator
// (ZapFixture.h): the key protocol through the window's input (which form
// took a key, what the hotkey did), the info bar after a zap and a stream
// switch and on the input's gestures, the statistics each second, the
// channel list's header after a bouquet switch, the bar and the lists
// refreshed while the EPG rewrites the programmes they show, and the
// programme and timer lists through the window's keys.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bouquet.h"
#include "BoxVideo.h"
#include "ChannelProgram.h"
#include "Compression.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_ChannelPrograms.h"
#include "FrmOSD_Channels.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_Timerlist.h"
#include "HookEvents.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "ZapFixture.h"

namespace osd_window_test {

using namespace zap_test;

// The window with the real forms; the zap the lists call and full screen
// are recorded instead of run.
class TOSDWindow : public TBoxWindow {
 public:
  bool ZapTo(std::shared_ptr<TChannel> Channel) override {
    Calls.push_back("ZapTo " + Channel->Name);
    return true;
  }
  void ToggleFullscreen() override { Calls.push_back("ToggleFullscreen"); }
  std::vector<std::string> Calls;
};

constexpr int kBack = 8, kEnter = 13, kEsc = 27, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39,
              kMiddleDown = 0x207, kWheel = 0x20A;

class BoxWindowOSD : public ZapTest {
 protected:
  BoxWindowOSD() { BoxAddress = "127.0.0.170"; }

  void SetUp() override {
    ZapTest::SetUp();
    if (HasFatalFailure()) return;
    // No bar hides by itself unless a test says so.
    Opt->osdshowtime = "600000";
    Window.reset();
    auto* window = new TOSDWindow;
    Window.reset(window);
    W = window;
    W->SetWindowBox(Box);
    // As the session start leaves it: the combo lists the current bouquet.
    W->BoxControl->FillChannels();
    Handler.RegisterMainWindow(W);
    WindowHandler = &Handler;
    Ini = std::make_unique<TIniFile>((Folder / "Lumivo.ini").string());
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(*Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    Info = InfoForm(W->OSD());
    Channels = ChannelsForm(W->OSD());
    Bouquets = BouquetsForm(W->OSD());
    ASSERT_TRUE(Info && Channels && Bouquets) << "the window makes the real forms";
    W->show();
    W->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == W; }, 5000));
  }

  void TearDown() override {
    delete HotkeyManager;
    HotkeyManager = nullptr;
    W = nullptr;
    ZapTest::TearDown();
  }

  // A key press as the input hook posts it; the key block of a key before
  // it is over.
  void Press(int Key) {
    W->KeyBlock.Clear();
    THookEvent event(KeyHookMsg(), Key, 0, QCursor::pos());
    W->WndProc(event);
  }
  void Mouse(int Message, const QPoint& At, int Angle = 0) {
    THookEvent event(MouseHookMsg(), Message, 0, At, Angle);
    W->WndProc(event);
  }
  QPoint InVideo() const { return W->BoxVideo->mapToGlobal(QPoint(40, 30)); }
  void Rebind(const char* Action, const char* Key) {
    Ini->WriteString("hotkeys", Action, Key);
    HotkeyManager->LoadFromIni(&Scroll);
  }
  // Which of the three forms show: "I" info bar, "C" channel list, "B"
  // bouquet list.
  std::string Shown() const {
    std::string s;
    if (Info->IsShown()) s += "I";
    if (Channels->IsShown()) s += "C";
    if (Bouquets->IsShown()) s += "B";
    return s;
  }
  // Nothing shown, the first channel of the first bouquet current.
  void Reset() {
    W->BoxVideo->OSD->HideAll();
    Box->SetCurrentBouquet(Box->GetBouquet(0));
    Box->SetCurrentChannel(Box->GetChannel(0));
    Box->SetCurrentBouquetIndex(BouquetIndexAt(0));
    W->Calls.clear();
  }
  // The BouquetIndex of the box's bouquet at Position.
  int BouquetIndexAt(int Position) const {
    auto lock = Box->LockModel();
    return Box->GetBouquet(Position)->Data.BouquetIndex;
  }
  std::vector<std::string> HeaderTexts(const QWidget* Form) const {
    std::vector<std::string> texts;
    for (const QLabel* label : Form->findChildren<QLabel*>())
      texts.push_back(label->text().toStdString());
    return texts;
  }

  TWindowHandler Handler;
  std::unique_ptr<TIniFile> Ini;
  QScrollArea Scroll;
  TOSDWindow* W = nullptr;
  TFrmOSD_Info* Info = nullptr;
  TFrmOSD_Channels* Channels = nullptr;
  TFrmOSD_Bouquets* Bouquets = nullptr;
};

TEST_F(BoxWindowOSD, EachKeyGoesToTheFormThatTakesItOrToTheHotkeys) {
  const std::string first = ChannelAt(0, 0)->Name;
  std::string secondBouquet;
  {
    auto lock = Box->LockModel();
    secondBouquet = Box->GetBouquet(1)->Data.Name + " (" +
                    std::to_string(Box->GetBouquet(1)->Channels.Count()) + ")";
  }
  const std::function<void()> none = [] {};
  const auto info = [&] { W->ShowInfoBar(); };
  const auto channels = [&] { W->ShowChannelList(); };
  const auto bouquets = [&] { W->ShowBouquetList(); };
  const auto both = [&] {
    W->ShowBouquetList();
    Channels->ShowChannels(Box, false, false);
  };
  struct Case {
    const char* Name;
    std::function<void()> Before;
    int Key;
    const char* ShownAfter;  // Shown()
    std::vector<std::string> Calls;
    int BouquetIndex;  // the position of the box's current bouquet index afterwards
  };
  const std::vector<Case> kCases = {
      {"I shows the bar", none, 'I', "I", {}, 0},
      {"O shows the channel list", none, 'O', "C", {}, 0},
      {"B shows the bouquet list", none, 'B', "B", {}, 0},
      {"Left shows the bar", none, kLeft, "I", {}, 0},
      {"Right shows the bar", none, kRight, "I", {}, 0},
      {"Esc over the video: full screen", none, kEsc, "", {"ToggleFullscreen"}, 0},
      {"I on the bar: the bar takes it and goes", info, 'I', "", {}, 0},
      {"O on the bar: the list instead", info, 'O', "C", {}, 0},
      {"Left on the bar: nothing", info, kLeft, "I", {}, 0},
      {"Right on the bar: it stays", info, kRight, "I", {}, 0},
      {"Esc on the bar: full screen", info, kEsc, "I", {"ToggleFullscreen"}, 0},
      {"O closes the channel list", channels, 'O', "", {}, 0},
      {"Esc closes the channel list, no full screen", channels, kEsc, "", {}, 0},
      {"Right browses to the next bouquet", channels, kRight, "C", {}, 1},
      {"Left on the first bouquet stays", channels, kLeft, "C", {}, 0},
      {"B over the channel list is dropped", channels, 'B', "C", {}, 0},
      {"I in the channel list is its own", channels, 'I', "C", {}, 0},
      {"Back closes every list", channels, kBack, "", {}, 0},
      {"Enter zaps from the channel list", channels, kEnter, "", {"ZapTo " + first}, 0},
      {"a browsed list closed by Back restores the bouquet",
       [&] {
         W->ShowChannelList();
         Press(kRight);
       },
       kBack, "", {}, 0},
      {"B closes the bouquet list", bouquets, 'B', "", {}, 0},
      {"Esc closes the bouquet list", bouquets, kEsc, "", {}, 0},
      {"Enter opens the chosen bouquet over the bouquet list",
       [&] {
         W->ShowBouquetList();
         Bouquets->List->setCurrentRow(1);
       },
       kEnter, "CB", {}, 1},
      {"Esc closes the channel list over the bouquet list", both, kEsc, "B", {}, 0},
      {"O closes the channel list over the bouquet list", both, 'O', "B", {}, 0},
      {"Esc with no action: the list keeps it",
       [&] {
         Rebind("key_fullscreen", "F11");
         W->ShowChannelList();
       },
       kEsc, "C", {}, 0},
      {"Esc with no action over the video: nothing", [&] { Rebind("key_fullscreen", "F11"); },
       kEsc, "", {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Reset();
    c.Before();
    W->Calls.clear();
    Press(c.Key);
    EXPECT_EQ(Shown(), c.ShownAfter);
    EXPECT_EQ(W->Calls, c.Calls);
    EXPECT_EQ(Box->GetCurrentBouquetIndex(), BouquetIndexAt(c.BouquetIndex));
    Rebind("key_fullscreen", "ESC");
  }
  // The bouquet chosen with Enter heads the channel list.
  Reset();
  W->ShowBouquetList();
  Bouquets->List->setCurrentRow(1);
  Press(kEnter);
  const std::vector<std::string> labels = HeaderTexts(Channels);
  EXPECT_NE(std::find(labels.begin(), labels.end(), secondBouquet), labels.end()) << secondBouquet;
}

TEST_F(BoxWindowOSD, GesturesShowTheBarWithTheWindowsVolume) {
  FullscreenActive = false;
  struct Case {
    const char* Name;
    std::function<void()> Do;
    const char* ShownAfter;
    int Volume;  // the window's and the bar's
  };
  W->SetVolume(50);
  const std::vector<Case> kCases = {
      {"Home: louder", [&] { Press(kHome); }, "I", 55},
      {"End: quieter", [&] { Press(kEnd); }, "I", 50},
      {"the middle button on the video", [&] { Mouse(kMiddleDown, InVideo()); }, "I", 50},
      {"the wheel on the window", [&] { W->FormMouseWheelUp(InVideo()); }, "I", 55},
      {"the wheel over a shown list pages it",
       [&] {
         W->ShowChannelList();
         W->FormMouseWheelDown(InVideo());
       },
       "C", 55},
      {"muted: Home does nothing",
       [&] {
         W->SetMute(true);
         Press(kHome);
       },
       "", 55},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Reset();
    W->SetMute(false);
    c.Do();
    EXPECT_EQ(Shown(), c.ShownAfter);
    EXPECT_EQ(W->Volume(), c.Volume);
    if (Info->IsShown()) {
      EXPECT_EQ(Info->Volume, c.Volume);
      EXPECT_EQ(Info->Channel, Box->CurrentChannel());
      EXPECT_TRUE(Info->AutoHide);
      EXPECT_FALSE(Info->FullScreen);
    }
  }
  // The bar follows the sound and the recording as the window tells them.
  W->SetMute(true);
  EXPECT_FALSE(Info->SoundOn);
  W->SetMute(false);
  EXPECT_TRUE(Info->SoundOn);
  emit W->RecordingChanged(true);
  EXPECT_TRUE(Info->GetRecording());
  emit W->RecordingChanged(false);
  EXPECT_FALSE(Info->GetRecording());
}

TEST_F(BoxWindowOSD, TheFullScreenWheelShowsTheBarLater) {
  // In full screen a form shows 200 ms after it was asked to.
  FullscreenActive = true;
  W->SetVolume(40);
  Mouse(kWheel, InVideo(), 120);
  EXPECT_FALSE(Info->IsShown());
  EXPECT_TRUE(WaitFor([&] { return Info->IsShown(); }, 3000));
  EXPECT_TRUE(Info->FullScreen);
  EXPECT_EQ(Info->Volume, 45);
  // Leaving full screen takes it away at its next tick.
  FullscreenActive = false;
  EXPECT_TRUE(WaitFor([&] { return !Info->IsShown(); }, 3000));
}

TEST_F(BoxWindowOSD, TheBarAfterAZapInTheWindowAndInFullScreen) {
  StartEngine();
  W->SetVolume(35);
  const std::shared_ptr<TChannel> second = ChannelAt(0, 1);
  ASSERT_TRUE(W->SwitchChannel(Box, second, true));
  EXPECT_TRUE(Info->IsShown());
  EXPECT_EQ(Info->Channel, second);
  EXPECT_EQ(Info->Volume, 35);
  EXPECT_FALSE(Info->FullScreen);

  // Auto-hide: osdshowtime after the show.
  Opt->osdshowtime = "300";
  Info->HideOSD();
  ASSERT_TRUE(W->SwitchChannel(Box, ChannelAt(0, 0), true));
  EXPECT_TRUE(Info->IsShown());
  EXPECT_TRUE(WaitFor([&] { return !Info->IsShown(); }, 5000));

  // In full screen the black screen covers the zap: the bar comes with the
  // show-EPG timer.
  Opt->osdshowtime = "600000";
  FullscreenActive = true;
  W->TimerShowEPGOnSwitch->setInterval(100);
  ASSERT_TRUE(W->SwitchChannel(Box, second, true));
  EXPECT_FALSE(Info->IsShown());
  EXPECT_TRUE(W->TimerShowEPGOnSwitch->isActive());
  EXPECT_TRUE(WaitFor([&] { return Info->IsShown(); }, 5000));
  EXPECT_TRUE(Info->FullScreen);
  EXPECT_EQ(Info->Channel, second);
  FullscreenActive = false;
  W->show();
}

TEST_F(BoxWindowOSD, TheBarAfterAStreamSwitchAndNotWithoutAStream) {
  // The providing instance: its clock and its current bouquet (the box's
  // first).
  std::map<std::string, std::string> answers;
  answers["/info?time;"] = "1700000000";
  answers["/object?aktbouquet;"] = CompressStream(testsupport::Record(*Box->GetBouquet(0)));
  std::mutex lock;
  httplib::Server server;
  server.Get(".*", [&](const httplib::Request& Request, httplib::Response& Response) {
    std::lock_guard guard(lock);
    const auto found = answers.find(Request.target);
    if (found == answers.end())
      Response.status = 404;
    else
      Response.set_content(found->second, "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.171");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });

  Opt->mode = pmStream;
  auto item = std::make_shared<TStreamItem>();
  item->Index = 0;
  item->Caption = "peer";
  item->Ip = "127.0.0.171";
  item->Port = std::to_string(FreePort());
  item->WebPort = std::to_string(port);

  // No stream known: the bar stays away.
  ::Starting = false;
  W->SwitchStream(0, item);
  EXPECT_FALSE(Info->IsShown());

  Opt->Streams.Add(item->Caption, item);
  W->SetVolume(70);
  W->SwitchStream(0, item);
  EXPECT_TRUE(Info->IsShown());
  ASSERT_TRUE(Info->Channel);
  EXPECT_EQ(Info->Channel, Box->CurrentChannel());
  EXPECT_EQ(Info->Volume, 70);

  // Not while the program starts.
  Info->HideOSD();
  ::Starting = true;
  W->SwitchStream(0, item);
  EXPECT_FALSE(Info->IsShown());
  ::Starting = false;

  server.stop();
  serving.join();
}

TEST_F(BoxWindowOSD, TheStatisticsReachTheBarEachSecond) {
  StartEngine();
  {
    std::lock_guard<std::recursive_mutex> guard(WindowLock);
    Box->VLC->Stats.f_demux_bitrate = 1234.0f;
    Box->VLC->Stats.i_lost_abuffers = 7;
  }
  EXPECT_TRUE(WaitFor(
      [&] {
        std::lock_guard<std::recursive_mutex> guard(WindowLock);
        return Info->Stats.f_demux_bitrate == 1234.0f && Info->Stats.i_lost_abuffers == 7;
      },
      3000));
}

TEST_F(BoxWindowOSD, ABouquetSwitchHeadsTheChannelList) {
  for (int index : {1, 2, 0}) {
    SCOPED_TRACE(index);
    std::string header;
    {
      auto lock = Box->LockModel();
      const auto bouquet = Box->GetBouquet(index);
      header = bouquet->Data.Name + " (" + std::to_string(bouquet->Channels.Count()) + ")";
    }
    W->SwitchBouquet(index, nullptr);
    const std::vector<std::string> labels = HeaderTexts(Channels);
    EXPECT_NE(std::find(labels.begin(), labels.end(), header), labels.end()) << header;
  }
}

TEST_F(BoxWindowOSD, AFailedStartEmptiesAndHidesTheLists) {
  W->ShowChannelList();
  ASSERT_TRUE(Channels->List);
  ASSERT_GT(Channels->List->count(), 0);
  Press(kRight);  // browsing: the box's bouquet index follows the list
  ASSERT_EQ(Box->GetCurrentBouquetIndex(), BouquetIndexAt(1));
  W->InitFailed("no bouquets found!");
  EXPECT_FALSE(Channels->IsShown());
  EXPECT_EQ(Channels->List->count(), 0);
  EXPECT_EQ(Box->GetCurrentBouquetIndex(), BouquetIndexAt(0)) << "closed as CloseOSD closes";
  // The next show fills it again.
  W->ShowChannelList();
  EXPECT_GT(Channels->List->count(), 0);
}

// Under ASan: the EPG thread replaces the channels' programmes while the
// bar and the list read them.
TEST_F(BoxWindowOSD, AFakeEPGWriterRewritesProgrammesWhileBarAndListRefresh) {
  Channels->ShowChannels(Box, false, false);
  W->ShowInfoBar();
  ASSERT_TRUE(Info->IsShown() && Channels->IsShown());
  std::vector<std::shared_ptr<TChannel>> all;
  {
    auto lock = Box->LockModel();
    for (int b = 0; b < Box->BouquetCount(); ++b)
      for (const auto& item : Box->GetBouquet(b)->Channels) all.push_back(item.Object);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread writer([&] {
    for (int n = 0; !stop; ++n) {
      for (const auto& channel : all) {
        auto lock = Box->LockModel();
        TChannelProgram now, next;
        now.Title = "Jetzt " + std::to_string(n) + std::string(n % 50, 'x');
        now.StartTime = "20:15";
        now.DurationMin = std::to_string(n % 120);
        now.ElapsedMin = std::to_string(n % 7);
        now.DurationSec = std::to_string((n % 120) * 60);
        now.ElapsedSec = n % 3 ? "x" : std::to_string(n % 500);
        now.Info2 = "Titel: Song " + std::to_string(n) + "\r\nmore";
        next.Title = n % 2 ? "..." : "Danach " + std::to_string(n);
        next.StartTime = "21:45";
        channel->CurrentProgram = now;
        channel->NextProgram = next;
        TPrograms programs;
        for (int i = 0; i < n % 5; ++i) programs.push_back(std::make_shared<TChannelProgram>(now));
        channel->Programs = std::move(programs);
      }
      ++rounds;
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    Info->UpdateInfo(Info->Channel);
    (void)Info->grab();
    (void)Channels->grab();
    QCoreApplication::processEvents();
  }
  stop = true;
  writer.join();
  EXPECT_GT(rounds.load(), 10);
  EXPECT_TRUE(Info->IsShown() && Channels->IsShown());
}

// The programme and timer lists through the window's keys: G and E show
// them over the bare video, the programme list takes E and G itself, the
// timer list shows over it, and the channel list hands G on to the
// programme list of its selected channel.
TEST_F(BoxWindowOSD, TheProgrammeAndTimerListsThroughTheWindowsKeys) {
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(W->OSD());
  TFrmOSD_Timerlist* timers = TimerlistForm(W->OSD());
  ASSERT_TRUE(programs && timers);
  const auto state = [&] {
    return Shown() + (programs->IsShown() ? "G" : "") + (timers->IsShown() ? "E" : "");
  };
  Reset();
  W->ShowInfoBar();
  Press('G');
  EXPECT_EQ(state(), "G") << "every other OSD hides";
  EXPECT_EQ(programs->Channel, Box->CurrentChannel());
  EXPECT_FALSE(programs->AutoHide);
  Press('E');
  EXPECT_EQ(state(), "GE");
  Press('G');
  EXPECT_EQ(state(), "GE") << "the timer list takes precedence; G is not its key";
  Press('E');
  EXPECT_EQ(state(), "G");
  Press('G');
  EXPECT_EQ(state(), "");
  Press('E');
  EXPECT_EQ(state(), "E");
  Press(kEsc);
  EXPECT_EQ(state(), "");
  EXPECT_TRUE(W->Calls.empty()) << "Esc closed the list, no full screen";

  W->ShowChannelList();
  Channels->List->setCurrentRow(1);
  Press('G');
  EXPECT_EQ(state(), "CG");
  EXPECT_EQ(programs->Channel, ChannelAt(0, 1));
  Press(kEsc);
  EXPECT_EQ(state(), "C");
}

// The EPG thread rewrites the channel's programmes while the programme
// list fills, sorts and paints its rows (each flagged against a timer): the
// rows read them under the lock and check each position.
TEST_F(BoxWindowOSD, AFakeEPGWriterRewritesTheProgrammeListsGuide) {
  TFrmOSD_ChannelPrograms* programs = ChannelProgramsForm(W->OSD());
  ASSERT_TRUE(programs);
  Reset();
  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  auto timer = std::make_shared<TRecTimer>();
  timer->channel_id = channel->ChannelID;
  Opt->Recording.Timers.Add("t", timer);
  W->ShowProgramList();
  ASSERT_TRUE(programs->IsShown());
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread writer([&] {
    for (int n = 0; !stop; ++n) {
      auto lock = Box->LockModel();
      TPrograms list;
      for (int i = 0; i < n % 7; ++i) {
        auto p = std::make_shared<TChannelProgram>();
        p->Title = "Sendung " + std::to_string(n) + "/" + std::to_string(i);
        p->Start = NowDateTime() + i / 24.0;
        p->Stop = p->Start + 1 / 24.0;
        p->Index = i;
        p->ChannelID = channel->ChannelID;
        list.push_back(p);
      }
      channel->Programs = std::move(list);
      channel->CurrentProgram.Index = n % 9 - 1;
      ++rounds;
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
    if (n % 10 == 0) programs->ShowChannelPrograms(Box, channel, false, false);
    if (programs->List->count() > 0) programs->List->setCurrentRow(n % programs->List->count());
    if (n % 25 == 0) programs->LblSortClick();
    (void)programs->grab();
    QCoreApplication::processEvents();
  }
  stop = true;
  writer.join();
  EXPECT_GT(rounds.load(), 10);
  EXPECT_TRUE(programs->IsShown());
}

}  // namespace osd_window_test
