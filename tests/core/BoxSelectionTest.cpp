// The box choice at start: what is offered, what the choice writes.
#include "BoxSelection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Host.h"
#include "IniFile.h"
#include "TempFolder.h"

namespace {

class BoxSelectionTest : public ::testing::Test {
 protected:
  // Resets the combo handler, so that no later test reaches a lambda that captures this fixture.
  void TearDown() override { SetInputComboHandler(nullptr); }

  // A settings file with the given text; the choice answers Answer and
  // records what it was offered.
  TIniFile Settings(const std::string& Text, std::string Answer) {
    std::ofstream(Folder.File("Lumivo.ini")) << Text;
    // The handler records what is offered and which index is preselected, and answers with the box
    // name given; an empty answer acts as a cancel.
    SetInputComboHandler([this, Answer](const std::string& Caption, const std::string& Prompt,
                                        const std::vector<std::string>& Items, int Default) {
      Offered = Items;
      Preselected = Default;
      EXPECT_EQ(Caption, "Box Selection");
      EXPECT_EQ(Prompt, "Select Box:");
      return Answer;
    });
    return TIniFile(Folder.File("Lumivo.ini"));
  }

  TempFolder Folder;
  std::vector<std::string> Offered;
  int Preselected = -1;
};

TEST_F(BoxSelectionTest, WantedOnlyWithTheGeneralKeyAtOne) {
  const struct {
    const char* Text;
    bool Wanted;
  } kCases[] = {
      {"[General]\nchoose_box_on_start=1\n", true},
      {"[General]\nchoose_box_on_start=0\n", false},
      {"[General]\nchoose_box_on_start=2\n", false},
      {"[General]\n", false},
      {"[Other]\nchoose_box_on_start=1\n", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(BoxSelectionWanted(Settings(c.Text, "")), c.Wanted);
  }
}

TEST_F(BoxSelectionTest, TheChosenNameBecomesTheBoxIndexOnDisk) {
  TIniFile ini = Settings(
      "[General]\nchoose_box_on_start=1\nkelbo_index=0\n[Counter]\nkelbo_count=3\n"
      "[Box_0]\nname=Living room\n[Box_1]\nname=Bedroom\n[Box_2]\nname=Kitchen\n",
      "Bedroom");
  const TBoxSelection choice = SelectBoxOnStart(ini);
  EXPECT_FALSE(choice.Quit);
  EXPECT_EQ(choice.BoxIndex, 1);
  EXPECT_EQ(Offered, (std::vector<std::string>{"Living room", "Bedroom", "Kitchen"}));
  // The preselected entry is the box currently set by kelbo_index.
  EXPECT_EQ(Preselected, 0);
  // A fresh read of the file shows the chosen name's index saved as kelbo_index.
  EXPECT_EQ(TIniFile(Folder.File("Lumivo.ini")).ReadInteger("General", "kelbo_index", -1), 1);
}

TEST_F(BoxSelectionTest, WithEqualNamesTheLastBoxWins) {
  TIniFile ini = Settings(
      "[Counter]\nkelbo_count=3\n[Box_0]\nname=Box\n[Box_1]\nname=Other\n[Box_2]\nname=Box\n",
      "Box");
  // Two boxes named "Box" at 0 and 2: the name maps to the last, index 2.
  EXPECT_EQ(SelectBoxOnStart(ini).BoxIndex, 2);
}

TEST_F(BoxSelectionTest, WithoutACounterOneBoxIsOffered) {
  TIniFile ini = Settings("[Box_0]\nname=Only\n[Box_1]\nname=Hidden\n", "Only");
  // Without [Counter] only Box_0 is offered, even though Box_1 exists in the file.
  EXPECT_EQ(SelectBoxOnStart(ini).BoxIndex, 0);
  EXPECT_EQ(Offered, std::vector<std::string>{"Only"});
}

TEST_F(BoxSelectionTest, CancelEndsTheProgramAndWritesNothing) {
  const std::string text = "[General]\nkelbo_index=1\n[Counter]\nkelbo_count=2\n"
                           "[Box_0]\nname=A\n[Box_1]\nname=B\n";
  TIniFile ini = Settings(text, "");
  const TBoxSelection choice = SelectBoxOnStart(ini);
  EXPECT_TRUE(choice.Quit);
  EXPECT_EQ(choice.BoxIndex, -1);
  // The file is compared byte for byte, so a cancel must not rewrite it, not even unchanged.
  EXPECT_EQ(ReadFile(Folder.File("Lumivo.ini")), text);
}

TEST_F(BoxSelectionTest, ADamagedCounterOffersNothingAndEnds) {
  for (const char* count : {"-3", "0", "99999999"}) {
    SCOPED_TRACE(count);
    Offered.clear();
    // No Box sections exist here, so none of these counts finds a box to offer and each one quits.
    TIniFile ini = Settings(std::string("[Counter]\nkelbo_count=") + count + "\n", "x");
    EXPECT_TRUE(SelectBoxOnStart(ini).Quit);
    EXPECT_TRUE(Offered.empty());
  }
}

// A count that is negative or no number is unknown, not "no boxes": the
// boxes the file holds are offered.
TEST_F(BoxSelectionTest, ACountThatIsNoCountOffersTheBoxesTheFileHolds) {
  // Each value here is negative or no number, and the two boxes in the file are offered and can be
  // chosen.
  for (const char* count : {"-5", "two", "", "0x"}) {
    SCOPED_TRACE(count);
    Offered.clear();
    TIniFile ini = Settings(std::string("[Counter]\nkelbo_count=") + count +
                                "\n[Box_0]\nname=Living room\n[Box_1]\nname=Bedroom\n",
                            "Bedroom");
    const TBoxSelection choice = SelectBoxOnStart(ini);
    EXPECT_FALSE(choice.Quit);
    EXPECT_EQ(choice.BoxIndex, 1);
    EXPECT_EQ(Offered, (std::vector<std::string>{"Living room", "Bedroom"}));
  }
}

}  // namespace
