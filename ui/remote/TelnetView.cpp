/*
 * Keeps one text buffer per telnet terminal and feeds it to views on the GUI thread. BufferOf
 * makes the buffer once, installs a display callback holding it shared, and records it weakly in a
 * static map keyed by the terminal's address. The reader thread calls Feed, which appends bytes
 * under the buffer's mutex and queues at most one Refresh per listening view. Attach registers a
 * view as a listener and Detach removes it; Refresh copies the lines under the lock and repaints
 * only when they differ. Typed keys become bytes in KeyBytes and go to the terminal through Send.
 */
#include "TelnetView.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "FrmOSD.h"  // PointsToPixels
#include "TelnetTerminal.h"
#include "TelnetText.h"

namespace {

const QColor kTextColour{0xC0, 0xC0, 0xC0};
constexpr int kTextLeft = 2;

}  // namespace

// A terminal's text. The terminal's display holds it (so it lives exactly
// as long as the terminal); the views hold it weakly.
struct TTelnetView::TBuffer {
  // Guards Text and Listeners, which the reader thread and the GUI thread both touch.
  std::mutex Lock;
  TTelnetText Text{kMaxLines};
  struct TListener {
    TTelnetView* View;
    // Set by Feed, cleared by Refresh under the lock; three Feeds before the event loop runs queue
    // only one Refresh.
    bool Pending;  // a refresh is on its way to the view
  };
  std::vector<TListener> Listeners;

  // Reader thread. Under Lock, so that a view that removed itself gets no
  // further call; one queued refresh per view at a time.
  void Feed(const std::string& Bytes) {
    std::lock_guard lock(Lock);
    Text.Feed(Bytes);
    for (TListener& l : Listeners) {
      if (l.Pending) continue;
      l.Pending = true;
      TTelnetView* view = l.View;
      // Queued, so Refresh runs in the view's thread and never on the reader thread.
      QMetaObject::invokeMethod(view, [view] { view->Refresh(); }, Qt::QueuedConnection);
    }
  }
};

namespace {

// Each terminal's buffer, GUI thread only. An entry expires with its
// terminal, so a new terminal at a freed one's address starts empty.
std::map<TTelnetTerminal*, std::weak_ptr<void>>& Buffers() {
  static std::map<TTelnetTerminal*, std::weak_ptr<void>> buffers;
  return buffers;
}

}  // namespace

TTelnetView::TTelnetView(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("TelnetView"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  SetMetrics(8, 10, 0);
}

TTelnetView::~TTelnetView() { Detach(); }

void TTelnetView::Attach(TTelnetTerminal* Terminal) {
  // The same live terminal is only redrawn, so the view is never listed twice in one buffer.
  if (Terminal && Terminal == FTerminal && !FBuffer.expired()) {
    Refresh();
    return;
  }
  // A view listens to at most one buffer: the old registration goes before a new one.
  Detach();
  if (Terminal) {
    std::shared_ptr<TBuffer> buffer = BufferOf(Terminal);
    {
      std::lock_guard lock(buffer->Lock);
      buffer->Listeners.push_back({this, false});
    }
    FTerminal = Terminal;
    FBuffer = buffer;
  }
  Refresh();
}

std::shared_ptr<TTelnetView::TBuffer> TTelnetView::BufferOf(TTelnetTerminal* Terminal) {
  auto& buffers = Buffers();
  // Dropping expired entries first means a terminal at a freed terminal's address never finds the
  // old buffer.
  std::erase_if(buffers, [](const auto& Entry) { return Entry.second.expired(); });
  // operator[] inserts an empty weak pointer for an unknown terminal, and locking it gives null,
  // which leads to a fresh buffer.
  std::shared_ptr<TBuffer> buffer = std::static_pointer_cast<TBuffer>(buffers[Terminal].lock());
  if (!buffer) {
    buffer = std::make_shared<TBuffer>();
    buffers[Terminal] = buffer;
    // The display is set only when the buffer is new, so each buffer is installed once and the
    // callback's copy keeps it alive.
    Terminal->SetDisplay([buffer](const std::string& Bytes) { buffer->Feed(Bytes); });
  }
  return buffer;
}

void TTelnetView::Collect(TTelnetTerminal* Terminal) {
  if (Terminal) BufferOf(Terminal);
}

void TTelnetView::Detach() {
  // Under the lock, so once this returns Feed queues no further refresh for this view.
  if (std::shared_ptr<TBuffer> buffer = FBuffer.lock()) {
    std::lock_guard lock(buffer->Lock);
    std::erase_if(buffer->Listeners,
                  [this](const TBuffer::TListener& l) { return l.View == this; });
  }
  FBuffer.reset();
  FTerminal = nullptr;
}

void TTelnetView::Refresh() {
  QStringList lines;
  if (std::shared_ptr<TBuffer> buffer = FBuffer.lock()) {
    std::lock_guard lock(buffer->Lock);
    // Cleared before copying, so bytes fed after this copy queue a new refresh.
    for (TBuffer::TListener& l : buffer->Listeners)
      if (l.View == this) l.Pending = false;
    const TTelnetText& text = buffer->Text;
    lines.reserve(static_cast<qsizetype>(text.LineCount()));
    for (size_t i = 0; i < text.LineCount(); ++i)
      lines.append(QString::fromStdString(text.Line(i)));
  }
  // Unchanged text causes neither a repaint nor TextChanged; with no buffer the list is empty and
  // the view clears.
  if (lines == FText) return;
  FText = std::move(lines);
  update();
  emit TextChanged();
}

void TTelnetView::SetMetrics(int Points, int LineHeightArg, int CharWidthArg) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(std::max(1, PointsToPixels(Points)));
  font.setStyleStrategy(QFont::PreferAntialias);
  if (CharWidthArg > 0) {
    const int natural = QFontMetrics(font).horizontalAdvance(QLatin1Char('M'));
    // The spacing adds the cell width minus the natural advance, e.g. a natural 7 and a cell of 8
    // add 1 pixel per character.
    font.setLetterSpacing(QFont::AbsoluteSpacing, CharWidthArg - natural);
  }
  FFont = font;
  // At least 1, which paintEvent relies on when it divides the height by it.
  FLineHeight = std::max(1, LineHeightArg);
  FCharWidth = std::max(0, CharWidthArg);
  update();
}

int TTelnetView::CharWidth() const {
  return FCharWidth > 0 ? FCharWidth : QFontMetrics(FFont).horizontalAdvance(QLatin1Char('M'));
}

std::string TTelnetView::KeyBytes(const QKeyEvent& Key) {
  // The named keys win whatever modifiers are held.
  switch (Key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "\r";
    case Qt::Key_Backspace: return "\x7f";
    case Qt::Key_Tab: return "\t";
    case Qt::Key_Escape: return "\x1b";
    case Qt::Key_Up: return "\x1b[A";
    case Qt::Key_Down: return "\x1b[B";
    case Qt::Key_Right: return "\x1b[C";
    case Qt::Key_Left: return "\x1b[D";
    default: break;
  }
  const Qt::KeyboardModifiers mods = Key.modifiers();
  if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier)) &&
      Key.key() >= Qt::Key_A && Key.key() <= Qt::Key_Z)
    return std::string(1, static_cast<char>(Key.key() - Qt::Key_A + 1));
  QString text = Key.text();
  // Control characters are stripped from the typed text, so only printable text comes from here.
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return text.toStdString();
}

void TTelnetView::keyPressEvent(QKeyEvent* Event) {
  const std::string bytes = KeyBytes(*Event);
  if (bytes.empty()) {
    // QWidget's handler ignores the key, leaving it to the parent widgets.
    QWidget::keyPressEvent(Event);
    return;
  }
  Event->accept();
  // Esc is accepted either way; when EscTaken takes it, nothing reaches the box.
  if (Event->key() == Qt::Key_Escape && EscTaken && EscTaken()) return;
  // A freed terminal took its buffer with it.
  if (FTerminal && !FBuffer.expired()) FTerminal->Send(bytes);
}

bool TTelnetView::focusNextPrevChild(bool) { return false; }

void TTelnetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setFont(FFont);
  painter.setPen(kTextColour);
  const QFontMetrics metrics(FFont);
  // The newest lines fill the view from the top, as a terminal scrolls.
  const int rows = std::max(1, height() / FLineHeight);
  const int count = static_cast<int>(FText.size());
  const int first = std::max(0, count - rows);
  // Centres the glyphs in the line: a line of 10 with ascent 8 and descent 2 puts the baseline at
  // 8.
  const int baseline = (FLineHeight + metrics.ascent() - metrics.descent()) / 2;
  int y = 0;
  for (int i = first; i < count; ++i, y += FLineHeight)
    painter.drawText(kTextLeft, y + baseline, FText[i]);
  // The cursor after the last line's text.
  if (count > 0 && hasFocus()) {
    // After the loop y is one line below the last drawn line, so y - FLineHeight is that line's
    // top; the block is at least 2 pixels wide.
    const int x = kTextLeft + metrics.horizontalAdvance(FText.back());
    painter.fillRect(x, y - FLineHeight + 1, std::max(2, CharWidth() - 1), FLineHeight - 2,
                     kTextColour);
  }
}
