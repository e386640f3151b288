// The timer list: the colours of its rows, the selection at the show, the
// delete and type keys (the settings file checked) and its keys.

#include <QImage>
#include <QPainter>

#include "FrmOSD_Channels.h"
#include "GuideOSDFixture.h"
#include "TimerRows.h"

namespace guideosd_test {
namespace {

// Whether Image has a pixel of exactly Color.
bool Has(const QImage& Image, const QColor& Color) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixel(x, y) == Color.rgb()) return true;
  return false;
}

// The colour table, drawn: lime while it records, grey once started, red
// with an error, else white; a recording or past timer is never red.
TEST(TimerRowPaint, TheColourTable) {
  const TDateTime now = FixedNow();
  const QColor lime(0, 255, 0), grey(128, 128, 128), red(255, 0, 0), white(255, 255, 255);
  struct TCase {
    const char* Name;
    bool Active, Error;
    TDateTime Start;
    QColor Color;
  };
  const TCase cases[] = {
      {"recording", true, true, now - 10 * kMinute, lime},
      {"past", false, true, now - 120 * kMinute, grey},
      {"future with an error", false, true, now + 60 * kMinute, red},
      {"future", false, false, now + 60 * kMinute, white},
  };
  for (bool fullScreen : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (fullScreen ? " full screen" : " windowed"));
      TRecTimer timer;
      timer.name = "Film";
      timer.channel_name = "Kino";
      timer.Active = c.Active;
      timer.Error = c.Error;
      timer.start_datetime = c.Start;
      timer.stopp_datetime = c.Start + 90 * kMinute;
      timer.repeat = 1;
      timer.event_typ = 1;
      const TTimerRow row = TimerRowOf(timer, now);
      EXPECT_EQ(row.Color, c.Color);
      EXPECT_EQ(row.Length, "[01:30 min]");
      EXPECT_EQ(row.Name, "Film, Kino");
      EXPECT_EQ(row.Kind, " (daily/1)");
      QImage image(500, fullScreen ? 70 : 40, QImage::Format_RGB32);
      image.fill(Qt::black);
      {
        QPainter painter(&image);
        painter.setFont(OSDFont(fullScreen ? 21 : 11));
        PaintTimerRow(painter, image.rect(), row, fullScreen, {});
      }
      for (const QColor& other : {lime, grey, red, white})
        EXPECT_EQ(Has(image, other), other == c.Color) << other.name().toStdString();
    }
  }
  EXPECT_EQ(TimerRepeatName(6), "weekdays");
  EXPECT_EQ(TimerRepeatName(7), "");
}

// A row narrower than its texts: the span and the name end in "…" before
// the length and the kind, never under them.
TEST(TimerRowPaint, LongTextsEndBeforeTheTextsRightOfThem) {
  TRecTimer timer;
  timer.name = "Spielfilm: Die Brücke am Fluss, zweiter Teil";
  timer.channel_name = "Das Erste HD";
  timer.start_datetime = FixedNow() + 60 * kMinute;
  timer.stopp_datetime = timer.start_datetime + 30 * kMinute;
  const TTimerRow row = TimerRowOf(timer, FixedNow());
  const struct {
    const char* Name;
    bool FullScreen;
    int Width, Height, Font;
    int LengthFromRight, KindFromRight;  // where the texts on the right begin
    int SpanTop, NameTop;
  } kCases[] = {
      {"windowed", false, 260, 40, 11, 85, 80, 5, 18},
      {"full screen", true, 520, 70, 21, 150, 133, 5, 30},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    QImage image(c.Width, c.Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      painter.setFont(OSDFont(c.Font));
      PaintTimerRow(painter, image.rect(), row, c.FullScreen, {});
    }
    const int right = c.Width - 1;
    // Text pixels in the few columns left of where X's text begins, on the
    // lines from Top down.
    const auto inkBefore = [&](int X, int Top) {
      int ink = 0;
      for (int y = Top; y < std::min(c.Height, Top + c.Font); ++y)
        for (int x = X - 5; x < X; ++x) ink += qGray(image.pixel(x, y)) > 100;
      return ink;
    };
    EXPECT_EQ(inkBefore(right - c.LengthFromRight, c.SpanTop), 0) << "the span runs on";
    EXPECT_EQ(inkBefore(right - c.KindFromRight, c.NameTop), 0) << "the name runs on";
  }
}

class TimerlistTest : public GuideOSDTest {
 protected:
  // Three timers: one past, one to come, one later.
  void AddThree() {
    AddTimer("Past", "id-ZDF", FixedNow() - 120 * kMinute, 30);
    AddTimer("Next", "id-ZDF", FixedNow() + 60 * kMinute, 30);
    AddTimer("Later", "id-Kino 1", FixedNow() + 180 * kMinute, 30);
  }
  std::string SelectedName() const {
    const std::shared_ptr<TRecTimer> timer = Options->Recording.GetTimer(Timers->List->currentRow());
    return timer ? timer->name : "<none>";
  }
};

TEST_F(TimerlistTest, ShowSelectsTheFirstRecordingOrComingTimer) {
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_TRUE(Timers->IsShown()) << "also without timers";
  EXPECT_EQ(Timers->List->count(), 0);
  Timers->CloseOSD();

  AddThree();
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_EQ(Timers->List->count(), 3);
  EXPECT_EQ(SelectedName(), "Next");
  Timers->CloseOSD();
  Options->Recording.GetTimer(0)->Active = true;
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_EQ(SelectedName(), "Past") << "it records";
  Timers->CloseOSD();
  Options->Recording.GetTimer(0)->Active = false;
  W->Now = FixedNow() + 1;
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_EQ(SelectedName(), "Past") << "none to come: the first";
}

TEST_F(TimerlistTest, DeleteAndTypeKeysWriteTheFile) {
  AddThree();
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_TRUE(Press(*Timers, kZ));
  EXPECT_EQ(Options->Recording.GetTimer(1)->event_typ, 1);
  EXPECT_EQ(TIniFile(File).ReadString("RecordTimer_1", "event_typ", ""), "1");
  EXPECT_FALSE(Options->Recording.Recording) << "no recording starts";
  EXPECT_TRUE(Press(*Timers, kZ));
  EXPECT_EQ(TIniFile(File).ReadString("RecordTimer_1", "event_typ", ""), "0");

  EXPECT_TRUE(Press(*Timers, kDelete));
  EXPECT_EQ(StoredTimers(), (std::vector<std::pair<std::string, std::string>>{
                                {"Past", "id-ZDF"}, {"Later", "id-Kino 1"}}));
  EXPECT_EQ(Timers->List->count(), 2) << "filled again";
  EXPECT_EQ(SelectedName(), "Later");
  EXPECT_TRUE(Timers->IsShown());
}

TEST_F(TimerlistTest, KeysAndPrecedence) {
  AddThree();
  Timers->ShowTimerlist(Box, false, false);
  EXPECT_TRUE(Press(*Timers, kEnter));
  EXPECT_TRUE(Press(*Timers, kI));
  EXPECT_FALSE(Press(*Timers, kS)) << "not its key";
  ChannelsForm(W->OSD())->ShowChannels(Box, false, false);
  EXPECT_FALSE(Press(*Timers, kDelete)) << "the channel list takes precedence";
  ChannelsForm(W->OSD())->CloseOSD();
  EXPECT_EQ(Options->Recording.Timers.Count(), 3);
  EXPECT_TRUE(Press(*Timers, kEscape));
  EXPECT_FALSE(Timers->IsShown());
}

// A row whose timer is gone (the list shrank since the fill) is drawn
// empty.
TEST_F(TimerlistTest, RowsPastTheTimersAreDrawnEmpty) {
  AddThree();
  Timers->ShowTimerlist(Box, false, false);
  Dialog->DeleteTimer(Box, nullptr, 2);
  Dialog->DeleteTimer(Box, nullptr, 1);
  QImage image(Timers->List->viewport()->size(), QImage::Format_RGB32);
  ASSERT_FALSE(image.isNull());
  image.fill(Qt::black);
  Timers->List->viewport()->render(&image);
  EXPECT_EQ(Timers->List->count(), 3);
  // The third row is navy, without text.
  const int rowHeight = Timers->List->ItemHeight();
  for (int x = 0; x < image.width(); x += 7)
    EXPECT_EQ(image.pixel(x, rowHeight * 2 + rowHeight / 2), qRgb(0, 0, 128)) << x;
}

}  // namespace
}  // namespace guideosd_test
