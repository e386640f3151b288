#pragma once
// TElidedLabel: a label whose lines end in "…" where they are wider than the
// label, a few pixels before its right edge, instead of being cut in the
// middle of a character. text() stays the whole text. GUI thread only.

#include <QLabel>

class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Pixels kept free at the right of a shortened line.
  static constexpr int kRightMargin = 3;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};
