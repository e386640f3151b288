// The options dialog's server test against a real server instance: the
// instance HTTP server of this program on the loopback, with credentials.
// Both share the process's settings, as a server and the dialog of another
// instance would share their configuration.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FrmOptions.h"
#include "Host.h"
#include "IniFile.h"
#include "Log.h"
#include "NumEdit.h"
#include "Options.h"
#include "QtAppFixture.h"
#include "TempFolder.h"
#include "Settings.h"
#include "WebServer.h"

namespace fs = std::filesystem;

namespace {

class OptionsServerCheckTest : public QtAppFixture {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_FALSE(Temp.Path.empty());
    Folder = Temp.Path;
    setenv("XDG_DATA_HOME", (Folder / "share").c_str(), 1);  // the password key
    OpenLog((Folder / "Lumivo.log").string());
    // The program's waits run the event loop, where the server's commands
    // run.
    SetMessagePump([] { QCoreApplication::processEvents(); });
    {
      std::ofstream ini(Folder / "Lumivo.ini");
      ini << "[General]\nip_pc=127.0.0.1\nserver_user=viewer\n";
    }
    Settings = std::make_unique<TSettings>((Folder / "Lumivo.ini").string());
    Settings->LoadSettings(true);
    Settings->Opt().server_pass = "secret";
    Dialog = std::make_unique<TFrmOptions>(*Settings, (Folder / "plugins/").string());
  }
  void TearDown() override {
    Server.reset();
    Dialog.reset();
    Settings.reset();
    CloseLog();
    SetMessagePump(nullptr);
    QtAppFixture::TearDown();
  }

  TempFolder Temp{"lumivo-srvcheck"};
  fs::path Folder;
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmOptions> Dialog;
  std::unique_ptr<TWebServer> Server;
};

TEST_F(OptionsServerCheckTest, AsksARealServerInstanceForItsTime) {
  Server = std::make_unique<TWebServer>(0, true, nullptr, "127.0.0.1");
  ASSERT_TRUE(Server->Started);
  const std::string port = std::to_string(Server->BoundPort());
  Dialog->show();
  QCoreApplication::processEvents();
  const struct {
    const char* Name;
    const char* User;
    const char* Password;
    std::string Expected;
  } kCases[] = {
      {"right login", "viewer", "secret", "successful!"},
      {"wrong password", "viewer", "guess", "wrong login!"},
      {"another user", "admin", "secret", "wrong login!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Dialog->EdtServerIp->setText("127.0.0.1");
    Dialog->EdtServerPort->setText(QString::fromStdString(port));
    Dialog->EdtServerUser->setText(c.User);
    Dialog->EdtServerPassword->setText(c.Password);
    Dialog->BtnCheckServer->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialog->LblCheckServerStatus->text().toStdString(), c.Expected);
  }
  Dialog->reject();
}

}  // namespace
