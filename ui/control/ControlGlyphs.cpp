/*
 * Draws the control bar's pictures with QPainter into transparent premultiplied ARGB images. Blank
 * makes the empty image, Drawn wraps it in an antialiased painter and runs a caller's paint
 * routine, and Glyph runs one shape twice, in its colour and in grey, to fill the Normal and
 * Disabled modes of a 16-pixel QIcon. The TV and radio pictures scale their height with the size
 * asked for, while the button glyphs use fixed coordinates inside 16 x 16. Both speaker pixmaps
 * share Speaker for the cone and add waves or a red cross to its right.
 */
#include "ControlGlyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>

namespace ControlGlyphs {

namespace {

// Side of each button glyph; every glyph shape's coordinates lie inside 0..16.
constexpr int kGlyph = 16;

QImage Blank(QSize Size) {
  QImage image(Size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are not initialised, so the fill keeps every part that no shape touches
  // see-through.
  image.fill(Qt::transparent);
  return image;
}

// Draws with Paint into a transparent image of Size, antialiased.
QImage Drawn(QSize Size, const std::function<void(QPainter&)>& Paint) {
  QImage image = Blank(Size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Paint(painter);
  return image;
}

// The glyph in its colour, and in grey for the disabled button.
QIcon Glyph(const QColor& Colour, const std::function<void(QPainter&)>& Shape) {
  QIcon icon;
  for (const bool enabled : {true, false}) {
    // Shape gets a painter with no pen and the fill already set, so it only adds geometry; the
    // grey pass is drawn the same way.
    const QImage image = Drawn({kGlyph, kGlyph}, [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(enabled ? Colour : QColor(160, 160, 160));
      Shape(p);
    });
    // The explicit Disabled pixmap replaces the one the style would otherwise derive from the
    // Normal pixmap.
    icon.addPixmap(QPixmap::fromImage(image), enabled ? QIcon::Normal : QIcon::Disabled);
  }
  return icon;
}

// The loudspeaker's body and cone, filling the left part of Size.
void Speaker(QPainter& P, QSize Size) {
  // The cone spans mid-6.5 to mid+6.5 vertically and x 1 to 8.5 whatever the width, so it sits at
  // the left with its mouth at x 8.5.
  const qreal mid = Size.height() / 2.0;
  QPainterPath cone;
  cone.moveTo(1, mid - 2.5);
  cone.lineTo(4, mid - 2.5);
  cone.lineTo(8.5, mid - 6.5);
  cone.lineTo(8.5, mid + 6.5);
  cone.lineTo(4, mid + 2.5);
  cone.lineTo(1, mid + 2.5);
  cone.closeSubpath();
  P.setPen(QPen(QColor(40, 40, 40), 1));
  P.setBrush(QColor(90, 90, 90));
  P.drawPath(cone);
}

}  // namespace

QImage TVPicture(QSize Size) {
  return Drawn(Size, [Size](QPainter& p) {
    // A set of 26 x 15 with its antenna above, centred.
    const int w = 26, h = std::max(8, Size.height() - 6);
    // For a height of 21, h is 15 and the set runs from y 3.5 to 18.5, leaving room above for the
    // antenna and below for the feet.
    const QRectF set((Size.width() - w) / 2.0, Size.height() - h - 2.5, w, h);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    // The two antenna rods start at the set's top centre and end 5 pixels either side on the
    // image's top pixel row.
    p.drawLine(QPointF(set.center().x(), set.top()), QPointF(set.center().x() - 5, 0.5));
    p.drawLine(QPointF(set.center().x(), set.top()), QPointF(set.center().x() + 5, 0.5));
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(set, 2, 2);
    QLinearGradient glass(set.topLeft(), set.bottomRight());
    glass.setColorAt(0, QColor(120, 180, 240));
    glass.setColorAt(1, QColor(20, 60, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    // The screen is inset 2 pixels on three sides and 6 on the right, leaving a strip for the two
    // knobs at right-2.5.
    p.drawRoundedRect(set.adjusted(2, 2, -6, -2), 1.5, 1.5);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(set.right() - 2.5, set.top() + 4), 1.2, 1.2);
    p.drawEllipse(QPointF(set.right() - 2.5, set.top() + 8), 1.2, 1.2);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    // The feet run from just below the set to the image's last pixel row.
    p.drawLine(QPointF(set.left() + 5, set.bottom() + 0.5), QPointF(set.left() + 3, Size.height() - 0.5));
    p.drawLine(QPointF(set.right() - 5, set.bottom() + 0.5), QPointF(set.right() - 3, Size.height() - 0.5));
  });
}

QImage RadioPicture(QSize Size) {
  return Drawn(Size, [Size](QPainter& p) {
    const int w = 30, h = std::max(8, Size.height() - 5);
    // The body is the height less 5, at least 8, with its bottom at height-0.5; a height of 21
    // gives h 16 and a top at 4.5.
    const QRectF body((Size.width() - w) / 2.0, Size.height() - h - 0.5, w, h);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(body.left() + 6, body.top()), QPointF(body.left() + 14, 0.5));
    p.setBrush(QColor(150, 90, 40));
    p.drawRoundedRect(body, 3, 3);
    // The loudspeaker's grille and the tuning dial.
    p.setBrush(QColor(230, 210, 170));
    // The grille fills the body's height less 2.5 on each side: h 16 gives r 5.5, its centre 3+r
    // from the body's left edge.
    const qreal r = h / 2.0 - 2.5;
    p.drawEllipse(QPointF(body.left() + 3 + r, body.center().y()), r, r);
    p.setPen(QPen(QColor(120, 80, 40), 0.8));
    // Three grille bars at -r/2.2, 0 and +r/2.2 from the centre, running from 0.4r to 1.6r across
    // the grille.
    for (int i = -1; i <= 1; ++i)
      p.drawLine(QPointF(body.left() + 3 + 0.4 * r, body.center().y() + i * r / 2.2),
                 QPointF(body.left() + 3 + 1.6 * r, body.center().y() + i * r / 2.2));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(240, 240, 230));
    const QRectF dial(body.right() - 12, body.top() + 3, 9, 4);
    p.drawRect(dial);
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(QPointF(body.right() - 7.5, body.bottom() - 4), 2, 2);
  });
}

QIcon PlayIcon() {
  return Glyph(QColor(0, 140, 0), [](QPainter& p) {
    // A right-pointing triangle from y 2.5 to 13.5, its tip on the centre line y 8.
    const QPointF points[] = {{4, 2.5}, {13.5, 8}, {4, 13.5}};
    p.drawPolygon(points, 3);
  });
}

QIcon PauseIcon() {
  return Glyph(QColor(30, 60, 160), [](QPainter& p) {
    // Two bars 3.5 wide with a gap of 2, from y 3 to 13.
    p.drawRect(QRectF(3.5, 3, 3.5, 10));
    p.drawRect(QRectF(9, 3, 3.5, 10));
  });
}

QIcon RecordIcon() {
  return Glyph(QColor(210, 0, 0), [](QPainter& p) { p.drawEllipse(QPointF(8, 8), 5, 5); });
}

QIcon StopIcon() {
  return Glyph(QColor(40, 40, 40), [](QPainter& p) { p.drawRect(QRectF(3.5, 3.5, 9, 9)); });
}

QPixmap SpeakerOn(QSize Size) {
  return QPixmap::fromImage(Drawn(Size, [Size](QPainter& p) {
    Speaker(p, Size);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 90, 30), 1.2));
    const QPointF centre(8.5, Size.height() / 2.0);
    // Arcs of radius 3.5 and 6.5 round the cone's mouth; QPainter angles are in sixteenths of a
    // degree, so these draw 100 degrees centred on the rightward direction.
    for (const qreal radius : {3.5, 6.5})
      p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                -50 * 16, 100 * 16);
  }));
}

QPixmap SpeakerOff(QSize Size) {
  return QPixmap::fromImage(Drawn(Size, [Size](QPainter& p) {
    Speaker(p, Size);
    p.setPen(QPen(QColor(200, 0, 0), 1.6));
    const qreal mid = Size.height() / 2.0;
    // The cross spans x 10.5 to 16 and 3.5 pixels above and below the centre, right of the cone.
    p.drawLine(QPointF(10.5, mid - 3.5), QPointF(16, mid + 3.5));
    p.drawLine(QPointF(10.5, mid + 3.5), QPointF(16, mid - 3.5));
  }));
}

}  // namespace ControlGlyphs
