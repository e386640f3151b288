// The options dialog on a real X server (ctest runs the UiOnScreen suite
// under xvfb-run): every page at the designed size, with nothing cut off
// or outside its page. Skipped on other Qt platforms. With
// LUMIVO_SCREENSHOT_DIR set, each page is also saved there with
// ImageMagick's import, for a look by eye.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "FrmOptions.h"
#include "IniFile.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// What is wrong with the visible controls of Page: one line each.
std::string LayoutFaults(const QWidget* Page) {
  std::string faults;
  const QRect area = Page->rect();
  for (const QWidget* w : Page->findChildren<QWidget*>()) {
    // Parts of a control (a combo's edit) are the control's business.
    if (!w->isVisibleTo(Page) || w->objectName().startsWith("qt_") ||
        qobject_cast<const QComboBox*>(w->parentWidget()))
      continue;
    const bool control = qobject_cast<const QAbstractButton*>(w) ||
                         qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
                         qobject_cast<const QComboBox*>(w);
    if (!control) continue;
    const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
    // What a scroll box holds must lie in the scrolled area, not the page.
    const QWidget* within = Page;
    for (const QWidget* p = w->parentWidget(); p && p != Page; p = p->parentWidget())
      if (const auto* scroll = qobject_cast<const QScrollArea*>(p); scroll && scroll->widget())
        within = scroll->widget();
    const QRect shown(w->mapTo(within, QPoint(0, 0)), w->size());
    if (!(within == Page ? area : within->rect()).contains(shown))
      faults += name.toStdString() + " lies outside its page\n";
    // Captions must show whole: a label as wide as it asks, a button's text
    // inside the button.
    const auto* label = qobject_cast<const QLabel*>(w);
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const int needed = label && !label->wordWrap() ? w->sizeHint().width()
                       : button ? w->fontMetrics().horizontalAdvance(button->text()) + 4
                                : 0;
    if (w->width() < needed)
      faults += name.toStdString() + " is cut: " + std::to_string(w->width()) + " < " +
                std::to_string(needed) + "\n";
    if (w->height() < w->minimumSizeHint().height())
      faults += name.toStdString() + " is squeezed\n";
  }
  // Every page tab shows: no scroll buttons.
  for (const QTabBar* bar : Page->window()->findChildren<QTabBar*>()) {
    if (!bar->isVisible()) continue;
    const QRect last = bar->tabRect(bar->count() - 1);
    if (last.right() >= bar->width())
      faults += bar->parentWidget()->objectName().toStdString() + " has too many tabs\n";
  }
  return faults;
}

}  // namespace

TEST(UiOnScreen, OptionsPagesAsDrawn) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs an X server";
  const TempFolder folder("lumivo-options-screen");
  ASSERT_FALSE(folder.Path.empty());
  setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
  const std::string file = (folder / "Lumivo.ini").string();
  {
    TSettings first(file);
    first.IniFile().WriteString("General", "ip_pc", "127.0.0.1");
    first.IniFile().WriteString("General", "server_user", "admin");
    ASSERT_TRUE(first.IniFile().UpdateFile());
  }
  {
    TSettings settings(file);
    settings.LoadSettings(true);
    TFrmOptions dialog(settings, (folder / "plugins/").string());
    dialog.move(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(457, 372));

    const char* dir = std::getenv("LUMIVO_SCREENSHOT_DIR");
    const auto look = [&](QWidget* Page, const std::string& Name) {
      SCOPED_TRACE(Name);
      QTest::qWait(150);
      EXPECT_EQ(LayoutFaults(Page), "");
      if (dir)
        QProcess::execute(
            "import", {"-window", "root", "-crop", "560x470+0+0",
                       QString(dir) + "/lumivo-options-" + QString::fromStdString(Name) + ".png"});
    };
    for (int i = 0; i < dialog.PgcOptions->count(); ++i) {
      dialog.PgcOptions->setCurrentIndex(i);
      QWidget* page = dialog.PgcOptions->widget(i);
      const std::string name = dialog.PgcOptions->tabText(i).toLower().toStdString();
      QTabWidget* inner = page == dialog.TabLumivo ? dialog.PgcLumivo
                          : page == dialog.TabVLC  ? dialog.PgcVLC
                                                   : nullptr;
      if (!inner) {
        look(page, name);
        if (page == dialog.TabHotkeys) {
          // The last rows: the four fixed inputs greyed.
          QScrollBar* bar = dialog.ScrollHotkeys->verticalScrollBar();
          bar->setValue(bar->maximum());
          look(page, name + "-end");
        }
        continue;
      }
      for (int j = 0; j < inner->count(); ++j) {
        inner->setCurrentIndex(j);
        std::string sub = inner->tabText(j).toLower().toStdString();
        for (char& c : sub)
          if (c == ' ') c = '-';
        look(inner->widget(j), name + "-" + sub);
      }
    }
    dialog.reject();
  }
}
