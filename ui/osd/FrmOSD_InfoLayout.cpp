// The info bar's two sets of elements and the windowed layout.
//
// The full-screen set keeps the distances of its design (a bar 942 x 160)
// to the edges it is anchored to, so it spans the panel's width at its
// bottom. The windowed set is smaller; LayoutPanels places its panels over
// the video, and the elements inside keep their distance to the panel's
// right edge as it widens with the video.

#include <QLabel>
#include <QProgressBar>

#include "Anchors.h"
#include "ElidedLabel.h"
#include "FrmOSD_Info.h"
#include "PaintBox.h"

namespace {

// Design sizes of the full-screen bar, its info panel and its stats panel; the elements' design
// rectangles are measured inside these.
const QSize kFullDesign(942, 160);
const QSize kFullInfoDesign(868, 96);
const QSize kFullStatsDesign(868, 20);
// The windowed info and stats panels' width for a video of the design
// width 502; they are 55 pixels narrower than the video.
constexpr int kWindowDesignWidth = 502 - 55;
// The stats panel sits directly under the info panel, so the windowed shadow is 47 + 14 = 61
// pixels high.
constexpr int kWindowInfoHeight = 47, kWindowStatsHeight = 14;

// A panel filled with Colour and drawing white text, so labels that set no colour of their own are
// white on it.
QWidget* Panel(QWidget* Parent, const QColor& Colour) {
  auto* panel = new QWidget(Parent);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Colour);
  palette.setColor(QPalette::WindowText, Qt::white);
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  return panel;
}

// Texts wider than their label end in "…".
QLabel* Label(QWidget* Parent, int Pixels, const QColor& Colour, bool RightAligned = false) {
  // Label sets only its font, text colour and alignment; the caller places it.
  auto* label = new TElidedLabel(Parent);
  label->setFont(OSDFont(Pixels));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  label->setPalette(palette);
  label->setAlignment((RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  return label;
}

// With scaled contents the pixmap is stretched to whatever geometry Place gives the label.
QLabel* Image(QWidget* Parent, const QPixmap& Picture) {
  auto* image = new QLabel(Parent);
  image->setPixmap(Picture);
  image->setScaledContents(true);
  return image;
}

// Same 0 to 100 range as the form's Volume, so the value can go in unchanged.
QProgressBar* VolumeBar(QWidget* Parent) {
  auto* bar = new QProgressBar(Parent);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  return bar;
}

// The elements every set has, made on their panels; the caller places them.
void MakeElements(TInfoSet& Set, QWidget* Form) {
  Set.ShadowPanel2 = Panel(Form, Qt::black);
  Set.InfoPanel = Panel(Form, kOSDNavy);
  Set.ShadowPanel1 = Panel(Form, Qt::black);
  Set.LogoPanel = Panel(Form, kOSDNavy);
  Set.BarPanel = Panel(Form, Qt::white);
  Set.StatsPanel = Panel(Form, kOSDDarkGrey);
  Set.LogoImage = new QLabel(Set.LogoPanel);
  Set.LogoImage->setAlignment(Qt::AlignCenter);
  // A 2-pixel margin inside the 84 x 25 logo panel.
  Set.LogoImage->setGeometry(2, 2, 80, 21);
  Set.LogoImage->setCursor(Qt::PointingHandCursor);
  Set.ProgressBox = new TPaintBox(Set.BarPanel);
  // Every panel starts hidden, so a set shows nothing until it is chosen.
  for (QWidget* panel : Set.Panels()) panel->hide();
}

void Place(QWidget* Widget, const QRect& Design, const QSize& Parent, unsigned Anchors) {
  Anchor(Widget, Design, Parent, Anchors);
}

}  // namespace

void TFrmOSD_Info::BuildFullSet() {
  TInfoSet& s = FullSet;
  MakeElements(s, this);
  const unsigned lrb = akLeft | akRight | akBottom, tr = akTop | akRight;
  // The shadow is offset 4 pixels right and down from the info panel, and its 116 height covers
  // info (96) plus stats (20).
  Place(s.ShadowPanel2, QRect(40, 36, 868, 116), kFullDesign, lrb);
  Place(s.InfoPanel, QRect(36, 32, 868, 96), kFullDesign, lrb);
  // ShadowPanel1 likewise lies 4 right and 3 down from the logo panel, which sticks out past the
  // info panel's top-left corner.
  Place(s.ShadowPanel1, QRect(18, 22, 84, 26), kFullDesign, akLeft | akBottom);
  Place(s.LogoPanel, QRect(14, 19, 84, 25), kFullDesign, akLeft | akBottom);
  // Anchored right and bottom only, so the progress bar keeps its 212-pixel width against the
  // right edge.
  Place(s.BarPanel, QRect(693, 14, 212, 15), kFullDesign, akRight | akBottom);
  // Starts at 32 + 96 = 128, directly under the info panel.
  Place(s.StatsPanel, QRect(36, 128, 868, 20), kFullDesign, lrb);
  // Anchored on all sides of its own 212 x 15 design, so the progress box fills the bar panel.
  Place(s.ProgressBox, QRect(0, 0, 212, 15), QSize(212, 15), kAnchorAll);

  s.HeaderLabel = Label(s.InfoPanel, 27, Qt::white);
  // Left, top and right anchors let the channel name widen with the bar, while the clock beside it
  // stays pinned to the right.
  Place(s.HeaderLabel, QRect(72, 4, 672, 32), kFullInfoDesign, akLeft | akTop | akRight);
  s.TimeLabel = Label(s.InfoPanel, 27, Qt::white, true);
  Place(s.TimeLabel, QRect(773, 3, 91, 34), kFullInfoDesign, tr);
  s.ProgramLabel = Label(s.InfoPanel, 21, Qt::white);
  Place(s.ProgramLabel, QRect(8, 39, 652, 50), kFullInfoDesign, akLeft | akTop | akRight);
  s.ElapsedLabel = Label(s.InfoPanel, 21, Qt::white, true);
  Place(s.ElapsedLabel, QRect(677, 39, 188, 25), kFullInfoDesign, tr);
  s.DurationLabel = Label(s.InfoPanel, 21, Qt::white, true);
  Place(s.DurationLabel, QRect(750, 63, 115, 25), kFullInfoDesign, tr);
  // The icon is drawn at the label's 21-pixel size, so the scaling in Image does not blur it.
  s.RecordImage = Image(s.InfoPanel, RecordIcon(21));
  Place(s.RecordImage, QRect(755, 8, 21, 21), kFullInfoDesign, tr);
  s.NextTimerDot = Label(s.InfoPanel, 13, Qt::red);
  Place(s.NextTimerDot, QRect(748, 72, 14, 16), kFullInfoDesign, tr);

  s.StatsLabel = Label(s.StatsPanel, 13, Qt::white);
  Place(s.StatsLabel, QRect(4, 2, 652, 16), kFullStatsDesign, akLeft | akTop | akRight);
  s.SleepLabel = Label(s.StatsPanel, 13, Qt::red, true);
  Place(s.SleepLabel, QRect(659, 2, 42, 16), kFullStatsDesign, tr);
  s.BitrateBox = new TPaintBox(s.StatsPanel);
  s.BitrateBox->setFont(OSDFont(13));
  Place(s.BitrateBox, QRect(714, 1, 84, 16), kFullStatsDesign, tr);
  s.SoundOnImage = Image(s.StatsPanel, SoundIcon(16, true));
  // Both sound icons share one place.
  Place(s.SoundOnImage, QRect(808, 2, 16, 16), kFullStatsDesign, tr);
  s.SoundOffImage = Image(s.StatsPanel, SoundIcon(16, false));
  Place(s.SoundOffImage, QRect(808, 2, 16, 16), kFullStatsDesign, tr);
  s.VolumeBar = VolumeBar(s.StatsPanel);
  Place(s.VolumeBar, QRect(828, 3, 36, 14), kFullStatsDesign, tr);
}

// The panels are only sized here; LayoutPanels gives them their places over the video.
void TFrmOSD_Info::BuildWindowSet() {
  TInfoSet& s = WindowSet;
  MakeElements(s, this);
  const int w = kWindowDesignWidth;
  const QSize info(w, kWindowInfoHeight), stats(w, kWindowStatsHeight);
  const unsigned tr = akTop | akRight;
  s.ShadowPanel2->resize(w, kWindowInfoHeight + kWindowStatsHeight);
  s.InfoPanel->resize(info);
  s.ShadowPanel1->resize(84, 26);
  s.LogoPanel->resize(84, 25);
  s.BarPanel->resize(110, 11);
  s.StatsPanel->resize(stats);
  // Fills the 110 x 11 bar panel.
  Place(s.ProgressBox, QRect(0, 0, 110, 11), QSize(110, 11), kAnchorAll);

  s.HeaderLabel = Label(s.InfoPanel, 13, Qt::white);
  // Width 447 - 72 - 75 = 300. It ends before the record icon at w - 72, and the right anchor
  // makes the name widen with the panel.
  Place(s.HeaderLabel, QRect(72, 2, w - 72 - 75, 16), info, akLeft | akTop | akRight);
  s.TimeLabel = Label(s.InfoPanel, 13, Qt::white, true);
  // w - 52 = 395 with width 48 leaves 4 pixels to the right edge; the top-right anchor keeps that
  // gap when LayoutPanels widens the panel.
  Place(s.TimeLabel, QRect(w - 52, 2, 48, 16), info, tr);
  s.ProgramLabel = Label(s.InfoPanel, 11, Qt::white);
  // Left and top only, so the programme text keeps its 165-pixel width on wider videos.
  Place(s.ProgramLabel, QRect(4, 18, 165, 26), info, akLeft | akTop);
  s.ElapsedLabel = Label(s.InfoPanel, 11, Qt::white, true);
  Place(s.ElapsedLabel, QRect(w - 104, 18, 100, 14), info, tr);
  s.DurationLabel = Label(s.InfoPanel, 11, Qt::white, true);
  Place(s.DurationLabel, QRect(w - 74, 31, 70, 14), info, tr);
  s.RecordImage = Image(s.InfoPanel, RecordIcon(16));
  Place(s.RecordImage, QRect(w - 72, 2, 16, 16), info, tr);
  s.NextTimerDot = Label(s.InfoPanel, 7, Qt::red);
  Place(s.NextTimerDot, QRect(w - 84, 34, 9, 10), info, tr);

  s.StatsLabel = Label(s.StatsPanel, 9, Qt::white);
  // Width w - 160 = 287, ending just before the sleep label at w - 150.
  Place(s.StatsLabel, QRect(4, 1, w - 160, 12), stats, akLeft | akTop | akRight);
  s.SleepLabel = Label(s.StatsPanel, 9, Qt::red, true);
  Place(s.SleepLabel, QRect(w - 150, 1, 36, 12), stats, tr);
  s.BitrateBox = new TPaintBox(s.StatsPanel);
  s.BitrateBox->setFont(OSDFont(9));
  Place(s.BitrateBox, QRect(w - 110, 0, 61, 14), stats, tr);
  s.SoundOnImage = Image(s.StatsPanel, SoundIcon(12, true));
  Place(s.SoundOnImage, QRect(w - 46, 1, 12, 12), stats, tr);
  s.SoundOffImage = Image(s.StatsPanel, SoundIcon(12, false));
  Place(s.SoundOffImage, QRect(w - 46, 1, 12, 12), stats, tr);
  s.VolumeBar = VolumeBar(s.StatsPanel);
  Place(s.VolumeBar, QRect(w - 31, 2, 28, 10), stats, tr);
}

void TFrmOSD_Info::LayoutPanels(bool TopOnly) {
  // Nothing happens before the first show, or without a video panel to measure.
  if (!ActivePanel || !OwnerPanel) return;
  const TInfoSet& s = WindowSet;
  QWidget* info = s.InfoPanel;
  const int videoWidth = OwnerPanel->width(), videoHeight = OwnerPanel->height();
  // The info panel's top is 31 + 47 pixels above the video's bottom; a video 300 high gives 222.
  const int top = videoHeight - kWindowInfoHeight - 31;
  if (!TopOnly) {
    // The width is 55 less than the video, never negative; a 502-wide video gives 447, the design
    // width.
    info->setGeometry(WindowX(30), top, std::max(0, videoWidth - 55), kWindowInfoHeight);
    const int left = info->x(), width = info->width();
    // Raised in creation order, so each shadow stays directly beneath the panel it shades.
    for (QWidget* w : {s.ShadowPanel2, info, s.ShadowPanel1, s.LogoPanel, s.StatsPanel}) w->raise();
    // The logo overhangs the info panel by 20 pixels left and 11 up, and its shadow is 3 pixels
    // further right and down.
    s.LogoPanel->setGeometry(left - 20, top - 11, 84, s.LogoPanel->height());
    s.ShadowPanel1->setGeometry(left - 17, top - 8, 84, s.ShadowPanel1->height());
    s.ShadowPanel2->setGeometry(left + 3, top + 3, width, s.ShadowPanel2->height());
    // The bar's right edge meets the info panel's, 14 pixels above its top.
    s.BarPanel->setGeometry(left + width - 110, top - 14, 110, s.BarPanel->height());
    // Directly below the info panel, with the same width.
    s.StatsPanel->setGeometry(left, top + kWindowInfoHeight, width, s.StatsPanel->height());
    return;
  }
  // The video-only change: only vertical positions follow the new height, and x and widths stay as
  // last laid out.
  info->move(info->x(), top);
  s.LogoPanel->move(s.LogoPanel->x(), top - 13);
  s.ShadowPanel1->move(s.ShadowPanel1->x(), top - 10);
  s.ShadowPanel2->move(s.ShadowPanel2->x(), top + 3);
  s.BarPanel->move(s.BarPanel->x(), top - 14);
  s.StatsPanel->move(s.StatsPanel->x(), top + info->height());
}
