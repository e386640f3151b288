/*
 * Shows a screenshot of a box's own on-screen display in a panel over the video, and drives the
 * box with remote keys from a docked keypad. Each operation (opening, a refresh, a key or a keypad
 * click) runs inside a TBusyScope. Its steps ConnectTelnet, DoSendKey and DoRefresh wait through
 * WaitAndCheck, which pumps events and then asks MayGoOn whether the viewer still shows the same
 * box. Clicks that arrive while busy go into FQueued, and RunQueued works them off at the end of
 * the running operation. A QPointer to the viewer is checked after every pump, because the viewer
 * may have been deleted meanwhile.
 */
#include "FrmOSD_KelboOSD.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <exception>
#include <memory>

#include "Anchors.h"
#include "BoxInterface.h"
#include "BoxWindowSeam.h"
#include "Delay.h"
#include "FrmOSD_Bouquets.h"
#include "FrmOSD_Details.h"
#include "FrmRemoteControl.h"
#include "GlobalFlags.h"
#include "HotKeyLumivo.h"
#include "Kelbo.h"
#include "Log.h"
#include "OSDForms.h"
#include "OSDListPanel.h"  // TOSDButton
#include "TelnetView.h"

// Busy for the length of one operation; the viewer may be gone at its end.
class TFrmOSD_KelboOSD::TBusyScope {
 public:
  // Busy is set on construction and cleared on destruction, so FBusy stays true for the whole
  // scope, including every early return.
  explicit TBusyScope(TFrmOSD_KelboOSD* Viewer) : FViewer(Viewer) { Viewer->SetBusy(true); }
  ~TBusyScope() {
    if (FViewer) FViewer->SetBusy(false);
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  // A QPointer, so the destructor does nothing when the viewer was deleted while events were
  // pumped inside the scope.
  QPointer<TFrmOSD_KelboOSD> FViewer;
};

namespace {

const QString kHeader = QStringLiteral("Box OSD");

void Paint(QWidget* Widget, const QColor& Colour) {
  // Without auto-fill the Window colour of the palette is not painted.
  Widget->setAutoFillBackground(true);
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, Colour);
  Widget->setPalette(palette);
}

QLabel* WhiteLabel(QWidget* Parent, const QString& Text, Qt::Alignment Align) {
  auto* label = new QLabel(Text, Parent);
  label->setFont(OSDFont(12));
  label->setAlignment(Align | Qt::AlignVCenter);
  // Plain text, so header strings are never read as rich-text markup.
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

bool ReadAs(const QByteArray& Data, const char* Format, QImage& Out) {
  QBuffer buffer;
  buffer.setData(Data);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer, Format);
  // The reader is bound to Format and does not guess from the content, so DecodeShot tries each
  // decoder in turn.
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead()) return false;
  // The claimed size is checked before read(), so a shot with more than kMaxShotSide pixels on a
  // side is refused before it is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > TFrmOSD_KelboOSD::kMaxShotSide ||
      size.height() > TFrmOSD_KelboOSD::kMaxShotSide)
    return false;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  // Out is written only on success; on any failure the caller's image stays as it was.
  Out = std::move(image);
  return true;
}

}  // namespace

TFrmOSD_KelboOSD::TFrmOSD_KelboOSD(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  setObjectName(QStringLiteral("FrmOSD_KelboOSD"));
  PnlEPGKelboOSDF = new QWidget(this);
  PnlEPGKelboOSDF->setObjectName(QStringLiteral("PnlEPGKelboOSDF"));
  Paint(PnlEPGKelboOSDF, kOSDNavy);
  PnlEPGKelboOSDF->hide();
  BuildWindowedSet();
  RemoteControl = new TFrmRemoteControl(this, WindowArg);
  // The filter follows the box window's move and hide events; see eventFilter.
  if (Window) Window->installEventFilter(this);
}

// The keypad is deleted here; if it was already destroyed the QPointer yields null, and deleting
// null does nothing.
TFrmOSD_KelboOSD::~TFrmOSD_KelboOSD() { delete RemoteControl.data(); }

void TFrmOSD_KelboOSD::BuildWindowedSet() {
  // The design: 345 x 266, 8 pixels inside the video, with a title bar of
  // 19 over the black picture panel.
  constexpr int kW = 345, kH = 266, kBar = 19;
  PnlEPGKelboOSD = new QWidget(this);
  PnlEPGKelboOSD->setObjectName(QStringLiteral("PnlEPGKelboOSD"));
  Paint(PnlEPGKelboOSD, kOSDNavy);
  PnlEPGKelboOSD->hide();
  Anchor(PnlEPGKelboOSD, QRect(8, 8, kW, kH), QSize(kW + 16, kH + 16), kAnchorAll);

  Panel6 = new QWidget(PnlEPGKelboOSD);
  Paint(Panel6, kOSDDarkGrey);
  Anchor(Panel6, QRect(0, 0, kW, kBar), QSize(kW, kH), akLeft | akTop | akRight);
  PnlChannelClose = new TOSDButton(TOSDButton::Close, Panel6);
  PnlChannelClose->setObjectName(QStringLiteral("PnlChannelClose"));
  Anchor(PnlChannelClose, QRect(kW - 23, 1, 21, 17), QSize(kW, kBar), akTop | akRight);
  connect(PnlChannelClose, &QAbstractButton::clicked, this, [this] { CloseOSD(); });
  LblEPGKelboOSDTime = WhiteLabel(Panel6, QStringLiteral("..."), Qt::AlignRight);
  // The time label sits 4 pixels left of the close button: x = 345 - 23 - 4 - 52 = 266, width 52,
  // ending at 318, with the button starting at 322.
  Anchor(LblEPGKelboOSDTime, QRect(kW - 23 - 4 - 52, 0, 52, kBar), QSize(kW, kBar),
         akTop | akRight);
  LblEPGKelboOSDHeader = WhiteLabel(Panel6, kHeader, Qt::AlignLeft);
  // The header is 255 wide (kW - 90), running from x = 4 to 259, which leaves room for the time
  // label at 266.
  Anchor(LblEPGKelboOSDHeader, QRect(4, 0, kW - 90, kBar), QSize(kW, kBar),
         akLeft | akTop | akRight);

  PnlRealOSD = new QWidget(PnlEPGKelboOSD);
  PnlRealOSD->setObjectName(QStringLiteral("PnlRealOSD"));
  Paint(PnlRealOSD, Qt::black);
  Anchor(PnlRealOSD, QRect(0, kBar, kW, kH - kBar), QSize(kW, kH), kAnchorAll);
  ImgRealOSD = new QLabel(PnlRealOSD);
  ImgRealOSD->setObjectName(QStringLiteral("ImgRealOSD"));
  ImgRealOSD->setAlignment(Qt::AlignCenter);
  ImgRealOSD->setScaledContents(true);
  Anchor(ImgRealOSD, QRect(0, 0, kW, kH - kBar), QSize(kW, kH - kBar), kAnchorAll);
}

// --- Show and close

void TFrmOSD_KelboOSD::ShowKelboOSD(TKelbo* BoxArg, bool AutoHideArg, bool FullScreenArg) {
  // While an operation runs, a second opening is dropped rather than started inside the first
  // one's pump.
  if (FBusy) return;
  FullScreen = FullScreenArg;
  Box = BoxArg;
  // The picture is no video: it exists only in the window.
  if (FullScreen || !BoxArg) return;

  ActivePanel = PnlEPGKelboOSD;
  TimeLabel = LblEPGKelboOSDTime;
  HeaderLabel = LblEPGKelboOSDHeader;
  ShowSet({}, {PnlEPGKelboOSDF});
  if (!IsShown()) PnlEPGKelboOSD->hide();

  const QPointer<TFrmOSD_KelboOSD> self(this);
  // Everything from here on is one busy operation; keypad clicks during it are queued.
  TBusyScope busy(this);
  if (RemoteControl) RemoteControl->ShowDocked();
  // processEvents lets the keypad appear, and it may also delete the viewer, hence the self check
  // right after.
  QCoreApplication::processEvents();
  if (!self) return;
  ShowOSD(BoxArg, AutoHideArg, false);
  QCoreApplication::processEvents();
  if (!self) return;
  // ShowOSD can leave the form hidden; then the keypad shown above goes away again.
  if (!IsShown()) {
    // Nothing to show for this box (no current channel): no keypad either.
    if (RemoteControl) RemoteControl->hide();
    return;
  }
  // On a failed connect the panel and keypad stay up without a picture; ConnectTelnet has already
  // shown the message.
  if (!BoxArg->TelnetLoggedIn && !ConnectTelnet(BoxArg)) return;
  DoRefresh(BoxArg);
  // Clicks on the keypad while the viewer opened.
  if (self) RunQueued(BoxArg);
  // The box window is activated and focused last, after any queued clicks have run.
  if (self && Window) {
    Window->activateWindow();
    Window->setFocus();
  }
}

bool TFrmOSD_KelboOSD::ConnectTelnet(TKelbo* OnBox) {
  const QPointer<TFrmOSD_KelboOSD> self(this);
  // The telnet console shares the session: it shows the login's prompt.
  TTelnetView::Collect(OnBox->Telnet.get());
  OnBox->TelnetConnect();
  // The message is shown only when the wait ran through; after a close, a box switch or program
  // shutdown the function returns false silently.
  if (!self || !WaitAndCheck(kConnectWaitMs, OnBox)) return false;
  if (OnBox->TelnetLoggedIn) return true;
  if (Window) Window->ShowMessageFlat("telnet login failed!");
  return false;
}

void TFrmOSD_KelboOSD::CloseOSD() { HideOSD(); }

void TFrmOSD_KelboOSD::HideOSD() {
  TFrmOSD::HideOSD();
  if (RemoteControl) RemoteControl->hide();
}

// --- The box's screen

void TFrmOSD_KelboOSD::RefreshOSDShot() {
  if (FBusy || !Box || !IsShown()) return;
  const QPointer<TFrmOSD_KelboOSD> self(this);
  TBusyScope busy(this);
  // Box is copied to a local, so the steps keep working on the box the operation started with even
  // if the member changes during a pump.
  TKelbo* box = Box;
  DoRefresh(box);
  if (self) RunQueued(box);
}

void TFrmOSD_KelboOSD::SendRCKey(const std::string& Key) {
  if (FBusy || !Box || !IsShown()) return;
  const QPointer<TFrmOSD_KelboOSD> self(this);
  TBusyScope busy(this);
  TKelbo* box = Box;
  // Queued clicks run only if the key was sent and its wait passed.
  if (DoSendKey(box, Key) && self) RunQueued(box);
}

void TFrmOSD_KelboOSD::SendKeysAndRefresh(const std::vector<std::string_view>& Keys) {
  if (!Box || !IsShown()) return;
  if (FBusy) {
    // The box still works on an earlier key: this one follows it.
    FQueued.push_back(Keys);
    // The title bar now shows how many clicks wait.
    ShowBusy();
    return;
  }
  const QPointer<TFrmOSD_KelboOSD> self(this);
  TBusyScope busy(this);
  TKelbo* box = Box;
  for (std::string_view key : Keys)
    if (!DoSendKey(box, key)) return;
  DoRefresh(box);
  if (self) RunQueued(box);
}

void TFrmOSD_KelboOSD::RunQueued(TKelbo* OnBox) {
  const QPointer<TFrmOSD_KelboOSD> self(this);
  while (!FQueued.empty()) {
    // The viewer closed or shows another box by now: what waits goes.
    if (!MayGoOn(OnBox)) return;
    // The front entry is moved out and popped before its keys are sent, so clicks queued during
    // its waits line up behind it.
    const std::vector<std::string_view> keys = std::move(FQueued.front());
    FQueued.pop_front();
    ShowBusy();
    for (std::string_view key : keys)
      if (!DoSendKey(OnBox, key)) return;
    DoRefresh(OnBox);
    if (!self) return;
  }
}

void TFrmOSD_KelboOSD::SetBusy(bool On) {
  FBusy = On;
  // Leaving Busy empties the queue, so clicks that waited for an operation that stopped early are
  // dropped, not run later.
  if (!On) FQueued.clear();
  ShowBusy();
}

void TFrmOSD_KelboOSD::ShowBusy() {
  QString text = kHeader;
  // With two clicks queued the header reads "Box OSD - busy, 2 waiting"; when idle it is just "Box
  // OSD".
  if (FBusy && FQueued.empty())
    text += QStringLiteral(" - busy");
  else if (FBusy)
    text += QStringLiteral(" - busy, %1 waiting").arg(FQueued.size());
  // The label is written only when its text actually changes.
  if (LblEPGKelboOSDHeader->text() != text) LblEPGKelboOSDHeader->setText(text);
}

bool TFrmOSD_KelboOSD::DoSendKey(TKelbo* OnBox, std::string_view Key) {
  // A copy: the plug-in stays loaded while it runs.
  const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface;
  if (!plugin) {
    Log(lcDLL, "ERROR: SetRCEMKey: no plug-in bound");
    return false;
  }
  const QPointer<TFrmOSD_KelboOSD> self(this);
  // SetRCEMKey may pump events, so self is checked before the wait.
  plugin->SetRCEMKey(OnBox->Index, Key);
  return self && WaitAndCheck(kKeyWaitMs, OnBox);
}

void TFrmOSD_KelboOSD::DoRefresh(TKelbo* OnBox) {
  const QPointer<TFrmOSD_KelboOSD> self(this);
  if (!OnBox->TelnetLoggedIn) {
    TTelnetView::Collect(OnBox->Telnet.get());
    // The login uses the box's stored credentials; a failed login or wait leaves the picture
    // unchanged.
    OnBox->TelnetLogin(OnBox->telnet_user, OnBox->telnet_pass);
    if (!self || !WaitAndCheck(kLoginWaitMs, OnBox) || !OnBox->TelnetLoggedIn) return;
  }
  const std::shared_ptr<TBoxInterface> plugin = OnBox->BoundInterface;
  if (!plugin) {
    Log(lcDLL, "ERROR: GetOSDShot: no plug-in bound");
    return;
  }
  // The call pumps events (its telnet command and download wait).
  const std::vector<uint8_t> bytes = plugin->GetOSDShot(OnBox->Index);
  // The shot is thrown away if the viewer closed or the window switched boxes while GetOSDShot
  // pumped events.
  if (!self || !MayGoOn(OnBox)) return;
  Log(lcDLL, "MemSize: " + std::to_string(bytes.size()));
  QImage image;
  if (!DecodeShot(bytes, image)) {
    Log(lcDLL, "ERROR: the screenshot is no picture (" + std::to_string(bytes.size()) + " bytes)");
    return;
  }
  // FPicture changes only on a decoded image, so a bad shot keeps the previous picture on screen.
  FPicture = image;
  ImgRealOSD->setPixmap(QPixmap::fromImage(FPicture));
}

bool TFrmOSD_KelboOSD::DecodeShot(const std::vector<uint8_t>& Bytes, QImage& Out) {
  // Empty input, and anything above 32 MiB (32 << 20), is refused before a QByteArray copy is
  // made.
  if (Bytes.empty() || Bytes.size() > kMaxShotBytes) return false;
  const QByteArray data(reinterpret_cast<const char*>(Bytes.data()),
                        static_cast<qsizetype>(Bytes.size()));
  // BMP is tried first and PNG second; any other format fails.
  return ReadAs(data, "bmp", Out) || ReadAs(data, "png", Out);
}

void TFrmOSD_KelboOSD::ClearPicture() {
  FPicture = QImage();
  ImgRealOSD->clear();
}

bool TFrmOSD_KelboOSD::WaitAndCheck(int Ms, TKelbo* OnBox) {
  const QPointer<TFrmOSD_KelboOSD> self(this);
  // WaitPercent scales the delay: at 50 a 1200 ms key wait becomes 600 ms, and at 0 there is no
  // delay but both checks still run.
  const int percent = WaitPercent.load();
  // Checking before the delay skips the wait entirely when the operation may not go on.
  if (!MayGoOn(OnBox)) return false;
  DelayEx(static_cast<uint32_t>(Ms * percent / 100), false, false);
  return self && MayGoOn(OnBox);
}

bool TFrmOSD_KelboOSD::MayGoOn(TKelbo* OnBox) const {
  // All conditions must hold: the program is not closing, there is no global stop, the viewer
  // still shows, the window exists, and its current box is the one the operation began with.
  return !Closing && !StopAllThreads && IsShown() && Window && Window->CurrentBox() == OnBox;
}

// --- Keys and the keypad

bool TFrmOSD_KelboOSD::HandleKey(const TKeyPress& Key) {
  if (!IsShown()) return false;
  const TBoxOSD* osd = Window ? Window->OSD() : nullptr;
  // While the details OSD is shown, this viewer leaves every key to it.
  if (const TFrmOSD_Details* details = DetailsForm(osd); details && details->IsShown())
    return false;
  const THotKeyLumivo* action = KeyAction(Key);
  if (!action) return false;
  // Only the key_osd_kelbo action, or Esc when it maps to some action, closes the viewer; other
  // bound keys pass through.
  if (action->Name != "key_osd_kelbo" && Key.VirtualKey != kVkEscape) return false;
  CloseOSD();
  if (TFrmOSD_Bouquets* bouquets = BouquetsForm(osd); bouquets && bouquets->IsShown())
    bouquets->FocusList();
  return true;
}

bool TFrmOSD_KelboOSD::KeypadShown() const { return RemoteControl && RemoteControl->isVisible(); }

void TFrmOSD_KelboOSD::DockKeypad() {
  if (IsShown() && KeypadShown()) RemoteControl->Dock();
}

bool TFrmOSD_KelboOSD::eventFilter(QObject* Watched, QEvent* Event) {
  if (Window && Watched == Window) {
    if (Event->type() == QEvent::Move) {
      // A move re-docks the keypad, but only while the viewer shows it.
      DockKeypad();
    } else if (Event->type() == QEvent::Hide && (IsShown() || KeypadShown())) {
      // The window also hides while it is destroyed: no event may run now,
      // so the viewer hides without HideOSD's pump.
      TimerUpdate->stop();
      TimerShow->stop();
      TimerHide->stop();
      TimerHide->setInterval(kHiddenHideInterval);
      if (ActivePanel) ActivePanel->hide();
      hide();
      if (RemoteControl) RemoteControl->hide();
    }
  }
  // Every event is still passed on to the base filter.
  return TFrmOSD::eventFilter(Watched, Event);
}
