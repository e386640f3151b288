// The keypad's artwork: a remote control drawn with QPainter, each of the
// 26 keys inside its hit rectangle, and the mask that cuts the window to the
// outline. Drawn once, on first use.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "FrmOSD.h"  // OSDFont
#include "FrmRemoteControl.h"

namespace {

constexpr int kW = TFrmRemoteControl::kPictureWidth, kH = TFrmRemoteControl::kPictureHeight;

// The body: a rounded slab, a little narrower towards its lower end, like a
// remote held in the hand. Every key and the close label lie inside it.
QPainterPath Outline() {
  QPainterPath path;
  path.moveTo(14, 1);
  path.lineTo(kW - 14, 1);
  path.quadTo(kW - 1, 1, kW - 1, 14);
  path.lineTo(kW - 1, 360);
  path.lineTo(kW - 9, kH - 16);
  path.quadTo(kW - 11, kH - 1, kW - 26, kH - 1);
  path.lineTo(26, kH - 1);
  path.quadTo(11, kH - 1, 9, kH - 16);
  path.lineTo(1, 360);
  path.lineTo(1, 14);
  path.quadTo(1, 1, 14, 1);
  path.closeSubpath();
  return path;
}

const TRemoteKey& Key(std::string_view Name) {
  for (const TRemoteKey& k : kRemoteKeys)
    if (k.Name == Name) return k;
  return kRemoteKeys[0];
}

QRectF Inner(const TRemoteKey& K) { return QRectF(K.Rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

void Label(QPainter& P, const QRectF& R, const QString& Text, int Pixels,
           const QColor& Colour = Qt::white) {
  P.setPen(Colour);
  P.setFont(OSDFont(Pixels));
  P.drawText(R, Qt::AlignCenter, Text);
}

// A plain key: a dark rounded cap with its label.
void Cap(QPainter& P, const TRemoteKey& K, const QColor& Fill, const QString& Text, int Pixels) {
  P.setPen(QColor(0x10, 0x10, 0x14));
  P.setBrush(Fill);
  P.drawRoundedRect(Inner(K), 4, 4);
  Label(P, Inner(K), Text, Pixels);
}

void Round(QPainter& P, const TRemoteKey& K, const QColor& Fill) {
  P.setPen(QColor(0x10, 0x10, 0x14));
  P.setBrush(Fill);
  P.drawEllipse(Inner(K));
}

// An arrow key: a grey cap with a white triangle pointing Dx, Dy.
void Arrow(QPainter& P, const TRemoteKey& K, int Dx, int Dy) {
  Cap(P, K, QColor(0x58, 0x58, 0x62), {}, 8);
  const QPointF c = Inner(K).center();
  const qreal s = 4;
  QPolygonF t;
  if (Dy != 0)
    t << QPointF(c.x() - s, c.y() - Dy * s * 0.6) << QPointF(c.x() + s, c.y() - Dy * s * 0.6)
      << QPointF(c.x(), c.y() + Dy * s * 0.8);
  else
    t << QPointF(c.x() - Dx * s * 0.6, c.y() - s) << QPointF(c.x() - Dx * s * 0.6, c.y() + s)
      << QPointF(c.x() + Dx * s * 0.8, c.y());
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::white);
  P.drawPolygon(t);
}

// The mute key: a small speaker with a stroke through it.
void Mute(QPainter& P, const TRemoteKey& K) {
  Cap(P, K, QColor(0x58, 0x58, 0x62), {}, 8);
  const QRectF r = Inner(K);
  const QPointF o = r.topLeft();
  QPolygonF speaker;
  speaker << o + QPointF(3, 6) << o + QPointF(6, 6) << o + QPointF(10, 3) << o + QPointF(10, 13)
          << o + QPointF(6, 10) << o + QPointF(3, 10);
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::white);
  P.drawPolygon(speaker);
  P.setPen(QPen(QColor(0xE0, 0x40, 0x40), 1.5));
  P.drawLine(o + QPointF(2, 14), o + QPointF(14, 2));
}

QImage DrawPicture() {
  QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient body(0, 0, kW, 0);
  body.setColorAt(0, QColor(0x22, 0x24, 0x2A));
  body.setColorAt(0.5, QColor(0x3A, 0x3D, 0x46));
  body.setColorAt(1, QColor(0x22, 0x24, 0x2A));
  p.setPen(QPen(QColor(0x80, 0x84, 0x90), 1));
  p.setBrush(body);
  p.drawPath(Outline());

  // The infrared window at the top, and the cross pad's ring.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x50, 0x10, 0x10));
  p.drawRoundedRect(QRectF(40, 10, 48, 9), 4, 4);
  p.setBrush(QColor(0x2A, 0x2C, 0x33));
  p.setPen(QPen(QColor(0x70, 0x74, 0x80), 1));
  p.drawEllipse(QRectF(26, 199, 80, 77));

  const QColor grey(0x58, 0x58, 0x62);
  for (int d = 0; d <= 9; ++d) {
    const std::string name = "KEY_" + std::to_string(d);
    Cap(p, Key(name), grey, QString::number(d), 10);
  }
  Cap(p, Key("KEY_POWER"), QColor(0xA0, 0x20, 0x20), QStringLiteral("Power"), 7);
  Cap(p, Key("KEY_HOME"), grey, QStringLiteral("Home"), 7);
  Cap(p, Key("KEY_SETUP"), grey, QStringLiteral("Setup"), 7);
  Round(p, Key("KEY_RED"), QColor(0xD0, 0x20, 0x20));
  Round(p, Key("KEY_GREEN"), QColor(0x20, 0xB0, 0x30));
  Round(p, Key("KEY_YELLOW"), QColor(0xE0, 0xD0, 0x20));
  Round(p, Key("KEY_BLUE"), QColor(0x20, 0x50, 0xD0));
  Arrow(p, Key("KEY_UP"), 0, -1);
  Arrow(p, Key("KEY_DOWN"), 0, 1);
  Arrow(p, Key("KEY_LEFT"), -1, 0);
  Arrow(p, Key("KEY_RIGHT"), 1, 0);
  Round(p, Key("KEY_OK"), QColor(0x70, 0x74, 0x80));
  Label(p, Inner(Key("KEY_OK")), QStringLiteral("OK"), 9);
  Cap(p, Key("KEY_VOLUMEUP"), grey, QStringLiteral("+"), 11);
  Cap(p, Key("KEY_VOLUMEDOWN"), grey, QString(QChar(0x2212)), 11);
  Mute(p, Key("KEY_MUTE"));
  Round(p, Key("KEY_HELP"), grey);
  Label(p, Inner(Key("KEY_HELP")), QStringLiteral("?"), 12);

  // The lower end: a speaker grille and the program's name.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x18, 0x19, 0x1E));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 7; ++col)
      p.drawEllipse(QRectF(34 + col * 9, 380 + row * 9, 4, 4));
  Label(p, QRectF(0, 425, kW, 20), QStringLiteral("Lumivo"), 11, QColor(0xA0, 0xA4, 0xB0));
  return image;
}

QBitmap DrawMask() {
  QBitmap mask(kW, kH);
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawPath(Outline());
  return mask;
}

}  // namespace

const QImage& TFrmRemoteControl::KeypadPicture() {
  static const QImage picture = DrawPicture();
  return picture;
}

const QBitmap& TFrmRemoteControl::KeypadMask() {
  static const QBitmap mask = DrawMask();
  return mask;
}
