// The antialiased fonts of a form: which children get them, how deep, and
// that their family and size stay.
#include "WidgetHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

TEST(SetAntialiasedFonts, LabelsCombosAndPanelsAllTheWayDown) {
  QWidget form;
  // The font gets a family, a pixel size and a bold weight, so the checks at the end can show that
  // only its style strategy changes.
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPixelSize(21);
  big.setBold(true);
  auto* label = new QLabel(&form);
  label->setFont(big);
  auto* combo = new QComboBox(&form);
  auto* button = new QPushButton(&form);
  auto* panel = new QFrame(&form);
  auto* inner = new QWidget(panel);
  auto* deepLabel = new QLabel(inner);
  auto* buttonChild = new QLabel(button);  // inside no panel

  // One call on the form reaches its children at every depth.
  SetAntialiasedFonts(&form);

  struct Case {
    const char* Name;
    const QWidget* Widget;
    bool Antialiased;
  } const kCases[] = {
      {"a label", label, true},        {"a combo box", combo, true},
      {"a panel", panel, true},        {"a panel in a panel", inner, true},
      {"a label two panels down", deepLabel, true},
      {"a button", button, false},     {"a label inside a button", buttonChild, false},
  };
  // Labels, combo boxes, frames and every widget below a frame get PreferAntialias, however deep;
  // a button keeps its strategy, and so does a label whose parent is that button.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Widget->font().styleStrategy() == QFont::PreferAntialias, c.Antialiased);
  }
  EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(label->font().pixelSize(), 21);
  EXPECT_TRUE(label->font().bold());
  SetAntialiasedFonts(nullptr);  // nothing to do
}
