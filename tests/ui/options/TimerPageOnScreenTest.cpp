// The record timer page on a real X server (ctest runs the UiOnScreen suite
// under xvfb-run): a timer in every state, each row's text in its colour as
// the screen shows it, and dates wider than their column's default width
// ending in "…" instead of at the column's edge mid-character. The screen is
// saved as lumivo-timer-page*.png in the working folder
// (LUMIVO_SCREENSHOT_DIR when set), for a look by eye.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

#include "DateTime.h"
#include "FrmOptions.h"
#include "IniFile.h"
#include "Options.h"
#include "RecTimerValidation.h"
#include "Settings.h"
#include "SettingsLists.h"
#include "TempFolder.h"

namespace {

constexpr TDateTime kMinute = 1.0 / 1440;
TDateTime gClock = 0;
TDateTime ClockNow() { return gClock; }

bool Near(QRgb A, QRgb B) {
  return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) +
             std::abs(qBlue(A) - qBlue(B)) <
         24;
}

int CountNear(const QImage& Image, const QRect& Area, QRgb Colour) {
  int n = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (Near(Image.pixel(x, y), Colour)) ++n;
  return n;
}

std::shared_ptr<TRecTimer> Timer(const std::string& Name, TDateTime Start, int Minutes) {
  auto timer = std::make_shared<TRecTimer>();
  timer->name = Name;
  timer->channel_name = "Das Erste HD";
  timer->start_datetime = Start;
  timer->stopp_datetime = Start + Minutes * kMinute;
  return timer;
}

// The rightmost column of Area (screen coordinates) that holds a pixel darker
// than grey; Area's left edge less one without one.
int RightmostInk(const QImage& Screen, const QRect& Area) {
  for (int x = Area.right(); x >= Area.left(); --x)
    for (int y = Area.top(); y <= Area.bottom(); ++y)
      if (qGray(Screen.pixel(x, y)) < 100) return x;
  return Area.left() - 1;
}

// A settings file with the program's defaults (a first start).
std::string FirstSettings(const TempFolder& Folder) {
  const std::string file = (Folder / "Lumivo.ini").string();
  TSettings first(file);
  first.IniFile().WriteString("General", "ip_pc", "127.0.0.1");
  EXPECT_TRUE(first.IniFile().UpdateFile());
  return file;
}

}  // namespace

TEST(UiOnScreen, TimerPageAsDrawn) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const TempFolder folder("lumivo-timer-screen");
  ASSERT_FALSE(folder.Path.empty());
  setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  gClock = EncodeDateTime(2030, 6, 1, 20, 0);
  SetNowFunction(&ClockNow);
  const std::string file = FirstSettings(folder);
  {
    TSettings settings(file);
    settings.LoadSettings(true);
    TFrmOptions dialog(settings, (folder / "plugins/").string());
    TOptions& o = *Options;
    AddRecTimer(o, nullptr, Timer("Past", gClock - 120 * kMinute, 45));
    AddRecTimer(o, nullptr, Timer("Running", gClock - 15 * kMinute, 60))->Active = true;
    AddRecTimer(o, nullptr, Timer("Plain", gClock + 60 * kMinute, 30));
    AddRecTimer(o, nullptr, Timer("Faulty", gClock + 120 * kMinute, 0));
    auto daily = AddRecTimer(o, nullptr, Timer("Selected", gClock + 180 * kMinute, 30));
    daily->repeat = trDaily;
    o.Recording.Recording = true;  // the running timer stays Active
    dialog.ValidateTimers(o.Recording.Timers);

    dialog.move(40, 40);
    dialog.resize(760, 420);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.PgcOptions->setCurrentWidget(dialog.TabTimerlist);
    dialog.SelectTimerRow(daily->Id);
    dialog.Timerlist->setFocus();
    QTest::qWait(200);

    QTableWidget* grid = dialog.Timerlist;
    const QRect area(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                              .toImage();
    const QImage whole = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 820, 500).toImage();
    const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR");
    whole.save(QString::fromLocal8Bit(dir ? dir : ".") + "/lumivo-timer-page.png");

    struct Row {
      const char* Name;
      QRgb Text;
    };
    const Row rows[] = {{"Past", qRgb(0x80, 0x80, 0x80)},   {"Running", qRgb(0, 0xFF, 0)},
                        {"Plain", qRgb(0, 0, 0)},            {"Faulty", qRgb(0xFF, 0, 0)},
                        {"Selected", qRgb(0xFF, 0xFF, 0xFF)}};
    const QRgb highlight = grid->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    for (int r = 0; r < 5; ++r) {
      SCOPED_TRACE(rows[r].Name);
      ASSERT_EQ(grid->item(r, 2)->text().toStdString(), rows[r].Name);
      const QRect first = grid->visualRect(grid->model()->index(r, 0));
      const QRect line(0, first.top(), area.width(), first.height());
      EXPECT_GT(CountNear(screen, line, rows[r].Text), 10);
      const bool selected = r == 4;
      EXPECT_GT(CountNear(screen, line, selected ? highlight : qRgb(0xFF, 0xFF, 0xFF)),
                line.width() * line.height() / 2);
    }
    dialog.reject();
    o.Recording.Recording = false;
  }
  SetNowFunction(nullptr);
}

// The start and end columns at their default widths are narrower than a
// date ("01.06.2030, 21:00, Saturday"): each date ends in "…" clear of the
// column's right edge, and the cell keeps the whole date. Sized to their
// texts (the popup's "Auto Size Columns") the columns show the dates whole.
TEST(UiOnScreen, TimerDatesWiderThanTheirColumnEndInAnEllipsis) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const TempFolder folder("lumivo-timer-dates");
  ASSERT_FALSE(folder.Path.empty());
  setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  gClock = EncodeDateTime(2030, 6, 1, 20, 0);
  SetNowFunction(&ClockNow);
  {
    TSettings settings(FirstSettings(folder));
    settings.LoadSettings(true);
    TFrmOptions dialog(settings, (folder / "plugins/").string());
    TOptions& o = *Options;
    // Starts a few minutes apart: the columns' edges fall on other glyphs.
    for (int i = 0; i < 6; ++i)
      AddRecTimer(o, nullptr, Timer("Film " + std::to_string(i), gClock + (61 + 7 * i) * kMinute,
                                    45 + 13 * i));
    dialog.ValidateTimers(o.Recording.Timers);
    dialog.move(40, 40);
    dialog.resize(760, 420);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.PgcOptions->setCurrentWidget(dialog.TabTimerlist);
    QTableWidget* grid = dialog.Timerlist;
    grid->clearSelection();
    QTest::qWait(200);

    const QFontMetrics metrics(grid->font());
    const auto check = [&](bool Fitted) {
      const QRect area(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
      const QImage screen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
      for (int row = 0; row < grid->rowCount(); ++row)
        for (int column : {0, 1}) {
          SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
          const QTableWidgetItem* item = grid->item(row, column);
          ASSERT_TRUE(item);
          const QString date = item->text();
          EXPECT_TRUE(date.startsWith("01.06.2030, 2")) << date.toStdString();
          const QRect cell = grid->visualRect(grid->model()->index(row, column));
          const int ink = RightmostInk(screen, cell);
          const int wanted = metrics.horizontalAdvance(date);
          EXPECT_EQ(Fitted, cell.width() > wanted) << cell.width() << " for " << wanted;
          // Two clear columns at the right edge; the text reaches well
          // into the cell.
          EXPECT_LE(ink, cell.right() - 2) << "the date runs to the edge";
          EXPECT_GT(ink, cell.left() + cell.width() / 2) << "the date is gone";
        }
    };
    EXPECT_LT(grid->columnWidth(0), metrics.horizontalAdvance(grid->item(0, 0)->text()));
    check(false);
    const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR");
    const QString shots = QString::fromLocal8Bit(dir ? dir : ".");
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 820, 500).save(
        shots + "/lumivo-timer-page-dates.png");

    dialog.AutoResizeColumns1Click();
    QTest::qWait(200);
    check(true);
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 820, 500).save(
        shots + "/lumivo-timer-page-dates-fitted.png");
    dialog.reject();
  }
  SetNowFunction(nullptr);
}
