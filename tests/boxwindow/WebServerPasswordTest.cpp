// The instance server over loopback while its password is one the settings
// could not read: every login is refused, whatever credentials come, until
// the password is set again.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"
#include "Options.h"
#include "ProtectedText.h"
#include "QtAppFixture.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "WebServer.h"

namespace fs = std::filesystem;

namespace {

std::string BasicHeader(const std::string& User, const std::string& Password) {
  return "Basic " + QByteArray::fromStdString(User + ":" + Password).toBase64().toStdString();
}

class WebServerPasswordTest : public QtAppFixture {
 protected:
  void SetUp() override {
    QtAppFixture::SetUp();
    ASSERT_FALSE(Temp.Path.empty());
    Folder = Temp.Path;
    setenv("XDG_DATA_HOME", (Folder / "share").c_str(), 1);  // the password key
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
    SetMessagePump([] { QCoreApplication::processEvents(); });
    ::Starting = false;
  }
  void TearDown() override {
    Server.reset();
    Settings.reset();
    CloseLog();
    SetMessagePump(nullptr);
    QtAppFixture::TearDown();
  }

  // The settings of a run whose file holds server_pass as Stored.
  void LoadWith(const std::string& Stored) {
    Server.reset();
    Settings.reset();
    std::ofstream(Folder / "Lumivo.ini", std::ios::trunc)
        << "[General]\nip_pc=127.0.0.1\nserver_user=peer\nserver_pass=" << Stored << "\n";
    Settings = std::make_unique<TSettings>((Folder / "Lumivo.ini").string());
    Settings->LoadSettings(true);
    Server = std::make_unique<TWebServer>(0, true, nullptr, "127.0.0.1");
    ASSERT_TRUE(Server->Started);
  }

  // The status of /info?test with the Authorization header (none when empty).
  int Status(const std::string& Authorization) {
    const int port = Server->BoundPort();
    return testsupport::Pumped([=] {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(20, 0);
      httplib::Headers headers;
      if (!Authorization.empty()) headers.emplace("Authorization", Authorization);
      auto res = client.Get("/info?test", headers);
      return res ? res->status : -1;
    });
  }

  TempFolder Temp{"lumivo-webpass"};
  fs::path Folder;
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TWebServer> Server;
};

TEST_F(WebServerPasswordTest, AnUnreadablePasswordLetsNoOneIn) {
  const std::string keyFile = ProtectionKeyFile();
  struct Stored {
    const char* Name;
    std::function<std::string()> Make;  // the stored value, damaged as the name says
  } const kStored[] = {
      {"damaged value", [] { return std::string("enc:AAAAgarbage=="); }},
      {"the mark alone", [] { return std::string("enc:"); }},
      {"key file gone",
       [&] {
         const std::string value = *ProtectText("real password");
         fs::remove(keyFile);
         return value;
       }},
      {"key file cut short",
       [&] {
         const std::string value = *ProtectText("real password");
         fs::resize_file(keyFile, 16);
         return value;
       }},
  };
  for (const Stored& stored : kStored) {
    SCOPED_TRACE(stored.Name);
    const std::string value = stored.Make();
    LoadWith(value);
    ASSERT_TRUE(IsUnreadableSecret(Settings->Opt().server_pass));
    const struct {
      const char* Name;
      std::string Authorization;
    } kLogins[] = {
        {"empty password", BasicHeader("peer", "")},
        {"the real password", BasicHeader("peer", "real password")},
        {"the stored text", BasicHeader("peer", value)},
        {"the settings' own form of it", BasicHeader("peer", Settings->Opt().server_pass)},
        {"no user, no password", BasicHeader("", "")},
        {"other user, empty password", BasicHeader("admin", "")},
        {"no credentials", ""},
    };
    for (const auto& login : kLogins) {
      SCOPED_TRACE(login.Name);
      EXPECT_EQ(Status(login.Authorization), 401);
    }
    // Set again by the user, the password works once the options dialog
    // applies it (ApplyWebServerSettings keeps a server of the same port).
    Settings->Opt().server_pass = "set again";
    Server->SetCredentials(Settings->Opt().server_user, Settings->Opt().server_pass);
    EXPECT_EQ(Status(BasicHeader("peer", "set again")), 200);
    EXPECT_EQ(Status(BasicHeader("peer", "")), 401);
    fs::remove(keyFile);  // the next case makes a key of its own
  }
  const std::string log = ReadFile((Folder / "Lumivo.log").string());
  EXPECT_NE(log.find("ERROR: server password cannot be read, set it again in Options"),
            std::string::npos)
      << log;
}

}  // namespace
