#pragma once
// The options dialog's tests: a settings file of their own in a temporary
// folder, the run's settings loaded from it, the dialog over them, the
// message boxes recorded and a watchdog, so that nothing waits on a user.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "FrmOptions.h"
#include "Host.h"
#include "IniFile.h"
#include "Log.h"
#include "Settings.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

class FrmOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(120);
    ASSERT_FALSE(Temp.Path.empty());
    Folder = Temp.Path;
    Data = Folder / "data";
    fs::create_directories(Data);
    fs::create_directories(Folder / "plugins");
    setenv("XDG_DATA_HOME", (Folder / "share").c_str(), 1);  // the password key
    File = (Data / "Lumivo.ini").string();
    OpenLog((Folder / "Lumivo.log").string());
    SetMessageBoxHandler([this](const std::string& Text) { Messages.push_back(Text); });
  }

  void TearDown() override {
    Close();
    SetMessageBoxHandler(nullptr);
    CloseLog();
    std::error_code error;
    fs::permissions(Data, fs::perms::owner_all, error);
    fs::permissions(File, fs::perms::owner_read | fs::perms::owner_write, error);
    alarm(0);
  }

  // A settings file as an earlier run left it: the built-in lists (three
  // compression presets, a record preset, a box and a server) and Values.
  void WriteSettings(const std::vector<std::array<std::string, 3>>& Values = {}) {
    fs::remove(File);
    {
      TSettings first(File);
      TIniFile& ini = first.IniFile();
      ini.WriteString("General", "ip_pc", "127.0.0.1");
      for (const auto& v : Values) ini.WriteString(v[0], v[1], v[2]);
      ASSERT_TRUE(ini.UpdateFile());
    }
  }

  // The run's settings, loaded, and the dialog over them.
  void Open() {
    Settings = std::make_unique<TSettings>(File);
    Settings->LoadSettings(true);
    Dialog = std::make_unique<TFrmOptions>(*Settings, (Folder / "plugins/").string());
  }

  void Show() {
    Dialog->show();
    QCoreApplication::processEvents();
  }

  void Close() {
    Dialog.reset();
    Settings.reset();
  }

  std::string Stored(const std::string& Section, const std::string& Key) const {
    return TIniFile(File).ReadString(Section, Key, "<absent>");
  }

  std::string Logged() const { return ReadFile(Folder / "Lumivo.log"); }

  TempFolder Temp{"lumivo-options"};
  fs::path Folder, Data;
  std::string File;
  std::vector<std::string> Messages;
  std::unique_ptr<TSettings> Settings;
  std::unique_ptr<TFrmOptions> Dialog;
};
