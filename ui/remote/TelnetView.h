#pragma once
// TTelnetView: the telnet console's text, a read-only monospace view of a
// box's telnet terminal. The text belongs to the terminal: the first view
// that shows a terminal (or Collect, before a login elsewhere) gives it a
// text buffer (TTelnetText) as its display, which then collects everything
// the box sends for as long as the terminal lives, shown or not; every view
// attached to that terminal shows the same text, so a box switch shows the
// other box's text and the text stays between shows.
//
// Keys typed into the view go to the box (KeyBytes); nothing is echoed
// here, the box echoes what it wants shown.
//
// Threads: the terminal's reader thread feeds the buffer and hands the view
// a queued call; everything else is GUI thread only.

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QKeyEvent;
class TTelnetTerminal;

class TTelnetView : public QWidget {
  Q_OBJECT

 public:
  explicit TTelnetView(QWidget* Parent = nullptr);
  ~TTelnetView() override;  // detaches; no call of the reader reaches it afterwards

  // Shows Terminal's text and sends typed keys to it; null shows nothing.
  // The terminal must outlive the attachment or be detached first (its
  // owner frees it on the GUI thread; a freed terminal is noticed and
  // nothing is sent).
  void Attach(TTelnetTerminal* Terminal);
  TTelnetTerminal* Terminal() const { return FTerminal; }
  // Gives Terminal its text buffer now, when it has none yet, so that what
  // the box sends before a view first shows it (the login and the prompt
  // of a session that someone else opened) is kept. Call before the
  // terminal connects; null does nothing.
  static void Collect(TTelnetTerminal* Terminal);

  // The font (DejaVu Sans Mono, Points at 96 dpi), the line height in
  // pixels and the character cell width (0: the font's own advance).
  void SetMetrics(int Points, int LineHeight, int CharWidth);
  int LineHeight() const { return FLineHeight; }
  int CharWidth() const;

  // The text shown, lines joined by "\n" (the terminal's whole buffer).
  QString Text() const { return FText.join(QLatin1Char('\n')); }
  int LineCount() const { return static_cast<int>(FText.size()); }

  // The bytes a key sends to the box: text as typed, Enter CR, Backspace
  // DEL, Tab, Esc, the arrows ESC [ A to D, Ctrl+letter the control byte;
  // empty for keys that send nothing (modifiers alone, function keys).
  static std::string KeyBytes(const QKeyEvent& Key);

  // Asked before Esc is sent: true when the console takes Esc itself (it
  // closes on it), so the box does not get it as well.
  std::function<bool()> EscTaken;

  // The lines kept per terminal.
  static constexpr int kMaxLines = 1000;

 signals:
  // The text changed (after the queued hand-over from the reader).
  void TextChanged();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // Tab is typed into the terminal, it does not move the focus.
  bool focusNextPrevChild(bool Next) override;

 private:
  struct TBuffer;
  // Terminal's buffer, made (and set as its display) when it has none.
  static std::shared_ptr<TBuffer> BufferOf(TTelnetTerminal* Terminal);
  void Detach();
  void Refresh();

  TTelnetTerminal* FTerminal = nullptr;
  // The terminal's buffer; it expires when the terminal is freed.
  std::weak_ptr<TBuffer> FBuffer;
  QStringList FText;
  QFont FFont;
  int FLineHeight = 10;
  int FCharWidth = 0;
};
