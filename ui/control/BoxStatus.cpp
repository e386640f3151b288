#include "BoxStatus.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "ElidedLabel.h"
#include "GlobalFlags.h"
#include "Log.h"
#include "Paths.h"
#include "ShellOpen.h"

namespace {

constexpr int kFrameWidth = 410;
constexpr int kFrameHeight = 20;
constexpr int kStatusPanelWidth = 245;
// What the parent keeps free beside the three panels.
constexpr int kLayoutSlack = 20;

const QColor kGaugeRed(0xFF, 0x00, 0x00);
const QColor kGaugeGreen(0x00, 0x80, 0x00);

// Panel 1: everything on it is drawn by the frame (StatusBarDrawPanel).
class TBitratePanel : public QWidget {
 public:
  TBitratePanel(TBoxStatus* Owner, QWidget* Parent) : QWidget(Parent), FOwner(Owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter canvas(this);
    FOwner->StatusBarDrawPanel(canvas, rect());
  }

 private:
  TBoxStatus* FOwner;
};

// A 1-pixel outline just inside Rect, as the gauge's frame is measured.
void FrameRect(QPainter& Canvas, const QRect& Rect, const QColor& Colour) {
  Canvas.fillRect(QRect(Rect.left(), Rect.top(), Rect.width(), 1), Colour);
  Canvas.fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), Colour);
  Canvas.fillRect(QRect(Rect.left(), Rect.top(), 1, Rect.height()), Colour);
  Canvas.fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), Colour);
}

// Text centred on the panel's width, Shift pixels to the left, one pixel
// below the top.
void DrawPanelText(QPainter& Canvas, const QRect& Rect, int PanelWidth, const QString& Text,
                   int Shift) {
  const QFontMetrics metrics = Canvas.fontMetrics();
  const int x = Rect.left() + (PanelWidth - metrics.horizontalAdvance(Text)) / 2 - Shift;
  Canvas.setPen(Qt::black);
  Canvas.drawText(x, Rect.top() + 1 + metrics.ascent(), Text);
}

}  // namespace

TGaugeShape GaugeShape(const QRect& Panel, int32_t LostABuffers) {
  // Measured in edges: right and bottom lie one pixel beyond the panel.
  const int top = Panel.top();
  const int right = Panel.right() + 1;
  const int bottom = Panel.bottom() + 1;
  const auto edges = [](int Left, int Top, int Right, int Bottom) {
    return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
  };
  TGaugeShape shape;
  shape.Frame = edges(right - 13, top + 1, right - 5, bottom - 2);
  if (LostABuffers == 0) {
    shape.Bar = edges(right - 12, top + 2, right - 6, bottom - 3);
    shape.BarColour = kGaugeGreen;
    return shape;
  }
  const int available = bottom - top - 5;
  // Halves go to the even neighbour; the minimum keeps a single lost buffer
  // visible.
  const long scaled = std::lrint(available / 100.0 * static_cast<double>(LostABuffers));
  const int height = static_cast<int>(std::max(std::min<long>(scaled, available), 2L));
  shape.Bar = edges(right - 12, bottom - 3 - height, right - 6, bottom - 3);
  shape.BarColour = kGaugeRed;
  return shape;
}

std::string BitrateText(float Bitrate) {
  // to_chars, not printf or QString::number with a locale: Qt has set the C
  // locale from the environment, which would write a decimal comma.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Bitrate);
  return std::string(buffer, result.ptr);
}

TBoxStatus::TBoxStatus(QWidget* Parent) : QWidget(Parent) {
  setObjectName("BoxStatus");
  resize(kFrameWidth, kFrameHeight);
  setFixedHeight(kFrameHeight);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setContentsMargins(0, 0, 0, 0);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(StatusBar);

  // A status wider than its panel ends in "…" (the tool tip has it all).
  FPanel0 = new TElidedLabel(StatusBar);
  FPanel0->setObjectName("Panel0");
  FPanel0->setFixedWidth(kStatusPanelWidth);
  FPanel1 = new TBitratePanel(this, StatusBar);
  FPanel1->setObjectName("Panel1");
  FPanel1->setFixedWidth(kBitratePanelWidth);
  FPanel2 = new QLabel(" 00.00 00:00", StatusBar);
  FPanel2->setObjectName("Panel2");
  FPanel2->setFixedWidth(kClockPanelWidth);
  for (QWidget* panel : {static_cast<QWidget*>(FPanel0), FPanel1, static_cast<QWidget*>(FPanel2)})
    StatusBar->addWidget(panel);

  // A double click on a panel travels up to the bar, where this filter sees
  // it; the panels have no handler of their own.
  StatusBar->installEventFilter(this);

  TimerClock = new QTimer(this);
  TimerClock->setObjectName("TimerClock");
  TimerClock->setInterval(1000);
  connect(TimerClock, &QTimer::timeout, this, &TBoxStatus::ClockTimer);
  TimerClock->start();
}

QString TBoxStatus::PanelText(int Index) const {
  switch (Index) {
    case 0: return FPanel0->text();
    case 1: return FPanel1Text;
    case 2: return FPanel2->text();
    default: return {};
  }
}

int TBoxStatus::PanelWidth(int Index) const {
  switch (Index) {
    case 0: return FPanel0->width();
    case 1: return FPanel1->width();
    case 2: return FPanel2->width();
    default: return 0;
  }
}

void TBoxStatus::SetStatus(TBoxStatusSource* NewBox, std::string_view Text) {
  Box = NewBox;
  // An empty text lays the panels out anew (a resize) and keeps the text
  // they show.
  if (Text.empty()) {
    LayoutPanels();
    return;
  }
  LastText = std::string(Text);
  if (!Box) return;
  try {
    LayoutPanels();
    QString shown = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    if (!shown.startsWith(' ')) shown.prepend(' ');
    FPanel0->setText(shown);

    const TBoxStatusSource::TChannelKind kind = Box->CurrentChannelKind();
    TVLCStats stats;
    // Without a channel, or before the box has a player, the old text stays.
    if (kind != TBoxStatusSource::ckNone && Box->ReadStats(stats)) {
      const float bitrate =
          kind == TBoxStatusSource::ckTV ? stats.f_demux_bitrate : stats.f_input_bitrate;
      if (bitrate != 0)
        FPanel1Text = QString::fromStdString(BitrateText(bitrate) + "kb/s");
      else
        FPanel1Text = QString::fromUtf8(LookupWord(ModeNames, Mode));
      FPanel1->update();
    }

    UpdateHint();
    const std::string panel = FPanel0->text().toStdString();
    if (panel != LastPanelText) LastPanelText = panel;
  } catch (...) {
    // A status line is informative only; the caller's work goes on.
  }
}

void TBoxStatus::LayoutPanels() {
  const int available = parentWidget() ? parentWidget()->width() : width();
  FPanel0->setFixedWidth(
      std::max(0, available - FPanel1->width() - FPanel2->width() - kLayoutSlack));
}

void TBoxStatus::UpdateHint() {
  QString hint = FPanel0->text() + " |" + FPanel2->text();
  // Hints once used "|" to split a short and a long form; the tip keeps the
  // text that users know, every "|" (the clock's included) written as "/".
  hint.replace('|', '/');
  StatusBar->setToolTip(hint);
}

void TBoxStatus::ClockTimer() {
  StatusBar->update();
  try {
    if (!Box || Box->Starting()) return;
    FPanel2->setText(QString::fromStdString(FormatDateTime("dd.mm | hh:nn", Box->BoxNow())));
  } catch (const std::exception& E) {
    Log(lcFunc, std::string("ERROR: status clock: ") + E.what());
  } catch (...) {
    Log(lcFunc, "ERROR: status clock");
  }
}

void TBoxStatus::StatusBarDblClick() {
  try {
    ShellOpen(QUrl::fromLocalFile(QString::fromStdString(GetDataFolder() + "Lumivo.log")),
              [this](const std::string& Text) { SetStatus(Box, Text); });
  } catch (...) {
    Log(lcFunc, "ERROR: opening the log file");
  }
}

void TBoxStatus::StatusBarDrawPanel(QPainter& Canvas, const QRect& Rect) {
  if (Closing) return;
  PaintVLCGauge(Canvas, Rect, FPanel1->width());
  // No event processing after drawing: inside a paint event it would
  // re-enter painting.
}

void TBoxStatus::PaintVLCGauge(QPainter& Canvas, const QRect& Rect, int PanelWidth) {
  const auto drawZero = [&] { DrawPanelText(Canvas, Rect, PanelWidth, "0kb/s", 2); };
  try {
    TVLCStats stats;
    if (!Box || Box->Starting() || !Box->ReadStats(stats)) {
      drawZero();
      return;
    }
    Canvas.fillRect(Rect, palette().window());
    DrawPanelText(Canvas, Rect, PanelWidth,
                  QString::fromStdString(BitrateText(stats.f_demux_bitrate) + "kb/s"), 8);
    const TGaugeShape shape = GaugeShape(Rect, stats.i_lost_abuffers);
    FrameRect(Canvas, shape.Frame, Qt::black);
    Canvas.fillRect(shape.Bar, shape.BarColour);
  } catch (...) {
    drawZero();
  }
}

bool TBoxStatus::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StatusBar && Event->type() == QEvent::MouseButtonDblClick) {
    StatusBarDblClick();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}
