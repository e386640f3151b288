#include "FrmSplash.h"

#include <QBitmap>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QUrl>

#include "Paths.h"
#include "ProgramIcon.h"
#include "ShellOpen.h"

namespace {

// Black is the see-through colour of the splash: every black pixel of the
// picture is cut out of the window.
constexpr QRgb kTransparent = qRgb(0, 0, 0);
constexpr double kOpacity = 210.0 / 255.0;

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLinkHot(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);

QFont SplashFont(int PixelSize) {
  QFont font;
  // Arial's metric twin on Debian; fontconfig falls back when it is missing.
  font.setFamilies({"Liberation Sans", "Arial"});
  font.setBold(true);
  font.setPixelSize(PixelSize);
  return font;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Caption, const QColor& Colour,
                  const QFont& Font, const QRect& Geometry) {
  auto* label = new QLabel(Caption, Parent);
  label->setObjectName(Name);
  label->setFont(Font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(Geometry);
  return label;
}

constexpr int kIconSize = 44;
constexpr int kIconTop = 7;

// The splash picture: a rounded blue plate with the program's icon and name
// on a black ground, which the mask cuts away.
QImage SplashPicture() {
  QImage image(TFrmSplash::kWidth, TFrmSplash::kHeight, QImage::Format_RGB32);
  image.fill(kTransparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient plate(0, 0, 0, TFrmSplash::kHeight);
  plate.setColorAt(0, QColor(0x1F, 0x3F, 0x73));
  plate.setColorAt(1, QColor(0x0A, 0x16, 0x2E));
  QPainterPath outline;
  outline.addRoundedRect(QRectF(1, 1, TFrmSplash::kWidth - 2, TFrmSplash::kHeight - 2), 18, 18);
  painter.fillPath(outline, plate);
  painter.setPen(QPen(QColor(0x3C, 0x8C, 0xDC), 2));
  painter.drawPath(outline);
  // The program's icon above the name.
  painter.drawPixmap((TFrmSplash::kWidth - kIconSize) / 2, kIconTop, ProgramPicture(kIconSize));
  painter.setPen(QColor(0xF0, 0xF4, 0xFA));
  painter.setFont(SplashFont(38));
  painter.drawText(QRect(0, 52, TFrmSplash::kWidth, 48), Qt::AlignCenter, "Lumivo");
  return image;
}

}  // namespace

TFrmSplash::TFrmSplash(QWidget* MainForm)
    : QWidget(MainForm, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FMainForm(MainForm) {
  FormCreate();
}

void TFrmSplash::FormCreate() {
  setObjectName("FrmSplash");
  setWindowTitle("Lumivo");
  setFixedSize(kWidth, kHeight);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(QPixmap::fromImage(SplashPicture()));

  LblVersion = MakeLabel(this, "LblVersion", "v1.1.1.1", kLime, SplashFont(11),
                         QRect(0, 104, kWidth, 16));
  LblStatus = MakeLabel(this, "LblStatus", "Loading Settings...", kGrey, SplashFont(9),
                        QRect(10, 128, kWidth - 20, 40));
  LblStatus->setWordWrap(true);
  BUHotLink1 = MakeLabel(this, "BUHotLink1", "README", kLime, SplashFont(13),
                         QRect(0, 174, kWidth, 20));
  BUHotLink1->setCursor(Qt::PointingHandCursor);
  BUHotLink1->setToolTip(ReadmeUrl().toLocalFile());
  Label1 = MakeLabel(this, "Label1", "...", kRed, font(), QRect(0, 190, kWidth, 14));
  Label1->hide();

  for (QWidget* clickable : {Image1, LblVersion, LblStatus, Label1, BUHotLink1})
    clickable->installEventFilter(this);
}

QUrl TFrmSplash::ReadmeUrl() {
  return QUrl::fromLocalFile(QString::fromStdString(AppDir() + "README.md"));
}

void TFrmSplash::SetStatus(const std::string& Text) {
  LblStatus->setText(QString::fromStdString(Text));
  // Start-up steps block the event loop for seconds; without this the line
  // would only be painted after them.
  QCoreApplication::processEvents();
}

void TFrmSplash::ShowModal() {
  QPointer<TFrmSplash> self(this);
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  setWindowModality(Qt::ApplicationModal);
  show();
  if (isVisible()) {
    FModalLoop = &loop;
    loop.exec();
  }
  if (!self) return;
  FModalLoop = nullptr;
  setWindowModality(Qt::NonModal);
}

void TFrmSplash::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TFrmSplash::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FModalLoop) FModalLoop->quit();
}

void TFrmSplash::FormShow() {
  // Opacity needs a compositor on X11; the cut-out works without one.
  setWindowOpacity(kOpacity);
  setMask(Image1->pixmap().createMaskFromColor(QColor(kTransparent), Qt::MaskInColor));
  // The stay-on-top hint keeps it above other windows; raising once is enough
  // where the window manager honours the hint.
  raise();
}

void TFrmSplash::Image1Click() {
  // During start-up the splash is the only sign of life: a click must not
  // take it away before the main form is there.
  if (FMainForm && FMainForm->isVisible()) close();
}

void TFrmSplash::BUHotLink1Click() {
  // The link label opens its address itself.
}

void TFrmSplash::SetLinkHot(bool Hot) {
  QFont font = BUHotLink1->font();
  font.setUnderline(Hot);
  BUHotLink1->setFont(font);
  QPalette palette = BUHotLink1->palette();
  palette.setColor(QPalette::WindowText, Hot ? kLinkHot : kLime);
  BUHotLink1->setPalette(palette);
}

bool TFrmSplash::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == BUHotLink1) {
    switch (Event->type()) {
      case QEvent::Enter: SetLinkHot(true); break;
      case QEvent::Leave: SetLinkHot(false); break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
          // Said in the splash's own status line, which the user looks at.
          ShellOpen(ReadmeUrl(), [this](const std::string& Text) {
            LblStatus->setText(QString::fromStdString(Text));
          });
          BUHotLink1Click();
          return true;
        }
        break;
      default: break;
    }
    return QWidget::eventFilter(Watched, Event);
  }
  if (Event->type() == QEvent::MouseButtonRelease && Watched->isWidgetType()) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    auto* widget = static_cast<QWidget*>(Watched);
    if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
      Image1Click();
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}
