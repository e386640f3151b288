// The number entry on the fake box window: digits typed (a fifth starts
// anew), Up and Down with their ends, the info bar's preview, Esc, and
// Enter's zap.
#include <QLabel>

#include "FrmOSD_Info.h"
#include "FrmOSD_Numbers.h"
#include "OSDListFixture.h"

namespace osdlist_test {
namespace {

// Key codes for Up, Down and the numpad's 1 and 2; the other keys the cases press come from the
// fixture.
enum : int { kUp = 38, kDown = 40, kNumpad1 = 97, kNumpad2 = 98 };

class NumbersTest : public OSDListTest {
 protected:
  void SetUp() override {
    OSDListTest::SetUp();
    // The number entry previews channels through the info bar, so both forms are fetched from the
    // same OSD.
    Numbers = NumbersForm(W->OSD());
    Info = InfoForm(W->OSD());
    ASSERT_TRUE(Numbers && Info);
    // Numbers the cases use: Kino 3 is 12, Radio A 5 (numbers are global
    // indexes + 1).
    const auto lock = Box->LockModel();
    // The indexes are written under the model lock, like every other change the fixtures make to
    // the box's model.
    Box->GetBouquet(1)->GetChannel(2)->GlobalIndex = 11;
    Box->GetBouquet(2)->GetChannel(0)->GlobalIndex = 4;
  }

  // Joins the four digit labels; the places not yet typed show "." in the expected strings.
  std::string Digits() const {
    std::string text;
    for (QLabel* label : Numbers->LblNr) text += label->text().toStdString();
    return text;
  }
  std::string Previewed() const {
    return Info->IsShown() && Info->Channel ? Info->Channel->Name : "<none>";
  }

  TFrmOSD_Numbers* Numbers = nullptr;
  TFrmOSD_Info* Info = nullptr;
};

TEST_F(NumbersTest, KeySequencesShowTheDigitsAndPreviewTheChannel) {
  struct Case {
    const char* Name;
    int FirstKey, StartNumber;  // ShowNumbers' arguments
    std::vector<int> Keys;      // then pressed, each used
    const char* Digits;
    int Number;
    const char* Previewed;
  };
  // FirstKey -1 is never used: a case starts either from a typed key with StartNumber -1, or with
  // FirstKey 0 and a StartNumber that Up and Down move from.
  const Case kCases[] = {
      {"1, 2: channel 12", '1', -1, {'2'}, "12..", 12, "Kino 3"},
      {"1 to 5: the fifth starts anew", '1', -1, {'2', '3', '4', '5'}, "5...", 5, "Radio A"},
      {"numpad digits", kNumpad1, -1, {kNumpad2}, "12..", 12, "Kino 3"},
      {"a number no channel has", '9', -1, {'9'}, "99..", 99, "<none>"},
      // The preview stays on the last number that had a channel.
      {"four digits", '1', -1, {'0', '0', '2'}, "1002", 1002, "Das Erste"},
      {"up from the current channel", 0, 2, {kUp}, "3...", 3, "Radio Eins"},
      {"up over a digit boundary", 0, 11, {kUp}, "12..", 12, "Kino 3"},
      {"down", 0, 3, {kDown, kDown}, "1...", 1, "Das Erste"},
      {"down on 1 stays", 0, 1, {kDown}, "1...", 1, "Das Erste"},
      {"up on 9999 stays", 0, 9999, {kUp}, "9999", 9999, "<none>"},
      {"left and right change nothing", '2', -1, {kLeft, kRight}, "2...", 2, "ZDF"},
      // A 0 shows although it makes no number yet; the next digit makes one.
      {"a leading 0", '0', -1, {}, "0...", 0, "<none>"},
      {"two zeros", '0', -1, {'0'}, "00..", 0, "<none>"},
      {"0, 5: channel 5", '0', -1, {'5'}, "5...", 5, "Radio A"},
  };
  // All cases share one entry, and each ends with Escape, so the next case starts with an empty
  // entry.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Numbers->ShowNumbers(Box, c.FirstKey, c.StartNumber, true, false);
    ASSERT_TRUE(Numbers->IsShown());
    // Every key a case presses, including Left and Right, is reported as used.
    for (int key : c.Keys) EXPECT_TRUE(Press(*Numbers, key)) << key;
    EXPECT_EQ(Digits(), c.Digits);
    EXPECT_EQ(Numbers->Number, c.Number);
    EXPECT_EQ(Previewed(), c.Previewed);
    EXPECT_TRUE(Press(*Numbers, kEscape));
    EXPECT_FALSE(Numbers->IsShown());
    EXPECT_FALSE(Info->IsShown()) << "Esc takes the preview along";
  }
  // Escape never zaps, so none of the cases switched a channel.
  EXPECT_EQ(W->SwitchChannelCalls, 0);
}

TEST_F(NumbersTest, EveryShowStartsEmpty) {
  // Showing again while still open drops the earlier digits, as does showing after CloseOSD.
  Numbers->ShowNumbers(Box, '4', -1, true, false);
  ASSERT_TRUE(Press(*Numbers, '2'));
  Numbers->ShowNumbers(Box, '7', -1, true, false);
  EXPECT_EQ(Digits(), "7...");
  Numbers->CloseOSD();
  Numbers->ShowNumbers(Box, '1', -1, true, false);
  EXPECT_EQ(Digits(), "1...");
}

TEST_F(NumbersTest, EnterZapsToTheNumberedChannelUnlessNoneOrStreamMode) {
  Numbers->ShowNumbers(Box, '1', -1, true, false);
  ASSERT_TRUE(Press(*Numbers, '2'));
  // Enter on channel 12 switches to it without forcing, closes the entry, and returns false so the
  // window also sees the key.
  EXPECT_FALSE(Press(*Numbers, kEnter)) << "the zap leaves the key to the window";
  EXPECT_FALSE(Numbers->IsShown());
  EXPECT_EQ(W->SwitchChannelCalls, 1);
  ASSERT_TRUE(W->LastSwitched);
  EXPECT_EQ(W->LastSwitched->Name, "Kino 3");
  EXPECT_FALSE(W->LastForce);

  Numbers->ShowNumbers(Box, '7', -1, true, false);
  // With no channel numbered 7, Enter is taken and closes the entry, and the switch count stays 1.
  EXPECT_TRUE(Press(*Numbers, kEnter)) << "no channel 7: used, closed";
  EXPECT_FALSE(Numbers->IsShown());
  EXPECT_EQ(W->SwitchChannelCalls, 1);

  // In stream mode Enter is refused and the entry stays open.
  W->Mode = pmStream;
  Numbers->ShowNumbers(Box, '2', -1, true, false);
  EXPECT_FALSE(Press(*Numbers, kEnter));
  EXPECT_TRUE(Numbers->IsShown()) << "stream mode: Enter does nothing";
  EXPECT_EQ(W->SwitchChannelCalls, 1);
}

TEST_F(NumbersTest, AutoHideClosesTheEntryAndThePreview) {
  Opt.Opt.osdshowtime = "300";
  Numbers->ShowNumbers(Box, '2', -1, true, false);
  ASSERT_TRUE(Info->IsShown());
  // Wait here takes its limit as an integer; the auto hide closes the entry and its preview
  // together.
  EXPECT_TRUE(Wait([&] { return !Numbers->IsShown() && !Info->IsShown(); }, 5000));
}

}  // namespace
}  // namespace osdlist_test
