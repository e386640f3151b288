// The telnet console: the keys the view sends, the console's key protocol,
// and end to end against the simulator's telnet port (its shell echoes and
// has a coloured prompt): login, a command and its answer on screen,
// Backspace reaching the shell, Esc closing, the text kept between shows
// and per box. The view's line cap and its detaching while the box sends.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <memory>
#include <string>

#include "BoxSimulator.h"
#include "FakeBoxWindow.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "FrmOSD_Telnet.h"
#include "Host.h"
#include "HotkeyManager.h"
#include "IniFile.h"
#include "QtWait.h"
#include "TcpListener.h"
#include "TelnetTerminal.h"
#include "TelnetView.h"
#include "TempFolder.h"

namespace {

bool Wait(const std::function<bool()>& Done, int Ms = 10000) {
  return testsupport::WaitFor(Done, std::chrono::milliseconds(Ms), testsupport::PumpQtEvents);
}

// --- Keys to bytes

TEST(TelnetViewKeys, EachKeySendsItsBytes) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string bytes;
  } const kCases[] = {
      {"a letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
      {"a capital", Qt::Key_A, Qt::ShiftModifier, "A", "A"},
      {"a blank", Qt::Key_Space, Qt::NoModifier, " ", " "},
      {"an umlaut as UTF-8", Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"),
       "\xc3\xa4"},
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r"},
      {"Backspace is DEL", Qt::Key_Backspace, Qt::NoModifier, "\b", "\x7f"},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
      {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
      {"Up", Qt::Key_Up, Qt::NoModifier, "", "\x1b[A"},
      {"Down", Qt::Key_Down, Qt::NoModifier, "", "\x1b[B"},
      {"Right", Qt::Key_Right, Qt::NoModifier, "", "\x1b[C"},
      {"Left", Qt::Key_Left, Qt::NoModifier, "", "\x1b[D"},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
      {"Ctrl+A without text", Qt::Key_A, Qt::ControlModifier, "", "\x01"},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "\x1a", "\x1a"},
      {"Ctrl+Shift+D", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, "\x04", "\x04"},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", ""},
      {"a function key", Qt::Key_F1, Qt::NoModifier, "", ""},
      {"a control character in the text", Qt::Key_unknown, Qt::NoModifier, "\x02x", "x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(TTelnetView::KeyBytes(event), c.bytes);
  }
}

// --- The console on the fake window, against the simulator

class TelnetConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagePump([] { QCoreApplication::processEvents(); });
    Scroll.setWidget(new QWidget);
    HotkeyManager = new THotkeyManager(Ini);
    HotkeyManager->LoadFromIni(&Scroll);
    W = std::make_unique<FakeBoxWindow>();
    Box = W->Box.get();
    Console = TelnetForm(W->OSD());
    ASSERT_TRUE(Console);
    ASSERT_NO_FATAL_FAILURE(StartSim(Sim, *Box, "127.0.0.211", "\x1b[1;32mbox1\x1b[0m:~# "));
  }
  void TearDown() override {
    W.reset();
    delete HotkeyManager;
    HotkeyManager = nullptr;
    SetMessagePump(nullptr);
  }

  // A simulator at Address with an echoing shell and Prompt; OnBox's
  // telnet settings name it.
  static void StartSim(std::unique_ptr<TBoxSimulator>& Out, TKelbo& OnBox,
                       const std::string& Address, const std::string& Prompt) {
    TBoxSimSettings settings;
    settings.Address = Address;
    settings.StreamPort = 0;
    settings.AudioPort = -1;
    settings.TelnetEcho = true;
    settings.TelnetPrompt = Prompt;
    Out = std::make_unique<TBoxSimulator>(settings);
    ASSERT_TRUE(Out->Start()) << Out->LastError();
    OnBox.ip = Address;
    OnBox.telnet_port = std::to_string(Out->TelnetPort());
  }

  QString Shown() const { return Console->View->Text(); }
  bool Shows(const QString& Text) const { return Shown().contains(Text); }
  // Types Text into the view as the keyboard does.
  void Type(const QString& Text) { QTest::keyClicks(Console->View, Text); }
  void Key(Qt::Key K) { QTest::keyClick(Console->View, K); }
  bool Press(int VirtualKey) { return Console->HandleKey(TKeyPress{VirtualKey, 0}); }
  std::vector<std::string> Commands() const { return Sim->State().TelnetCommands; }

  FakeOptions Opt;
  testsupport::TempFolder Temp{"lumivo-telnet"};
  TIniFile Ini{(Temp.Path / "Lumivo.ini").string()};
  QScrollArea Scroll;
  std::unique_ptr<FakeBoxWindow> W;
  TKelbo* Box = nullptr;
  TFrmOSD_Telnet* Console = nullptr;
  std::unique_ptr<TBoxSimulator> Sim;
};

TEST_F(TelnetConsoleTest, LogsInRunsACommandTakesBackspaceAndEscCloses) {
  Console->ShowTelnet(Box, false, false, true);
  ASSERT_TRUE(Box->TelnetLoggedIn);
  ASSERT_TRUE(Console->IsShown());
  EXPECT_EQ(Console->LblEPGTelnetHeader->text(), "Telnet");
  EXPECT_EQ(Console->View->parentWidget(), Console->PnlTelnetEmu);
  // The prompt without its colour.
  ASSERT_TRUE(Wait([&] { return Shown().endsWith("box1:~# "); })) << Shown().toStdString();

  Type("echo hello");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Wait([&] { return Shows("box1:~# echo hello\nhello\nbox1:~# "); }))
      << Shown().toStdString();

  // The typo is taken back in the box's shell, not here.
  Type("echo abx");
  Key(Qt::Key_Backspace);
  Type("c");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Wait([&] { return Shows("echo abc\nabc\n"); })) << Shown().toStdString();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"echo hello", "echo abc"}));

  // Backspace and letters are not the console's: they go on to the view.
  EXPECT_FALSE(Press(8));
  EXPECT_FALSE(Press('T'));
  EXPECT_FALSE(Press('Q'));
  EXPECT_TRUE(Console->IsShown());
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(Console->IsShown());
  EXPECT_FALSE(Press(27)) << "hidden, it takes no key";

  // The text stays for the next show; a logged-in box does not log in again.
  Console->ShowTelnet(Box, false, false, true);
  EXPECT_TRUE(Shows("echo abc\nabc\n"));
  EXPECT_EQ(Sim->State().TelnetLogins, 1);
  // In full screen the same text in the full-screen set.
  Console->HideOSD();
  Console->ShowTelnet(Box, false, true, true);
  EXPECT_EQ(Console->View->parentWidget(), Console->PnlTelnetEmuF);
  EXPECT_EQ(Console->View->LineHeight(), 22);
  EXPECT_TRUE(Shows("echo abc\nabc\n"));
}

TEST_F(TelnetConsoleTest, EscIsNotTypedWhenItClosesTheConsole) {
  Console->ShowTelnet(Box, false, false, true);
  ASSERT_TRUE(Wait([&] { return Shown().endsWith("# "); }));
  // Esc belongs to the console: the box does not get it in front of the
  // next command.
  Key(Qt::Key_Escape);
  Type("echo one");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Wait([&] { return Commands().size() == 1; }));
  EXPECT_EQ(Commands()[0], "echo one");
}

TEST_F(TelnetConsoleTest, EachBoxShowsItsOwnText) {
  std::shared_ptr<TKelbo> other = FakeBoxWindow::MakeBox();
  other->name = "Box 2";
  std::unique_ptr<TBoxSimulator> otherSim;
  ASSERT_NO_FATAL_FAILURE(StartSim(otherSim, *other, "127.0.0.212", "box2# "));

  Console->ShowTelnet(Box, false, false, true);
  ASSERT_TRUE(Wait([&] { return Shown().endsWith("box1:~# "); }));
  Type("echo first");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Wait([&] { return Shows("first\n"); }));

  // The window switches boxes: the console shows the other box's text.
  Console->ShowTelnet(other.get(), false, false, true);
  ASSERT_TRUE(other->TelnetLoggedIn);
  ASSERT_TRUE(Wait([&] { return Shown().endsWith("box2# "); })) << Shown().toStdString();
  EXPECT_FALSE(Shows("first"));
  Type("echo second");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Wait([&] { return Shows("second\n"); }));
  EXPECT_EQ(otherSim->State().TelnetCommands, (std::vector<std::string>{"echo second"}));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"echo first"}));

  // And back, through the window's switch signal while the console shows.
  std::shared_ptr<TKelbo> first = W->Box;
  W->Box = other;
  emit W->BoxChanged();
  EXPECT_TRUE(Shows("second"));
  W->Box = first;
  emit W->BoxChanged();
  EXPECT_TRUE(Shows("first\n"));
  EXPECT_FALSE(Shows("second"));
}

TEST_F(TelnetConsoleTest, TheConsoleHidesTheInfoBarAndClosesTheDetails) {
  TFrmOSD_Info* info = InfoForm(W->OSD());
  TFrmOSD_Details* details = DetailsForm(W->OSD());
  ASSERT_TRUE(info && details);
  info->ShowInfo(Box, Box->CurrentChannel(), TVLCStats{}, false, false);
  ASSERT_TRUE(info->IsShown());
  Console->ShowTelnet(Box, false, false, false);
  EXPECT_FALSE(info->IsShown());
  EXPECT_TRUE(Console->IsShown());

  Console->CloseOSD();
  details->ShowDetails(Box, Box->CurrentChannel(), 0, false, false);
  ASSERT_TRUE(details->IsShown());
  Console->ShowTelnet(Box, false, false, false);
  EXPECT_FALSE(details->IsShown());
  EXPECT_TRUE(Console->IsShown());
  EXPECT_FALSE(Box->TelnetLoggedIn) << "no auto-login asked for";
  EXPECT_EQ(Sim->State().TelnetLogins, 0);
}

// --- The view alone, on a box that sends without end

class TelnetViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(Listener.Start(
        "127.0.0.213", 0,
        [this](int Socket, const std::atomic<bool>& Stopping) {
          for (int i = 0; i < Lines && !Stopping; ++i)
            if (!SendAll(Socket, "line " + std::to_string(i) + "\r\n", Stopping)) return;
          while (!Stopping && WaitReadable(Socket, 50, Stopping)) {
            char b[64];
            if (recv(Socket, b, sizeof b, 0) <= 0) return;
          }
        },
        2, error))
        << error;
    Terminal = std::make_unique<TTelnetTerminal>();
    Terminal->SetHost("127.0.0.213");
    Terminal->SetPort(std::to_string(Listener.Port()));
  }
  void TearDown() override {
    Terminal.reset();
    Listener.Stop();
  }

  int Lines = 3000;
  TTcpListener Listener;
  std::unique_ptr<TTelnetTerminal> Terminal;
};

TEST_F(TelnetViewTest, KeepsTheNewestLinesUpToItsCap) {
  TTelnetView view;
  view.resize(300, 200);
  view.Attach(Terminal.get());
  ASSERT_TRUE(Terminal->Connect());
  ASSERT_TRUE(Wait([&] { return view.Text().contains("line 2999\n"); }));
  EXPECT_EQ(view.LineCount(), TTelnetView::kMaxLines);
  EXPECT_TRUE(view.Text().startsWith(QString("line %1\n").arg(3000 - TTelnetView::kMaxLines + 1)));

  // A second view of the same terminal shows the same text at once.
  TTelnetView second;
  second.Attach(Terminal.get());
  EXPECT_EQ(second.Text(), view.Text());
}

TEST_F(TelnetViewTest, GoesAwayWhileTheBoxSendsAndSurvivesTheTerminal) {
  Lines = 200000;
  ASSERT_TRUE(Terminal->Connect());
  for (int i = 0; i < 5; ++i) {
    auto view = std::make_unique<TTelnetView>();
    view->Attach(Terminal.get());
    ASSERT_TRUE(Wait([&] { return view->LineCount() > 1; }));
    view.reset();  // queued refreshes for it are dropped with it
    testsupport::PumpQtEvents();
  }
  TTelnetView view;
  view.Attach(Terminal.get());
  ASSERT_TRUE(Wait([&] { return view.LineCount() > 1; }));
  Terminal.reset();
  testsupport::PumpQtEvents();
  // The terminal is gone: typing sends nothing and does not crash.
  QTest::keyClicks(&view, "ls");
  QTest::keyClick(&view, Qt::Key_Return);
  view.Attach(nullptr);
  EXPECT_EQ(view.LineCount(), 0);
}

}  // namespace
