/*
 * Places child widgets for their parent's current size, starting from a design-time rectangle and
 * anchor flags, and places them again whenever the parent changes. Anchor gives each child one
 * keeper object, which is found again by its object name. The keeper filters the child's events to
 * notice a new parent and the parent's events to notice resizes. Each such event recomputes the
 * geometry through AnchoredRect, which treats the horizontal and vertical axes separately through
 * Axis.
 */
#include "Anchors.h"

#include <QEvent>
#include <algorithm>
#include <QPointer>
#include <QWidget>

namespace {

// One anchored widget: a child object of it that watches its parent.
class TAnchorKeeper : public QObject {
 public:
  explicit TAnchorKeeper(QWidget* Child) : QObject(Child), FChild(Child) {
    setObjectName(QStringLiteral("lumivo_anchor"));
    Child->installEventFilter(this);
  }

  void Set(const QRect& DesignRect, const QSize& DesignParent, unsigned Anchors) {
    FDesignRect = DesignRect;
    FDesignParent = DesignParent;
    FAnchors = Anchors;
    Watch();
    Apply();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FChild && Event->type() == QEvent::ParentChange) {
      Watch();
      Apply();
    } else if (Watched == FParent && Event->type() == QEvent::Resize) {
      Apply();
    }
    return false;
  }

 private:
  void Watch() {
    QWidget* parent = FChild->parentWidget();
    // With the same parent there is nothing to move. Otherwise the filter leaves the old parent
    // (the QPointer is null if that parent was destroyed) and goes onto the new one.
    if (parent == FParent) return;
    if (FParent) FParent->removeEventFilter(this);
    FParent = parent;
    if (FParent) FParent->installEventFilter(this);
  }

  void Apply() {
    // A child without a parent keeps its current geometry.
    if (!FParent) return;
    FChild->setGeometry(AnchoredRect(FDesignRect, FDesignParent, FAnchors, FParent->size()));
  }

  QWidget* FChild;
  QPointer<QWidget> FParent;
  QRect FDesignRect;
  QSize FDesignParent;
  unsigned FAnchors = akLeft | akTop;
};

// One axis: position and length for the parent's length.
void Axis(int Pos, int Len, int DesignParent, bool Near, bool Far, int Parent, int& OutPos,
          int& OutLen) {
  const int farDistance = DesignParent - (Pos + Len);
  // Example: a design x of 10 and width 100 in a 300-wide parent leave a farDistance of 190. In a
  // 500-wide parent, both anchors give a width of 500 - 190 - 10 = 300 (never below 0), and a
  // right anchor alone gives x = 500 - 190 - 100 = 210.
  if (Near && Far) {
    OutPos = Pos;
    OutLen = std::max(0, Parent - farDistance - Pos);
  } else if (Far) {
    OutPos = Parent - farDistance - Len;
    OutLen = Len;
  } else {
    OutPos = Pos;
    OutLen = Len;
  }
}

}  // namespace

QRect AnchoredRect(const QRect& DesignRect, const QSize& DesignParent, unsigned Anchors,
                   const QSize& Parent) {
  int x = 0, w = 0, y = 0, h = 0;
  Axis(DesignRect.x(), DesignRect.width(), DesignParent.width(), Anchors & akLeft,
       Anchors & akRight, Parent.width(), x, w);
  Axis(DesignRect.y(), DesignRect.height(), DesignParent.height(), Anchors & akTop,
       Anchors & akBottom, Parent.height(), y, h);
  return {x, y, w, h};
}

void Anchor(QWidget* Child, const QRect& DesignRect, const QSize& DesignParent, unsigned Anchors) {
  if (!Child) return;
  // The keeper has no meta-object of its own: found by its name.
  QObject* found =
      Child->findChild<QObject*>(QStringLiteral("lumivo_anchor"), Qt::FindDirectChildrenOnly);
  auto* keeper = found ? static_cast<TAnchorKeeper*>(found) : new TAnchorKeeper(Child);
  keeper->Set(DesignRect, DesignParent, Anchors);
}
