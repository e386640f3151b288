#pragma once
// TOSDListPanel: one presentation of a list OSD, the full-screen set or the
// windowed one: a navy panel with a dark grey header strip (header text, the
// box's clock, the close "x") and the arrow buttons the OSD has. It lays its
// elements out against its own edges whenever it resizes; the list goes in
// by SetUpOSDList (NoVScrolllistbox.h), the buttons sit in the margins the
// list set-up leaves. GUI thread only.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <initializer_list>

#include "NoVScrolllistbox.h"

class QLabel;

// A flat dark grey button of an OSD with a white glyph: the close "x" or an
// arrow (drawn, so no symbol font is needed).
class TOSDButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum TGlyph { Close, Up, Down, Left, Right };

  TOSDButton(TGlyph Glyph, QWidget* Parent);

  TGlyph Glyph() const { return FGlyph; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TGlyph FGlyph;
};

class TOSDListPanel : public QWidget {
  Q_OBJECT

 public:
  // Kind and FullScreen: the list set-up whose margins the buttons take.
  // Arrows: the arrow buttons (Up, Down, Left, Right) the OSD has.
  TOSDListPanel(QWidget* Parent, TOSDListKind Kind, bool FullScreen,
                std::initializer_list<TOSDButton::TGlyph> Arrows, const QString& Header = {});

  bool FullScreen() const { return FFullScreen; }
  // The arrow button with Glyph; null when the panel has none.
  TOSDButton* Arrow(TOSDButton::TGlyph Glyph) const;

  QLabel* Header = nullptr;  // white bold, left in the strip
  QLabel* Time = nullptr;    // the clock, right-aligned before the close button
  TOSDButton* CloseButton = nullptr;

  // The height of the header strip: 32 in full screen, 19 in the window.
  int StripHeight() const;

 signals:
  void CloseClicked();
  void ArrowClicked(TOSDButton::TGlyph Glyph);

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Layout();

  TOSDListKind FKind;
  bool FFullScreen;
  TOSDButton* FArrows[5] = {};
};

// The selected row of a list.
inline const QColor kOSDSelected{0x00, 0x80, 0x00};
