#pragma once
// Anchors: a widget keeps its distances to the parent's edges it is anchored
// to while the parent is resized (the OSD forms follow the video panel, which
// in full screen covers the monitor). Horizontally: anchored left and right,
// the width stretches; right only, the widget moves with the right edge;
// otherwise it keeps its left and width. The same vertically. GUI thread
// only.

#include <QRect>
#include <QSize>

class QWidget;

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr unsigned kAnchorAll = akLeft | akTop | akRight | akBottom;

// Anchors Child: it was laid out at DesignRect in a parent of DesignParent
// size. Child is placed for its parent's size at once and again whenever the
// parent is resized, also after Child moved into another parent. A second
// call replaces the first.
void Anchor(QWidget* Child, const QRect& DesignRect, const QSize& DesignParent, unsigned Anchors);

// Where DesignRect goes in a parent of size Parent (the rule above).
QRect AnchoredRect(const QRect& DesignRect, const QSize& DesignParent, unsigned Anchors,
                   const QSize& Parent);
