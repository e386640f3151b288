#pragma once
// TNumEdit: the edit behind every number field of the options dialog (ports,
// delays, time-outs, bitrates, scale, frame rate, timer offset). GUI thread
// only.
//
// Usage:
//   auto* EdtVScale = new TNumEdit(Page);
//   EdtVScale->setObjectName("EdtVScale");
//   EdtVScale->SetDecimals(2);                 // "0,45"; 0 = whole numbers
//   EdtVScale->SetValFloat(0.45);              // or setText(stored text)
//   double scale = EdtVScale->ValFloat();      // a non-number reads as 0
//   EdtOsdTime->SetEmptyOnZero(true);          // 0 shows as an empty text
//   int port = EdtWebserverPort->ValInteger(); // nearest integer, never throws
// Text-kind settings are copied with text()/setText() as for a QLineEdit;
// textChanged() is the change event.
//
// The decimal separator is "," whatever the locale: settings hold decimals
// as typed with a comma ("0,45"), so the edit accepts "," and "." when typed
// or pasted and always writes ",". Typed characters pass the key filter
// (KeyPress); every user edit (typing, pasting, dropping, input methods) must
// also leave a text of the field's shape once blanks and line breaks at its
// ends are dropped and "." is read as ",": an optional "-" (not with
// PositiveOnly), digits, and with Decimals > 0 one "," followed by at most
// Decimals digits. An edit that would break the shape is refused as a whole
// and the text stays as it was; an accepted one is written in that
// normalised form. Text set by the program (setText) is kept exactly as
// given; reading it never fails.

#include <cstdint>

#include <QLineEdit>

class TNumEdit : public QLineEdit {
  Q_OBJECT

 public:
  // The one decimal separator the edit writes.
  static constexpr char kDecimalSeparator = ',';

  // Text "0", Decimals 0, PositiveOnly and EmptyOnZero on.
  explicit TNumEdit(QWidget* Parent = nullptr);

  // Digits after the separator that the edit shows and accepts; 0 = whole
  // numbers only. Setting a negative count does nothing; any other count is
  // taken and the current value written again through SetValFloat.
  int Decimals() const { return FDecimals; }
  void SetDecimals(int Value);

  // No minus sign; writing a negative value gives an empty text.
  bool PositiveOnly() const { return FPositiveOnly; }
  void SetPositiveOnly(bool Value) { FPositiveOnly = Value; }

  // Writing the value 0 gives an empty text, and an empty text stays empty
  // when the focus leaves.
  bool EmptyOnZero() const { return FEmptyOnZero; }
  void SetEmptyOnZero(bool Value) { FEmptyOnZero = Value; }

  // The text as a number taken to the nearest integer, halves to the even
  // one, limited to the int32 range. 0 for an empty text, "-" and any text
  // that is not a number. Writing: the value without decimals.
  int32_t ValInteger() const;
  void SetValInteger(int32_t Value);

  // The text as a number ("," or "." as the separator); 0 for an empty text,
  // "-" and any text that is not a number. Writing: fixed notation with
  // Decimals digits, "," as the separator, no thousands separators; a value
  // that is not finite is written as 0.
  double ValFloat() const;
  void SetValFloat(double Value);

  // Value in fixed notation with Decimals digits and "," (no sign on a value
  // that shows as zero). Locale-free.
  static QString FormatFixed(double Value, int Decimals);
  // Text without blanks and line breaks at its ends, "." written as ",".
  static QString Normalised(const QString& Text);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

  // What the key filter does with one typed character.
  enum class TKeyVerdict { Pass, Reject, Done };
  // The key filter for the printable character Ch: Pass lets the line edit
  // insert it, Reject swallows it, Done means the filter made the change
  // itself (the separator is always written as ",").
  TKeyVerdict KeyPress(QChar Ch);
  // Leaving the edit: the text is rewritten in the field's fixed notation
  // (an empty text stays empty with EmptyOnZero, else becomes "0").
  void DoExit();

 private:
  class TShapeValidator;
  friend class TShapeValidator;

  // After a user edit: the text in its normalised form.
  void NormaliseEdit();
  // Where typing goes in: the start of the selection, else the cursor.
  int SelStart() const;
  // Whether T is a text of the field's shape (see the top of this file).
  bool FitsShape(const QString& T) const;
  // Writes Text unless the empty-text rules apply to Value.
  void WriteValue(double Value, const QString& Text);

  int FDecimals = 0;
  bool FPositiveOnly = true;
  bool FEmptyOnZero = true;
};
