/*
 * Builds a details panel from one of two fixed layouts. Each element's rectangle is given in the
 * layout's design size and handed to Anchor with the edges it follows, so the elements keep their
 * places when the panel resizes. The constructor makes labels, buttons and a read-only
 * description, then forwards the button clicks as the panel's own signals. SetLargeText sets the
 * information and description fonts, both at the end of construction and on later calls, and
 * paintEvent draws the header strip over the navy fill.
 */
#include "DetailsPanel.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "Anchors.h"
#include "FrmOSD.h"
#include "OSDListPanel.h"

namespace {

// The places of one presentation, in its design size.
struct TDetailsLayout {
  QSize Design;
  int Strip;
  QRect Header, Time, Close, Info, Description, Prev, TimeSpan, Dot, Date, Next;
  // Point sizes of the header and clock, the information, the description, and the bottom row.
  int HeaderPoints, InfoPoints, TextPoints, RowPoints;
};

// Values follow the field order: design 581 x 469, a 32 px strip, the rectangles, then 16, 16, 16
// and 14 points.
const TDetailsLayout kFullScreen{
    {581, 469},          32,
    {8, 0, 440, 32},     {452, 0, 88, 32},    {549, 4, 28, 24},   {10, 41, 561, 34},
    {8, 81, 565, 342},   {8, 432, 31, 30},    {48, 432, 260, 30}, {310, 432, 26, 30},
    {340, 432, 192, 30}, {542, 432, 31, 30},  16,                 16,
    16,                  14};
// E.g. the description's 8 points become lround(10.67) = 11 px, and 17 px with the large text (13
// points).
const TDetailsLayout kWindow{
    {486, 339},          19,
    {5, 0, 390, 19},     {400, 0, 60, 19},    {466, 2, 17, 15},   {6, 22, 474, 19},
    {5, 44, 476, 268},   {5, 316, 21, 18},    {32, 316, 170, 18}, {204, 316, 14, 18},
    {222, 316, 232, 18}, {460, 316, 21, 18},  9,                  9,
    8,                   8};

// What the large text adds, in points.
constexpr int kLargeStep = 5;

const TDetailsLayout& LayoutOf(bool FullScreen) { return FullScreen ? kFullScreen : kWindow; }

QLabel* PlainLabel(QWidget* Parent, const QRect& Rect, QSize Design, unsigned Anchors,
                   int Points, Qt::Alignment Align, const QColor& Colour = Qt::white) {
  auto* label = new QLabel(Parent);
  // Plain text, so guide texts with "<" or "&" show literally.
  label->setTextFormat(Qt::PlainText);
  label->setFont(OSDFont(PointsToPixels(Points)));
  // Vertical centring is always added to the given horizontal alignment.
  label->setAlignment(Align | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  label->setPalette(palette);
  Anchor(label, Rect, Design, Anchors);
  return label;
}

TOSDButton* Button(QWidget* Parent, TOSDButton::TGlyph Glyph, const QRect& Rect, QSize Design,
                   unsigned Anchors) {
  auto* button = new TOSDButton(Glyph, Parent);
  Anchor(button, Rect, Design, Anchors);
  return button;
}

}  // namespace

TDetailsPanel::TDetailsPanel(QWidget* Parent, bool FullScreenArg)
    : QWidget(Parent), FFullScreen(FullScreenArg), FStripHeight(LayoutOf(FullScreenArg).Strip) {
  const TDetailsLayout& l = LayoutOf(FFullScreen);
  const QSize d = l.Design;
  resize(d);
  // The navy fill covers the whole panel; paintEvent then only adds the strip.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kOSDNavy);
  setPalette(palette);

  Header = PlainLabel(this, l.Header, d, akLeft | akTop | akRight, l.HeaderPoints, Qt::AlignLeft);
  Time = PlainLabel(this, l.Time, d, akTop | akRight, l.HeaderPoints, Qt::AlignRight);
  CloseButton = Button(this, TOSDButton::Close, l.Close, d, akTop | akRight);
  Info = PlainLabel(this, l.Info, d, akLeft | akTop | akRight, l.InfoPoints, Qt::AlignLeft);

  Description = new QPlainTextEdit(this);
  Description->setReadOnly(true);
  // The description only displays: no selection, focus or scroll bars, and paging goes through
  // PageDescription instead.
  Description->setTextInteractionFlags(Qt::NoTextInteraction);
  Description->setFocusPolicy(Qt::NoFocus);
  Description->setFrameShape(QFrame::NoFrame);
  Description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Description->viewport()->setCursor(Qt::ArrowCursor);
  QPalette memo = Description->palette();
  // Base and Window both navy, so the text area and its surroundings match the panel.
  for (auto role : {QPalette::Base, QPalette::Window}) memo.setColor(role, kOSDNavy);
  memo.setColor(QPalette::Text, Qt::white);
  Description->setPalette(memo);
  Anchor(Description, l.Description, d, kAnchorAll);

  PrevButton = Button(this, TOSDButton::Left, l.Prev, d, akLeft | akBottom);
  TimeSpan = PlainLabel(this, l.TimeSpan, d, akLeft | akBottom, l.RowPoints, Qt::AlignLeft);
  // The dot: a filled circle, red.
  TimerDot = PlainLabel(this, l.Dot, d, akLeft | akBottom, l.RowPoints, Qt::AlignCenter, Qt::red);
  // A filled circle, red through the label's palette; it starts hidden.
  TimerDot->setText(QStringLiteral("\u25CF"));
  TimerDot->hide();
  Date = PlainLabel(this, l.Date, d, akLeft | akRight | akBottom, l.RowPoints, Qt::AlignRight);
  NextButton = Button(this, TOSDButton::Right, l.Next, d, akRight | akBottom);

  connect(CloseButton, &TOSDButton::clicked, this, &TDetailsPanel::CloseClicked);
  connect(PrevButton, &TOSDButton::clicked, this, &TDetailsPanel::PrevClicked);
  connect(NextButton, &TOSDButton::clicked, this, &TDetailsPanel::NextClicked);
  // This also replaces Info's upright font from PlainLabel with the italic one.
  SetLargeText(false);
}

void TDetailsPanel::SetLargeText(bool Large) {
  const TDetailsLayout& l = LayoutOf(FFullScreen);
  const int add = Large ? kLargeStep : 0;
  QFont info = OSDFont(PointsToPixels(l.InfoPoints + add));
  info.setItalic(true);
  Info->setFont(info);
  Description->setFont(OSDFont(PointsToPixels(l.TextPoints + add)));
}

void TDetailsPanel::PageDescription(bool Down) {
  // Works with the scroll bar hidden; paging stops at either end of the text.
  Description->verticalScrollBar()->triggerAction(Down ? QAbstractSlider::SliderPageStepAdd
                                                       : QAbstractSlider::SliderPageStepSub);
}

void TDetailsPanel::paintEvent(QPaintEvent* Event) {
  // Children paint after their parent, so the header labels lie on the strip.
  QWidget::paintEvent(Event);
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), FStripHeight), kOSDDarkGrey);
}
