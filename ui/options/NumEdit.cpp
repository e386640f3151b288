#include "NumEdit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include "TextHelpers.h"

namespace {

constexpr QChar kSeparator = QLatin1Char(TNumEdit::kDecimalSeparator);

bool IsDigit(QChar Ch) { return Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9'); }
bool IsSeparatorKey(QChar Ch) { return Ch == QLatin1Char(',') || Ch == QLatin1Char('.'); }

}  // namespace

// The gate of every user edit: the text, read as Normalised would make it,
// must fit the field's shape; an Invalid answer makes the line edit undo the
// edit. The validator changes nothing itself, since it also sees the texts
// that the program sets, which stay as they are.
class TNumEdit::TShapeValidator : public QValidator {
 public:
  explicit TShapeValidator(TNumEdit* Edit) : QValidator(Edit), FEdit(Edit) {}

  State validate(QString& Input, int&) const override {
    return FEdit->FitsShape(Normalised(Input)) ? Acceptable : Invalid;
  }

 private:
  TNumEdit* FEdit;
};

TNumEdit::TNumEdit(QWidget* Parent) : QLineEdit(QStringLiteral("0"), Parent) {
  setValidator(new TShapeValidator(this));
  connect(this, &QLineEdit::textEdited, this, &TNumEdit::NormaliseEdit);
}

QString TNumEdit::Normalised(const QString& Text) {
  QString text = Text.trimmed();
  text.replace(QLatin1Char('.'), kSeparator);
  return text;
}

void TNumEdit::NormaliseEdit() {
  const QString t = text();
  const QString normalised = Normalised(t);
  if (normalised == t) return;
  // Blanks and line breaks that came with pasted text go; the caret keeps
  // its place among the characters that stay.
  int caret = cursorPosition();
  for (int i = 0; i < cursorPosition() && i < t.size() && t.at(i).isSpace(); ++i) --caret;
  setText(normalised);
  setCursorPosition(std::clamp(caret, 0, static_cast<int>(normalised.size())));
}

void TNumEdit::SetDecimals(int Value) {
  if (Value < 0) return;
  FDecimals = Value;
  SetValFloat(ValFloat());
}

int32_t TNumEdit::ValInteger() const {
  const double value = std::nearbyint(ValFloat());  // default rounding: halves to even
  if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

void TNumEdit::SetValInteger(int32_t Value) { WriteValue(Value, QString::number(Value)); }

double TNumEdit::ValFloat() const {
  const QString t = text();
  if (t.isEmpty() || t == QLatin1String("-")) return 0;
  // A comma is the separator; a text with "." (set by the program) reads
  // the same.
  return StrToFloatDec(t.toStdString(), kDecimalSeparator);
}

void TNumEdit::SetValFloat(double Value) {
  if (!std::isfinite(Value)) Value = 0;
  WriteValue(Value, FormatFixed(Value, FDecimals));
}

QString TNumEdit::FormatFixed(double Value, int Decimals) {
  if (!std::isfinite(Value)) Value = 0;
  if (Decimals < 0) Decimals = 0;
  // Up to 309 integer digits, the sign, the point and the decimals.
  std::string buffer(static_cast<size_t>(Decimals) + 320, '\0');
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value,
                                       std::chars_format::fixed, Decimals);
  if (ec != std::errc()) return QStringLiteral("0");
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  // -0.001 with two decimals shows as "0,00", not "-0,00".
  if (!buffer.empty() && buffer.front() == '-' &&
      buffer.find_first_not_of("-0.") == std::string::npos)
    buffer.erase(0, 1);
  QString result = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(buffer.size()));
  result.replace(QLatin1Char('.'), kSeparator);
  return result;
}

void TNumEdit::WriteValue(double Value, const QString& Text) {
  if ((FEmptyOnZero && Value == 0) || (FPositiveOnly && Value < 0))
    setText(QString());
  else
    setText(Text);
}

int TNumEdit::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

bool TNumEdit::FitsShape(const QString& T) const {
  const qsizetype n = T.size();
  qsizetype i = 0;
  if (i < n && T.at(i) == QLatin1Char('-')) {
    if (FPositiveOnly) return false;
    ++i;
  }
  while (i < n && IsDigit(T.at(i))) ++i;
  if (i < n && T.at(i) == kSeparator) {
    if (FDecimals == 0) return false;
    ++i;
    int decimals = 0;
    while (i < n && IsDigit(T.at(i))) ++i, ++decimals;
    if (decimals > FDecimals) return false;
  }
  return i == n;
}

TNumEdit::TKeyVerdict TNumEdit::KeyPress(QChar Ch) {
  if (Ch.unicode() < 32) return TKeyVerdict::Pass;
  if (isReadOnly()) return TKeyVerdict::Reject;
  if (!IsDigit(Ch) && !IsSeparatorKey(Ch) && Ch != QLatin1Char('-')) return TKeyVerdict::Reject;

  const QString t = text();
  const int caret = SelStart();
  const bool selected = hasSelectedText();
  const bool hasMinus = t.contains(QLatin1Char('-'));

  if (Ch == QLatin1Char('-')) {
    if (FPositiveOnly || caret != 0 || (hasMinus && !selected)) return TKeyVerdict::Reject;
    return TKeyVerdict::Pass;
  }

  if (IsSeparatorKey(Ch)) {
    if (FDecimals == 0) return TKeyVerdict::Reject;
    if (caret == 0 && hasMinus) return TKeyVerdict::Reject;
    if (t.contains(kSeparator) || t.contains(QLatin1Char('.'))) return TKeyVerdict::Reject;
    // A separator typed at the start gets its leading "0". It takes the
    // place of the selection only: digits behind the caret stay, so "45"
    // becomes "0,45" (or nothing happens when that has too many decimals).
    if (caret == 0 && !t.startsWith(QLatin1Char('-')))
      insert(QString(QLatin1Char('0')) + kSeparator);
    else
      insert(QString(kSeparator));
    return TKeyVerdict::Done;
  }

  // A digit.
  if (caret == 0 && !selected && hasMinus) return TKeyVerdict::Reject;
  const qsizetype separatorAt = t.indexOf(kSeparator);
  if (separatorAt >= 0 && caret > separatorAt) {
    if (selected) del();
    if (text().size() - separatorAt - 1 >= FDecimals) return TKeyVerdict::Reject;
  }
  return TKeyVerdict::Pass;
}

void TNumEdit::keyPressEvent(QKeyEvent* Event) {
  // Shortcuts (Ctrl+V, Ctrl+A, ...) and keys without text (arrows, Delete)
  // go to the line edit; pasted text meets the validator there.
  const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::MetaModifier;
  const QString typed = Event->text();
  if (typed.isEmpty() || (Event->modifiers() & shortcut)) {
    QLineEdit::keyPressEvent(Event);
    return;
  }
  if (typed.size() == 1) {
    switch (KeyPress(typed.at(0))) {
      case TKeyVerdict::Pass:
        QLineEdit::keyPressEvent(Event);
        return;
      case TKeyVerdict::Reject:
      case TKeyVerdict::Done:
        Event->accept();
        return;
    }
  }
  // Several characters at once (a compose sequence): through the validator
  // as a whole, like pasted text.
  if (!isReadOnly()) insert(typed);
  Event->accept();
}

void TNumEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // A context menu or another window taking the focus does not leave the
  // field.
  if (Event->reason() == Qt::PopupFocusReason || Event->reason() == Qt::ActiveWindowFocusReason)
    return;
  DoExit();
}

void TNumEdit::DoExit() {
  if (text().isEmpty() && FEmptyOnZero) return;
  const QString fixed = FormatFixed(ValFloat(), FDecimals);
  if (fixed != text()) setText(fixed);
}
