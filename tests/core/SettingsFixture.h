#pragma once
// A settings file of its own for each test, with the password key kept in
// the test's folder and message boxes recorded instead of shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Host.h"
#include "Settings.h"
#include "TempFolder.h"

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    OldDataHome = old ? old : "";
    HadDataHome = old != nullptr;
    setenv("XDG_DATA_HOME", Folder.File("share").c_str(), 1);
    SetMessageBoxHandler([this](const std::string& text) { Messages.push_back(text); });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    if (HadDataHome)
      setenv("XDG_DATA_HOME", OldDataHome.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

  std::string IniPath() const { return Folder.File("Lumivo.ini"); }
  void WriteIni(const std::string& text) const { std::ofstream(IniPath(), std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Settings made from the file and loaded as at start-up.
  std::unique_ptr<TSettings> Load(bool FirstLoad = true) const {
    auto s = std::make_unique<TSettings>(IniPath());
    s->LoadSettings(FirstLoad);
    return s;
  }
  // The file text with every protected value replaced by "enc:*" (each save
  // encrypts with a fresh nonce).
  static std::string MaskProtected(const std::string& text) {
    return std::regex_replace(text, std::regex("=enc:[A-Za-z0-9+/=]+"), "=enc:*");
  }

  TempFolder Folder;
  std::vector<std::string> Messages;
  std::string OldDataHome;
  bool HadDataHome = false;
};
