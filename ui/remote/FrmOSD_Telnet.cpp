/*
 * Shows a box's telnet console in an OSD panel, either as a full-screen set with a 26-pixel margin
 * or as a windowed set with an 8-pixel margin. Both list panels and their black host panels are
 * built once. ChooseSet hides the other set, moves the single TTelnetView into the chosen host and
 * sets its font metrics, and PlaceSets recomputes every geometry from the form's size on each
 * resize. The view attaches to the telnet session of the box shown and follows the window's
 * BoxChanged signal while the console is up.
 */
#include "FrmOSD_Telnet.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

#include "BoxWindowSeam.h"
#include "FrmOSD_Details.h"
#include "FrmOSD_Info.h"
#include "Kelbo.h"
#include "NoVScrolllistbox.h"
#include "OSDForms.h"
#include "OSDListPanel.h"
#include "TelnetTerminal.h"
#include "TelnetView.h"
#include "VirtualKeys.h"

namespace {

// The full-screen panel's margin on the monitor, the windowed panel's
// inside the video.
constexpr int kFullScreenMargin = 26, kWindowMargin = 8;
// The terminal's look in each set: font points, line height, cell width.
struct TTerminalLook {
  int Points, LineHeight, CharWidth;
};
constexpr TTerminalLook kFullScreenLook{16, 22, 0}, kWindowLook{8, 10, 8};

QWidget* HostPanel(QWidget* Parent, const char* Name) {
  auto* host = new QWidget(Parent);
  host->setObjectName(QString::fromLatin1(Name));
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, Qt::black);
  host->setPalette(palette);
  return host;
}

}  // namespace

TFrmOSD_Telnet::TFrmOSD_Telnet(QWidget* OwnerPanelArg, TBoxWindowBase* WindowArg)
    : TFrmOSD(OwnerPanelArg, WindowArg) {
  setObjectName(QStringLiteral("FrmOSD_Telnet"));
  // The full-screen set is built first, then the windowed one; each gets its panel, labels, close
  // button and host.
  for (bool fullScreen : {true, false}) {
    auto* panel = new TOSDListPanel(this, TOSDListKind::Audio, fullScreen, {},
                                    QStringLiteral("Telnet"));
    panel->setObjectName(fullScreen ? QStringLiteral("PnlEPGTelnetF")
                                    : QStringLiteral("PnlEPGTelnet"));
    connect(panel, &TOSDListPanel::CloseClicked, this, [this] { CloseOSD(); });
    QWidget* host = HostPanel(panel, fullScreen ? "PnlTelnetEmuF" : "PnlTelnetEmu");
    panel->hide();
    if (fullScreen) {
      PnlEPGTelnetF = panel;
      LblEPGTelnetHeaderF = panel->Header;
      LblEPGTelnetTimeF = panel->Time;
      PnlEPGCloseF = panel->CloseButton;
      PnlTelnetEmuF = host;
    } else {
      PnlEPGTelnet = panel;
      LblEPGTelnetHeader = panel->Header;
      LblEPGTelnetTime = panel->Time;
      PnlEPGClose = panel->CloseButton;
      PnlTelnetEmu = host;
    }
  }
  // The view starts in the windowed host; ChooseSet(false) below completes its setup.
  View = new TTelnetView(PnlTelnetEmu);
  // Esc that closes the console is not typed into the box as well.
  View->EscTaken = [this] {
    const int modifiers = HotkeyModifierBits(QGuiApplication::keyboardModifiers());
    // Esc counts as taken only when the console is shown and Esc with the current modifiers maps
    // to a hotkey action, the same test HandleKey makes before closing.
    return IsShown() && KeyAction(TKeyPress{kVkEscape, modifiers}) != nullptr;
  };
  if (Window) connect(Window, &TBoxWindowBase::BoxChanged, this, &TFrmOSD_Telnet::BoxSwitched);
  ChooseSet(false);
}

TFrmOSD_Telnet::~TFrmOSD_Telnet() = default;

// --- Show and close

void TFrmOSD_Telnet::ShowTelnet(TKelbo* BoxArg, bool, bool FullScreenArg, bool AutoLogin) {
  if (!BoxArg) return;
  // When the mode changes while the console is shown, the form hides first, so the old set does
  // not stay on screen.
  if (IsShown() && FullScreen != FullScreenArg) HideOSD();
  FullScreen = FullScreenArg;
  ChooseSet(FullScreenArg);
  View->Attach(BoxArg->Telnet.get());
  if (const TBoxOSD* osd = Window ? Window->OSD() : nullptr) {
    // The info and details forms are closed so they do not sit over the console.
    if (TFrmOSD_Info* info = InfoForm(osd); info && info->IsShown()) info->HideOSD();
    if (TFrmOSD_Details* details = DetailsForm(osd); details && details->IsShown())
      details->CloseOSD();
  }
  ShowOSD(BoxArg, AutoHide, FullScreen);
  View->setFocus();
  // Auto login runs only when asked, not yet logged in and with no connect already running;
  // FConnecting blocks a second connect started from inside the pumping call.
  if (!AutoLogin || BoxArg->TelnetLoggedIn || FConnecting) return;
  // The login pumps events for seconds: the form may be gone afterwards.
  QPointer<TFrmOSD_Telnet> self(this);
  FConnecting = true;
  BoxArg->TelnetConnect();
  // The flag is cleared only if the form still exists after the pump.
  if (self) self->FConnecting = false;
}

void TFrmOSD_Telnet::CloseOSD() { HideOSD(); }

void TFrmOSD_Telnet::BoxSwitched() {
  TKelbo* box = Window ? Window->CurrentBox() : nullptr;
  // While shown, the view follows the new box; otherwise it is detached from any session.
  if (IsShown() && box) {
    Box = box;
    View->Attach(box->Telnet.get());
  } else {
    View->Attach(nullptr);
  }
}

// --- The two sets

void TFrmOSD_Telnet::ChooseSet(bool FullScreenArg) {
  TOSDListPanel* on = FullScreenArg ? PnlEPGTelnetF : PnlEPGTelnet;
  TOSDListPanel* off = FullScreenArg ? PnlEPGTelnet : PnlEPGTelnetF;
  off->hide();
  ActivePanel = on;
  TimeLabel = on->Time;
  HeaderLabel = on->Header;
  // Only the full-screen panel is shown here; the windowed panel is not.
  if (FullScreenArg) on->show();
  QWidget* host = FullScreenArg ? PnlTelnetEmuF : PnlTelnetEmu;
  // The view is reparented only when its host changes; setParent leaves a widget hidden, hence the
  // show.
  if (View->parentWidget() != host) {
    View->setParent(host);
    View->show();
  }
  const TTerminalLook& look = FullScreenArg ? kFullScreenLook : kWindowLook;
  View->SetMetrics(look.Points, look.LineHeight, look.CharWidth);
  PlaceSets();
}

void TFrmOSD_Telnet::PlaceSets() {
  const QSize size = this->size();
  // A 1920 x 1080 form gives a full-screen panel of 1868 x 1028 at (26, 26); sizes are clamped to
  // 0 for tiny forms.
  PnlEPGTelnetF->setGeometry(kFullScreenMargin, kFullScreenMargin,
                             std::max(0, size.width() - 2 * kFullScreenMargin),
                             std::max(0, size.height() - 2 * kFullScreenMargin));
  PnlEPGTelnet->setGeometry(kWindowMargin, kWindowMargin,
                            std::max(0, size.width() - 2 * kWindowMargin),
                            std::max(0, size.height() - 2 * kWindowMargin));
  for (TOSDListPanel* panel : {PnlEPGTelnetF, PnlEPGTelnet}) {
    QWidget* host = panel == PnlEPGTelnetF ? PnlTelnetEmuF : PnlTelnetEmu;
    const int inset = panel->FullScreen() ? 4 : 2;
    // The host sits below the panel's strip with an inset of 4 in full screen or 2 windowed; a
    // strip of 30 puts a full-screen host at y = 34.
    const int top = panel->StripHeight() + inset;
    host->setGeometry(inset, top, std::max(0, panel->width() - 2 * inset),
                      std::max(0, panel->height() - top - inset));
  }
  PlaceView();
}

void TFrmOSD_Telnet::PlaceView() {
  if (QWidget* host = View->parentWidget()) View->setGeometry(host->rect());
}

// --- Keys

bool TFrmOSD_Telnet::HandleKey(const TKeyPress& Key) {
  if (!IsShown() || !KeyAction(Key)) return false;
  // Only Esc closes, and only when it maps to a hotkey action.
  if (Key.VirtualKey != kVkEscape) return false;
  CloseOSD();
  return true;
}

// --- Ticks and events

void TFrmOSD_Telnet::TimerShowTimer() {
  TFrmOSD::TimerShowTimer();
  // The full-screen set shows only now; the typed keys go to the view.
  if (IsShown()) View->setFocus();
}

void TFrmOSD_Telnet::resizeEvent(QResizeEvent* Event) {
  TFrmOSD::resizeEvent(Event);
  // Every resize lays out both sets and the view again.
  PlaceSets();
}
