// The video frame and its OSD host, off screen: which forms exist, which
// count as shown, the order and robustness of hiding them all, and input on
// the video reaching the window's handler.

#include "BoxVideo.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "QtAppFixture.h"

namespace {

// Gives each form kind the name used in the journal and in Made; the expected vectors below
// compare against these exact strings, and a value outside the listed kinds yields "?".
const char* KindName(TOSDKind K) {
  switch (K) {
    case TOSDKind::Info: return "Info";
    case TOSDKind::Telnet: return "Telnet";
    case TOSDKind::Audio: return "Audio";
    case TOSDKind::Bouquets: return "Bouquets";
    case TOSDKind::Channels: return "Channels";
    case TOSDKind::ChannelPrograms: return "ChannelPrograms";
    case TOSDKind::Details: return "Details";
    case TOSDKind::Numbers: return "Numbers";
    case TOSDKind::KelboOSD: return "KelboOSD";
    case TOSDKind::Timerlist: return "Timerlist";
  }
  return "?";
}

// A form that writes what is done to it into a shared journal.
class JournalPanel : public TOSDPanel {
 public:
  // FJournal is a reference, so the shared vector must outlive the form; the fixture's Journal
  // does, as each frame is a local of a test body.
  JournalPanel(TOSDKind Kind, QWidget* Parent, std::vector<std::string>& Journal)
      : TOSDPanel(Parent), FName(KindName(Kind)), FJournal(Journal) {}
  // The entry is written before the throw, so a failing form still shows in the journal; when it
  // throws, the base HideOSD is skipped and that form stays shown.
  void HideOSD() override {
    FJournal.push_back("hide " + FName);
    if (ThrowOnHide) throw std::runtime_error("form gone");
    TOSDPanel::HideOSD();
  }
  // Writing to the journal from a const method compiles because FJournal is a reference; const
  // does not reach the vector it refers to.
  bool IsShown() const override {
    FJournal.push_back("shown? " + FName);
    return TOSDPanel::IsShown();
  }
  bool ThrowOnHide = false;

 private:
  std::string FName;
  std::vector<std::string>& FJournal;
};

// Journal holds the forms' "hide" and "shown?" entries in call order; Made holds the kinds in the
// order the factory was asked for them.
class BoxVideoTest : public QtAppFixture {
 protected:
  std::vector<std::string> Journal;
  std::vector<std::string> Made;
  // Each form the frame asks for is recorded in Made, then made as a JournalPanel on the panel the
  // frame passes, writing into Journal.
  TOSDFormFactory Journaled() {
    return [this](TOSDKind Kind, QWidget* Panel) -> TOSDPanel* {
      Made.push_back(KindName(Kind));
      return new JournalPanel(Kind, Panel, Journal);
    };
  }
  // Hands back the entries so far and leaves Journal empty, so each expectation sees only the
  // calls since the previous Taken.
  std::vector<std::string> Taken() { return std::exchange(Journal, {}); }
};

TEST_F(BoxVideoTest, TheFrameMakesItsPanelsAndTheTenFormsOnPanel1) {
  TBoxVideo frame(nullptr, Journaled());
  EXPECT_EQ(Made, (std::vector<std::string>{"Info", "Telnet", "Audio", "Bouquets", "Channels",
                                            "ChannelPrograms", "Details", "Numbers", "KelboOSD",
                                            "Timerlist"}));
  // With no resize yet, the frame starts at its design size.
  EXPECT_EQ(frame.size(), QSize(TBoxVideo::kDesignWidth, TBoxVideo::kDesignHeight));
  // libvlc needs a window of its own to draw into; the forms must be native
  // too, or they would be painted under the video.
  EXPECT_TRUE(frame.Video->testAttribute(Qt::WA_NativeWindow));
  EXPECT_TRUE(frame.Video->autoFillBackground());
  EXPECT_EQ(frame.Video->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(frame.Background->isHidden());
  // Only the first and the last kind of the factory's order are checked here.
  for (TOSDKind k : {TOSDKind::Info, TOSDKind::Timerlist}) {
    TOSDPanel* form = frame.OSD->Form(k);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), frame.Panel1);
    EXPECT_TRUE(form->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_FALSE(form->IsShown());
  }
  EXPECT_EQ(frame.Video->parentWidget(), frame.Panel1);

  // Every panel fills the frame as it is resized.
  frame.show();
  frame.resize(300, 200);
  for (QWidget* w : {frame.Panel1, frame.Video, frame.Background})
    EXPECT_EQ(w->geometry(), QRect(0, 0, 300, 200)) << w->objectName().toStdString();
}

// With nothing shown, AnyShowing asks all ten forms, lists first: Channels, ChannelPrograms,
// Bouquets, then the rest.
TEST_F(BoxVideoTest, AnyShowingAsksTheListsFirstAndStopsAtTheFirstShownForm) {
  TBoxVideo frame(nullptr, Journaled());
  EXPECT_FALSE(frame.OSD->AnyShowing());
  EXPECT_EQ(Taken(), (std::vector<std::string>{
                         "shown? Channels", "shown? ChannelPrograms", "shown? Bouquets",
                         "shown? Details", "shown? Info", "shown? Audio", "shown? Numbers",
                         "shown? Telnet", "shown? KelboOSD", "shown? Timerlist"}));

  // Each form alone makes the answer true, also while the window is hidden.
  for (TOSDKind k : {TOSDKind::Info, TOSDKind::Telnet, TOSDKind::Audio, TOSDKind::Bouquets,
                     TOSDKind::Channels, TOSDKind::ChannelPrograms, TOSDKind::Details,
                     TOSDKind::Numbers, TOSDKind::KelboOSD, TOSDKind::Timerlist}) {
    SCOPED_TRACE(KindName(k));
    frame.OSD->Form(k)->ShowOSD();
    EXPECT_TRUE(frame.OSD->AnyShowing());
    // Plain hide() instead of HideOSD keeps "hide" entries out of the journal; the loop's "shown?"
    // entries are dropped by the Taken below.
    frame.OSD->Form(k)->hide();
  }
  Taken();
  // Bouquets is third in AnyShowing's order, so exactly three forms are asked before the answer is
  // true.
  frame.OSD->Bouquets->ShowOSD();
  EXPECT_TRUE(frame.OSD->AnyShowing());
  EXPECT_EQ(Taken(), (std::vector<std::string>{"shown? Channels", "shown? ChannelPrograms",
                                               "shown? Bouquets"}));
}

// The frame must cope with a factory that returns null for every kind but Info.
TEST_F(BoxVideoTest, FormsThatWereNotMadeCountAsHidden) {
  // A factory that makes only the info form.
  TBoxVideo frame(nullptr, [](TOSDKind Kind, QWidget* Panel) -> TOSDPanel* {
    return Kind == TOSDKind::Info ? new TOSDPanel(Panel) : nullptr;
  });
  EXPECT_EQ(frame.OSD->Channels, nullptr);
  EXPECT_FALSE(frame.OSD->AnyShowing());
  frame.OSD->Info->ShowOSD();
  EXPECT_TRUE(frame.OSD->AnyShowing());
  frame.OSD->HideAll();
  EXPECT_FALSE(frame.OSD->AnyShowing());
  // A form destroyed with its panel leaves its slot empty, not dangling.
  delete frame.OSD->Info;
  // Info's slot must now read as empty; AnyShowing stays false and does not touch the deleted
  // form.
  EXPECT_FALSE(frame.OSD->AnyShowing());
}

// HideAll's order differs from AnyShowing's: Audio, Bouquets, Channels, ChannelPrograms, Details,
// Info, Numbers, Telnet, KelboOSD, Timerlist.
TEST_F(BoxVideoTest, HideAllHidesEveryFormInOrderEvenWhenOneFails) {
  TBoxVideo frame(nullptr, Journaled());
  for (TOSDKind k : {TOSDKind::Info, TOSDKind::Channels, TOSDKind::Timerlist})
    frame.OSD->Form(k)->ShowOSD();
  // The cast holds because every form of this frame came from Journaled.
  static_cast<JournalPanel*>(frame.OSD->Channels.data())->ThrowOnHide = true;
  Taken();
  // Channels throws on hide; the call must neither let the exception out nor stop before the forms
  // after it.
  frame.OSD->HideAll();
  EXPECT_EQ(Taken(), (std::vector<std::string>{
                         "hide Audio", "hide Bouquets", "hide Channels", "hide ChannelPrograms",
                         "hide Details", "hide Info", "hide Numbers", "hide Telnet",
                         "hide KelboOSD", "hide Timerlist"}));
  // Info comes after the failing Channels in the order and Timerlist is last, so both show that
  // the loop went on.
  EXPECT_FALSE(frame.OSD->Info->IsShown());
  EXPECT_FALSE(frame.OSD->Timerlist->IsShown());
}

TEST_F(BoxVideoTest, InputOnTheVideoReachesTheHandlerOnceAndGoesOnToTheWindow) {
  QWidget window;
  TBoxVideo frame(&window);
  window.resize(600, 400);
  window.show();
  // Key clicks from QTest go to the focused widget, so the video needs focus for the key case.
  frame.Video->setFocus();

  std::vector<QEvent::Type> seen;
  frame.InputHandler = [&](QEvent& E) {
    seen.push_back(E.type());
    // Returning false leaves the event unhandled, so it goes on its way after the handler has seen
    // it.
    return false;
  };
  struct Case {
    const char* Name;
    QWidget* Target;
    std::function<void(QWidget*)> Send;
    std::vector<QEvent::Type> Expected;
  };
  const std::vector<Case> cases = {
      {"key on the video", frame.Video, [](QWidget* W) { QTest::keyClick(W, Qt::Key_5); },
       {QEvent::KeyPress, QEvent::KeyRelease}},
      {"click on the video", frame.Video,
       [](QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(20, 20)); },
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}},
      {"double click on the video", frame.Video,
       [](QWidget* W) { QTest::mouseDClick(W, Qt::LeftButton, {}, QPoint(20, 20)); },
       {QEvent::MouseButtonDblClick}},
      {"move without a button", frame.Video,
       [](QWidget* W) { QTest::mouseMove(W, QPoint(40, 30)); }, {QEvent::MouseMove}},
      {"click on the radio picture", frame.Image2,
       [](QWidget* W) { QTest::mouseClick(W, Qt::RightButton, {}, QPoint(5, 5)); },
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}},
  };
  // With the radio picture hidden, the video lies under the mouse for the first four cases.
  frame.ShowRadioBackground(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The radio picture is shown only for the last case, since Image2 receives input only while it
    // is shown.
    if (c.Target == frame.Image2) frame.ShowRadioBackground(true);
    seen.clear();
    c.Send(c.Target);
    // Each event must arrive exactly once; a doubled press would fail the comparison.
    EXPECT_EQ(seen, c.Expected);
  }

  // Not swallowed: the window above the frame gets the key as well.
  struct KeySpy : QObject {
    int Keys = 0;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::KeyPress) ++Keys;
      return false;
    }
  } spy;
  window.installEventFilter(&spy);
  // Hiding the radio picture and refocusing the video makes the key go to the video, not to
  // Image2.
  frame.ShowRadioBackground(false);
  frame.Video->setFocus();
  QTest::keyClick(frame.Video, Qt::Key_Up);
  EXPECT_EQ(spy.Keys, 1);

  // Swallowed by the handler: the window does not see it.
  frame.InputHandler = [](QEvent&) { return true; };
  QTest::keyClick(frame.Video, Qt::Key_Down);
  EXPECT_EQ(spy.Keys, 1);
}

TEST_F(BoxVideoTest, TheRadioPictureCoversTheVideoButNotTheShownForms) {
  TBoxVideo frame;
  frame.OSD->Info->ShowOSD();
  frame.ShowRadioBackground(true);
  EXPECT_FALSE(frame.Background->isHidden());
  // Qt keeps siblings in stacking order: last is on top.
  const QObjectList& order = frame.Panel1->children();
  EXPECT_GT(order.indexOf(frame.OSD->Info), order.indexOf(frame.Background));
  EXPECT_GT(order.indexOf(frame.Background), order.indexOf(frame.Video));
  frame.ShowRadioBackground(false);
  EXPECT_TRUE(frame.Background->isHidden());
}

}  // namespace
