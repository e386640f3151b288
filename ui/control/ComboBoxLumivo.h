#pragma once
// TComboBoxLumivo: the control bar's channel combo. It leaves keys to the
// window's hotkeys: spontaneous presses of the digits 1 to 9 (main row and
// keypad) and, while the list is closed, the arrow keys never reach it, and
// it takes no wheel events (the window's wheel sets the volume). Items are
// painted by one routine (the owner's), without a focus frame. The open
// list shows kVisibleItems rows at most and scrolls. A choice
// comes from activated only: filling or selecting in code runs no handler.
// GUI thread only.

#include <QComboBox>
#include <functional>

class QPainter;
class QStyleOptionViewItem;

class TComboBoxLumivo : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 17, kVisibleItems = 16, kFontPoints = 8;

  explicit TComboBoxLumivo(QWidget* Parent);

  // Paints item Index into Rect (the closed field too: Dropped false).
  // Selected: the item is highlighted in the open list.
  using TDrawItem = std::function<void(QPainter& Painter, int Index, const QRect& Rect,
                                       bool Selected, bool Dropped)>;
  TDrawItem DrawItem;
  // Runs before the list opens (the drop-down width).
  std::function<void()> DropDown;
  // A key press for the owner before the combo or its open list handles it
  // (the key's virtual-key code); true swallows the key.
  std::function<bool(int VirtualKey)> KeyDown;

  // Whether the list is open (however it was closed: a choice, Escape, a
  // click elsewhere).
  bool ListShown() const;
  // The open list's least width (the combo's own width when wider).
  void SetDroppedWidth(int Width);
  int DroppedWidth() const { return FDroppedWidth; }

  void showPopup() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  // The open list's keys.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Whether a key press is one the hotkeys take instead of the combo.
  bool LeftToHotkeys(const QKeyEvent& Key) const;
  bool OfferKey(const QKeyEvent& Key);

  int FDroppedWidth = 0;
};
