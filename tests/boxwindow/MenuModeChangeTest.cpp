// "Change Mode" and "Delete Lumivo.dat" on the main form off screen: the
// program's start-up with a settings file of the test's own, then the
// commands. The live box answers no ping (a fake ping), so each live
// session start fails early; client mode talks to a played-back server
// instance with three boxes of its own.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "Compression.h"
#include "FrmLumivo.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "MainFormFixture.h"
#include "Paths.h"
#include "QtAppFixture.h"
#include "SessionStartFixture.h"  // TPlayback, TFakePing
#include "Settings.h"
#include "TempFolder.h"
#include "WebServer.h"

namespace {

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t count = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
  return count;
}

// Every [Box_n] section of a settings file with its lines, and the box
// count.
std::map<std::string, std::vector<std::string>> BoxSections(const std::string& File) {
  TIniFile ini(File);
  std::map<std::string, std::vector<std::string>> sections;
  for (const std::string& name : ini.ReadSections())
    if (name.starts_with("Box_"))
      for (const std::string& key : ini.ReadSection(name))
        sections[name].push_back(key + "=" + ini.ReadString(name, key, ""));
  sections["Counter"].push_back(ini.ReadString("Counter", "kelbo_count", ""));
  return sections;
}

class MenuModeChangeTest : public MainFormFixture {
 protected:
  MenuModeChangeTest() : MainFormFixture("lumivo-modechange") {}

  void SetUp() override {
    MainFormFixture::SetUp();
    if (HasFatalFailure()) return;
    alarm(110);
    testsupport::BeginProgramState();
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
    Ping = std::make_shared<testsupport::TFakePing>();
    Ping->Answer = false;
    SetPing(Ping);
    ServedBoxes();
  }
  void TearDown() override {
    EndForm();
    Server.reset();
    SetPing(nullptr);
    SetMessageBoxHandler(nullptr);
    testsupport::EndProgramState();
    QtAppFixture::TearDown();
  }

  // The played-back server instance: three boxes, the first chosen.
  void ServedBoxes() {
    Server = std::make_unique<session_test::TPlayback>("", "");
    Server->Set("/info?mode;", "server");
    Server->Set("/info?kelbo_anz;", "3");
    Server->Set("/info?kelbo_index;", "0");
    for (int i = 0; i < 3; ++i) {
      TKelbo served;
      served.name = "Served " + std::to_string(i);
      Server->Set("/object?kelbo;" + std::to_string(i),
                  CompressStream(testsupport::Record(served)));
    }
  }

  // Two boxes of the PC's own, the second chosen; one server, this test's.
  void Start() {
    std::ofstream ini(Data + "Lumivo.ini");
    ini << "[General]\nip_pc=127.0.0.1\nsave_all_data=1\nrememberstate=1\nkelbo_index=1\n"
        << "broadcastport_udp=" << UdpPort << "\nserver_port=0\n\n"
        << "[Counter]\nkelbo_count=2\nserver_count=1\n\n[Advanced]\n\n"
        << "[Server_0]\nname=Served\nip=127.0.0.1\nport=" << Server->Port() << "\n\n";
    for (int i = 0; i < 2; ++i)
      ini << "[Box_" << i << "]\nname=Box " << i << "\ninterface=" << session_test::kNeutrino
          << "\nip=127.0.0.5" << 7 + i << "\nport=8080\nisonline=0\n\n";
    ini.close();
    Settings = std::make_unique<TSettings>(Data + "Lumivo.ini");
    Settings->LoadSettings(true);
    Settings->Opt().mode = pmLive;
    Form = std::make_unique<TFrmLumivo>(*Settings);
    Form->PluginFolder = PluginFolder;
    Form->StartUp(false);
    Form->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(::Starting);
    Commands = Form->MenuCommands.get();
  }

  // The options dialog answered with OK.
  void PressOK() {
    QTimer::singleShot(0, [] { FrmOptions->BtnOK->click(); });
    FrmOptions->exec();
  }

  bool Ticked(int Mode) const {
    return Form->BoxMenu->ChangeMode1->actions().at(Mode)->isChecked();
  }

  std::shared_ptr<testsupport::TFakePing> Ping;
  std::unique_ptr<session_test::TPlayback> Server;
  TBoxMenuCommands* Commands = nullptr;
  std::vector<std::string> Messages;
};

// The current mode again runs the whole restart: a new session start,
// whose failure still ends the mode change (Close works then); the tick,
// the status bar and the settings follow the mode.
TEST_F(MenuModeChangeTest, LiveAgainRestartsTheSession) {
  Start();
  EXPECT_TRUE(Ticked(pmLive));
  ASSERT_EQ(Occurrences(Log(), "ERROR: no connection to kelbo!"), 1u) << Log();
  const size_t modeLines = Occurrences(Log(), "FUNC  , Mode: live");
  Commands->ModeChange1Click(pmLive);
  EXPECT_FALSE(::Starting);
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "FUNC  , Mode: live"), modeLines + 1) << log;
  EXPECT_EQ(Occurrences(log, "ERROR: no connection to kelbo!"), 2u) << log;
  EXPECT_TRUE(Ticked(pmLive));
  EXPECT_EQ(Form->BoxStatus->Mode, pmLive);
  EXPECT_EQ(Form->WindowBox(), Settings->Opt().Boxes.Get(1).get());
  Commands->Close1Click();
  EXPECT_NE(Log().find("byebye!"), std::string::npos);
}

// Into client mode and back: the server's three boxes leave again, the
// file's two come back (the second chosen), and the options dialog's OK
// writes the box sections as they were.
TEST_F(MenuModeChangeTest, ClientAndBackKeepsTheFilesBoxes) {
  Start();
  // The live start binds the box's plug-in (its box name then goes into
  // the file too).
  Commands->ModeChange1Click(pmLive);
  PressOK();
  const auto before = BoxSections(Data + "Lumivo.ini");
  ASSERT_EQ(before.size(), 3u);  // two boxes and the count

  Commands->ModeChange1Click(pmClient);
  EXPECT_FALSE(::Starting);
  TOptions& opt = Settings->Opt();
  EXPECT_EQ(opt.mode, pmClient);
  EXPECT_TRUE(Ticked(pmClient));
  EXPECT_FALSE(Ticked(pmLive));
  EXPECT_EQ(Form->BoxStatus->Mode, pmClient);
  ASSERT_EQ(opt.Boxes.Count(), 3);
  EXPECT_EQ(opt.Boxes.Get(0)->name, "Served 0");
  EXPECT_EQ(Form->WindowBox(), opt.Boxes.Get(0).get());
  EXPECT_NE(Log().find("Mode: client"), std::string::npos);

  Commands->ModeChange1Click(pmLive);
  EXPECT_FALSE(::Starting);
  ASSERT_EQ(opt.Boxes.Count(), 2);
  EXPECT_EQ(opt.Boxes.Get(0)->name, "Box 0");
  EXPECT_EQ(opt.Boxes.Get(1)->name, "Box 1");
  EXPECT_EQ(opt.kelbo_index, 1);
  EXPECT_EQ(Form->WindowBox(), opt.Boxes.Get(1).get());
  PressOK();
  EXPECT_EQ(BoxSections(Data + "Lumivo.ini"), before);
  Commands->Close1Click();
}

// A client start that finds no server fails, and still ends the mode
// change: Close works at once.
TEST_F(MenuModeChangeTest, CloseAfterAFailedClientStart) {
  Start();
  Server.reset();  // nothing answers any more
  Commands->ModeChange1Click(pmClient);
  EXPECT_FALSE(::Starting);
  EXPECT_NE(Log().find("ERROR: server not found or wrong user/pass!"), std::string::npos)
      << Log();
  Commands->Close1Click();
  EXPECT_NE(Log().find("byebye!"), std::string::npos) << Log();
}

// Close and a second mode change arriving while a mode change runs (its
// waits pump messages) are ignored.
TEST_F(MenuModeChangeTest, CloseDuringAModeChangeIsIgnored) {
  Start();
  bool ran = false;
  QTimer::singleShot(0, Form.get(), [&] {
    ran = true;
    EXPECT_TRUE(::Starting);
    Commands->Close1Click();
    Commands->ModeChange1Click(pmStream);
  });
  Commands->ModeChange1Click(pmLive);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(::Starting);
  EXPECT_EQ(Settings->Opt().mode, pmLive);
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Log().find("shutting down..."), std::string::npos);
  Commands->Close1Click();
  EXPECT_NE(Log().find("byebye!"), std::string::npos);
}

// "Delete Lumivo.dat" deletes the cache file; a second click finds none.
// The close then writes no new one, and the options dialog's OK keeps
// save_all_data as the user set it.
TEST_F(MenuModeChangeTest, DeleteTheCacheTwice) {
  Start();
  const std::string cache = Data + "Lumivo.dat";
  std::ofstream(cache) << "old";
  Commands->DeleteEPG1Click();
  EXPECT_FALSE(std::filesystem::exists(cache));
  Commands->DeleteEPG1Click();
  EXPECT_EQ(Messages, (std::vector<std::string>{
                          "Lumivo.dat deleted!", "Lumivo.dat is already deleted or not accessible!"}));
  EXPECT_TRUE(Settings->Opt().save_all_data);
  PressOK();
  TIniFile written(Data + "Lumivo.ini");
  EXPECT_EQ(written.ReadString("General", "save_all_data", ""), "1");
  // The chosen box counts as started: without the deletion the close would
  // write its data.
  Form->ChosenBox()->NotStarted = false;
  Commands->Close1Click();
  EXPECT_FALSE(std::filesystem::exists(cache));
}

}  // namespace
