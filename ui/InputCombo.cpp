/*
 * Builds a modal dialog with a word-wrapped prompt, a drop-down without free text and the buttons
 * OK and Abbrechen, placed in dialog units taken from the font. Each control's top follows the
 * bottom of the one above, so a longer prompt pushes the combo and the buttons down. RunInputCombo
 * centres the dialog on the primary screen, runs it and returns Choice.
 */
#include "InputCombo.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// The average letter size: the width of the 52 letters A-Z and a-z over 52,
// and the font's height.
QSize AveCharSize(const QFontMetrics& Metrics) {
  QString letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += QChar(c);
  for (char c = 'a'; c <= 'z'; ++c) letters += QChar(c);
  return QSize(Metrics.horizontalAdvance(letters) / 52, Metrics.height());
}

}  // namespace

TInputComboDialog::TInputComboDialog(const std::string& Caption, const std::string& Prompt_,
                                     const std::vector<std::string>& Items, int DefaultIndex,
                                     QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("InputCombo"));
  setWindowTitle(QString::fromStdString(Caption));
  setModal(true);
  const QSize units = AveCharSize(fontMetrics());
  // A horizontal unit is a quarter of the average letter width and a vertical unit an eighth of
  // the font height; with width 6 and height 16, dx(164) = 164 * 6 / 4 = 246 and dy(14) = 14 * 16
  // / 8 = 28 pixels.
  const auto dx = [&](int Units) { return Units * units.width() / 4; };
  const auto dy = [&](int Units) { return Units * units.height() / 8; };

  Prompt = new QLabel(QString::fromStdString(Prompt_), this);
  Prompt->setWordWrap(true);
  Prompt->setMaximumWidth(dx(164));
  Prompt->move(dx(8), dy(8));
  Prompt->setFixedWidth(dx(164));
  // Grows the label to its wrapped height at the fixed width; the combo's top below depends on it.
  Prompt->adjustSize();

  Combo = new QComboBox(this);
  Combo->setEditable(false);
  for (const std::string& item : Items) Combo->addItem(QString::fromStdString(item));
  // An index outside the list keeps the combo's own choice: the first item, or none when Items is
  // empty.
  if (DefaultIndex >= 0 && DefaultIndex < Combo->count()) Combo->setCurrentIndex(DefaultIndex);
  Combo->setGeometry(dx(8), Prompt->geometry().bottom() + 1 + 5, dx(164), Combo->sizeHint().height());

  const int buttonTop = Combo->geometry().bottom() + 1 + 15;
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setDefault(true);
  BtnOK->setGeometry(dx(38), buttonTop, dx(50), dy(14));
  BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  BtnCancel->setGeometry(dx(92), buttonTop, dx(50), dy(14));
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  setFixedSize(dx(180), buttonTop + dy(14) + 13);
}

std::string TInputComboDialog::Choice() const {
  // With no items the current index is -1, so an OK on an empty list also yields an empty text.
  if (result() != QDialog::Accepted || Combo->currentIndex() < 0) return {};
  return Combo->currentText().toStdString();
}

std::string RunInputCombo(const std::string& Caption, const std::string& Prompt,
                          const std::vector<std::string>& Items, int DefaultIndex) {
  TInputComboDialog dialog(Caption, Prompt, Items, DefaultIndex);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  dialog.exec();
  return dialog.Choice();
}
