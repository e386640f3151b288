#pragma once
// TComboBoxLumivo: the control bar's channel combo. It leaves keys to the
// window's hotkeys: spontaneous presses of the digits 1 to 9 (main row and
// keypad) and, while the list is closed, the arrow keys never reach it, and
// it takes no wheel events (the window's wheel sets the volume). Items are
// painted by one routine (the owner's), without a focus frame. A choice
// comes from activated only: filling or selecting in code runs no handler.
// GUI thread only.

#include <QComboBox>
#include <functional>

class QPainter;
class QStyleOptionViewItem;

class TComboBoxLumivo : public QComboBox {
  Q_OBJECT

 public:
  explicit TComboBoxLumivo(QWidget* Parent);

  // Paints item Index into Rect (the closed field too: Dropped false).
  // Selected: the item is highlighted in the open list.
  using TDrawItem = std::function<void(QPainter& Painter, int Index, const QRect& Rect,
                                       bool Selected, bool Dropped)>;
  TDrawItem DrawItem;
  // Runs before the list opens (the drop-down width).
  std::function<void()> DropDown;

  // Whether the list is open.
  bool ListShown() const { return FListShown; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  bool FListShown = false;
};
