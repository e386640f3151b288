/*
 * Two fixed size sets, picked by the full-screen flag, give the strip height, button size, header
 * font and clock width. The constructor builds the header and clock labels, the close button and
 * each requested arrow button, then lays them out. Layout runs again on every resize: it places
 * the strip's elements against the right edge and centres the arrow buttons in the margins that
 * OSDListGeometry leaves for the same kind. Button clicks leave the panel only as the CloseClicked
 * and ArrowClicked signals.
 */
#include "OSDListPanel.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPolygon>

#include "FrmOSD.h"  // OSDFont, the colours

namespace {

// Sizes of the two presentations: buttons, header font, clock width.
struct TPanelSizes {
  // Strip is the header strip's height, HeaderPixels the label font size, TimeWidth the clock
  // label's width.
  int Strip, ButtonWidth, ButtonHeight, HeaderPixels, TimeWidth;
};
constexpr TPanelSizes kFullScreenSizes{32, 31, 24, 21, 91};
constexpr TPanelSizes kWindowSizes{19, 21, 16, 12, 52};

const TPanelSizes& SizesOf(bool FullScreen) { return FullScreen ? kFullScreenSizes : kWindowSizes; }

// The given horizontal alignment is combined with vertical centring within the strip.
QLabel* WhiteLabel(QWidget* Parent, int Pixels, Qt::Alignment Align) {
  auto* label = new QLabel(Parent);
  label->setFont(OSDFont(Pixels));
  label->setAlignment(Align | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  // Clicks on the header go to the panel (the form's hand cursor shows).
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// --- TOSDButton

TOSDButton::TOSDButton(TGlyph Glyph, QWidget* Parent) : QAbstractButton(Parent), FGlyph(Glyph) {
  // Without focus, a click on a button leaves the keyboard focus on the list.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void TOSDButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kOSDDarkGrey);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  const QRectF r = rect();
  const QPointF c = r.center();
  // The glyph takes about half the smaller side.
  const qreal s = std::min(r.width(), r.height()) * 0.28;
  // Example: a 31 by 24 button gives s = 24 * 0.28 = 6.72, so an arrow about 13 px wide at its
  // base and 9 px from base to point.
  QPolygonF triangle;
  switch (FGlyph) {
    case Up: triangle << QPointF(c.x() - s, c.y() + s * 0.6) << QPointF(c.x() + s, c.y() + s * 0.6)
                      << QPointF(c.x(), c.y() - s * 0.8);
      break;
    case Down: triangle << QPointF(c.x() - s, c.y() - s * 0.6) << QPointF(c.x() + s, c.y() - s * 0.6)
                        << QPointF(c.x(), c.y() + s * 0.8);
      break;
    case Left: triangle << QPointF(c.x() + s * 0.6, c.y() - s) << QPointF(c.x() + s * 0.6, c.y() + s)
                        << QPointF(c.x() - s * 0.8, c.y());
      break;
    case Right: triangle << QPointF(c.x() - s * 0.6, c.y() - s) << QPointF(c.x() - s * 0.6, c.y() + s)
                         << QPointF(c.x() + s * 0.8, c.y());
      break;
    // The close glyph is text and returns before the polygon is drawn; its font is the height
    // minus 6 but at least 9 px, so 18 px on a 24 px button.
    case Close: {
      painter.setPen(Qt::white);
      painter.setFont(OSDFont(std::max(9, height() - 6)));
      painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("x"));
      return;
    }
  }
  painter.drawPolygon(triangle);
}

// --- TOSDListPanel

TOSDListPanel::TOSDListPanel(QWidget* Parent, TOSDListKind Kind, bool FullScreenArg,
                             std::initializer_list<TOSDButton::TGlyph> Arrows,
                             const QString& HeaderText)
    : QWidget(Parent), FKind(Kind), FFullScreen(FullScreenArg) {
  const TPanelSizes& sizes = SizesOf(FFullScreen);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kOSDNavy);
  setPalette(palette);

  Header = WhiteLabel(this, sizes.HeaderPixels, Qt::AlignLeft);
  Header->setText(HeaderText);
  Time = WhiteLabel(this, sizes.HeaderPixels, Qt::AlignRight);
  CloseButton = new TOSDButton(TOSDButton::Close, this);
  connect(CloseButton, &QAbstractButton::clicked, this, &TOSDListPanel::CloseClicked);
  for (TOSDButton::TGlyph glyph : Arrows) {
    // Close and repeated glyphs are skipped, so each glyph has at most one button; FArrows is
    // indexed by the enum value, and its Close slot stays null.
    if (glyph == TOSDButton::Close || FArrows[glyph]) continue;
    auto* button = new TOSDButton(glyph, this);
    FArrows[glyph] = button;
    // Capturing the glyph lets one signal tell which arrow was clicked.
    connect(button, &QAbstractButton::clicked, this, [this, glyph] { emit ArrowClicked(glyph); });
  }
  // The panel stays hidden until its OSD shows it; Layout places everything for the current size.
  hide();
  Layout();
}

TOSDButton* TOSDListPanel::Arrow(TOSDButton::TGlyph Glyph) const {
  // Close gives null here even though the panel has a close button; that one is reached through
  // CloseButton.
  return Glyph == TOSDButton::Close ? nullptr : FArrows[Glyph];
}

int TOSDListPanel::StripHeight() const { return SizesOf(FFullScreen).Strip; }

void TOSDListPanel::resizeEvent(QResizeEvent*) { Layout(); }

// Only the strip is painted; the rest is the navy window colour filled in through the palette.
void TOSDListPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(0, 0, width(), StripHeight(), kOSDDarkGrey);
}

void TOSDListPanel::Layout() {
  const TPanelSizes& sizes = SizesOf(FFullScreen);
  const int w = width(), h = height();
  const int bw = sizes.ButtonWidth, bh = sizes.ButtonHeight;
  // The strip: header from the left, the close button at the right end and
  // the clock before it.
  const int pad = FFullScreen ? 4 : 2;
  // Example in full screen at 1280 px wide: the close button sits at x 1245 and y 4, the clock at
  // x 1150, and the header starts at x 8 and is 1138 px wide.
  CloseButton->setGeometry(w - bw - pad, (sizes.Strip - bh) / 2, bw, bh);
  Time->setGeometry(CloseButton->x() - pad - sizes.TimeWidth, 0, sizes.TimeWidth, sizes.Strip);
  Header->setGeometry(FFullScreen ? 8 : 4, 0, std::max(0, Time->x() - (FFullScreen ? 12 : 6)),
                      sizes.Strip);

  // The list's rectangle as the set-up places it; the buttons are centred in
  // the margins right of it and below it.
  const TOSDListGeometry g = OSDListGeometry(FKind, FFullScreen);
  // Example: the full-screen timer list on a 1280 by 720 panel ends at column 1232 and row 708, so
  // sideX is 1233 + (1280 - 1233 - 31) / 2 = 1241. The 11 px below the list are too few for a 24
  // px button, so belowY stays at 709, and the Down button's top is at 685.
  const QRect list(g.Left, g.Top, w - g.WidthMargin, h - g.HeightMargin);
  const int sideX = list.right() + 1 + std::max(0, (w - list.right() - 1 - bw) / 2);
  const int belowY = list.bottom() + 1 + std::max(0, (h - list.bottom() - 1 - bh) / 2);
  // Glyphs this panel has no button for are skipped.
  auto place = [&](TOSDButton::TGlyph Glyph, int X, int Y) {
    if (FArrows[Glyph]) FArrows[Glyph]->setGeometry(X, Y, bw, bh);
  };
  place(TOSDButton::Up, sideX, list.top());
  place(TOSDButton::Down, sideX, list.bottom() + 1 - bh);
  place(TOSDButton::Left, list.left(), belowY);
  place(TOSDButton::Right, sideX, belowY);
}
