// Binding a box to a plug-in: by the stored name, or by asking each loaded
// plug-in whether the box runs its firmware.
#include <gtest/gtest.h>

#include "IniFile.h"
#include "PluginFixture.h"

namespace {

// Before each test it starts a simulated NeutrinoHD box and loads both plug-ins into
// Opt->Interfaces under their file names.
class BindInterfaceTest : public ::testing::Test, protected PluginFixture {
 protected:
  void SetUp() override {
    TBoxSimSettings s;
    s.Firmware = TFirmware::NeutrinoHD;
    Start(s);
    Opt->Interfaces = std::make_shared<TBoxInterfaces>();
    for (const char* file : {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"})
      Opt->Interfaces->Add(file, TBoxInterface::Create(file, std::string(LUMIVO_APPDIR) + "/" + file));
  }
  void TearDown() override { Stop(); }
};

}  // namespace

// With no stored name, binding asks the loaded plug-ins, and only the HD one accepts. Its file
// name and box name go to the Box_0 section, read back here from the same TIniFile object.
TEST_F(BindInterfaceTest, AnEmptyNameBindsThePlugInThatAcceptsTheBox) {
  TIniFile ini("/nonexistent/Lumivo.ini");
  Box->interface.clear();
  ASSERT_TRUE(Box->BindInterface(&ini));
  EXPECT_EQ(Box->BoundInterface->FileName(), "Lumivo_neutrinohd.so");
  EXPECT_EQ(Box->interface, "Lumivo_neutrinohd.so");
  EXPECT_EQ(Box->interface_box_name, "Coolstream NeutrinoHD");
  EXPECT_EQ(ini.ReadString("Box_0", "interface", ""), "Lumivo_neutrinohd.so");
  EXPECT_EQ(ini.ReadString("Box_0", "interface_box_name", ""), "Coolstream NeutrinoHD");
}

TEST_F(BindInterfaceTest, AStoredNameBindsThatPlugInWhenItIsLoaded) {
  struct Case {
    const char* stored;
    bool bound;
    const char* file;
  } const kCases[] = {
      {"Lumivo_neutrinohd.so", true, "Lumivo_neutrinohd.so"},
      {"LUMIVO_NEUTRINOHD.DLL", true, "Lumivo_neutrinohd.so"},  // a settings file from Windows
      {"Lumivo_missing.so", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    // BoundInterface is reset each round so that a binding from the case before cannot carry over.
    // The Windows case shows that an upper-case name ending in .DLL still binds the loaded .so.
    Box->interface = c.stored;
    Box->BoundInterface.reset();
    EXPECT_EQ(Box->BindInterface(nullptr), c.bound);
    EXPECT_EQ(Box->BoundInterface ? Box->BoundInterface->FileName() : "", c.file);
  }
  Box->interface = "Lumivo_neutrinohd.so";
  // Once the cache is freed, even a name that bound before fails, and BoundInterface stays null.
  FreeInterfaceCache();  // closed plug-ins are no longer loaded
  EXPECT_FALSE(Box->BindInterface(nullptr));
  EXPECT_EQ(Box->BoundInterface, nullptr);
}
