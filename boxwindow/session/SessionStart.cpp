// The box session start: from a window that knows nothing of its box to a
// connected box with its bouquets, channels and logos, the libvlc instances
// made, the first channel (or stream) playing and the EPG grabber running.
// One chain of steps per program mode; the first failing step ends it with a
// status text, a splash text and a log line (InitFailed). GUI thread only.
//
// The parts: this file runs the chain and the mode set-ups;
// SessionBox.cpp holds the steps with the box itself,
// SessionBouquets.cpp the bouquets, channels and logos, and
// SessionClient.cpp client mode's download of the server's boxes.
#include "BoxMenu.h"
#include "BoxWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "BoxControl.h"
#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Delay.h"
#include "FrmLumivo.h"
#include "FrmOptions.h"
#include "FrmOSD_Info.h"
#include "FrmSplash.h"
#include "Host.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "OSDForms.h"
#include "Options.h"
#include "ServerStart.h"
#include "SleepTimer.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"
#include "VLCThread.h"
#include "VideoOutput.h"
#include "WordTables.h"

using namespace boxwindow_parts;

// --- The chain

bool TBoxWindow::InitKelbo(bool ShowSplash) {
  bool ok = true;
  SessionStarting = true;
  // Set for the chain's whole run and for no moment longer: the statistics
  // thread idles while it is set, and a start that ends early must not leave
  // it idling for good.
  const TFinally clear([] { SessionStarting = false; });
  const int mode = Mode();
  const auto chainBroke = [this](const std::string& Message) {
    Log(lcVLC, "ERROR: InitKelbo(" + Message + ")");
    HideSplash();
    ::Starting = false;
    SetStatus(Message, true);
  };

  // The splash's status line, kept for its later use as the About window.
  const auto versionLine = [this, mode] {
    if (!FrmSplash) return;
    std::string version = VLCVersion;
    if (version.empty() && Box && Box->VLC && Box->VLC->VlcPlay)
      version = Box->VLC->VlcPlay->GetVersion();
    const std::string vlc = "VLC " + version;
    const std::shared_ptr<TBoxInterface> plugin = Box ? Box->BoundInterface : nullptr;
    if (mode == pmClient || mode == pmStream || !plugin)
      FrmSplash->LblStatus->setText(QString::fromStdString(vlc));
    else if (plugin->Loaded())
      FrmSplash->LblStatus->setText(QString::fromStdString(
          vlc + "\n" + Box->interface + " " + plugin->GetDLLVersion() + ", by " +
          plugin->GetDLLAuthor()));
  };

  try {
    UpdateTitle();
    // The window's drag needs no thread here: the window system moves the
    // window, and the fallback's timer is made with the window.

    if (!CheckOtherInstance()) return false;

    if (::Starting) {
      switch (mode) {
        case pmLive: ok = SetUpLiveMode(); break;
        case pmClient: ok = SetUpClientMode(); break;
        case pmStream: ok = SetUpStreamMode(); break;
        case pmServer: ok = SetUpServerMode(); break;
        default: break;  // PingBox refuses the mode
      }
    }

    if (ok) ok = PingBox();
    if (ok) ok = TelnetLogin();
    if (ok) ok = ConnectBox();
    if (ok) {
      ok = InitBouquets();
      if (mode == pmStream) ok = true;
    }
    if (!ok) return false;

    if (!InitVLC()) return InitFailed("initializing vlc failed!");

    // The picture.
    switch (mode) {
      case pmLive:
      case pmClient:
        if (!Box) break;
        ZapTo(Box->CurrentChannel());
        Box->NotStarted = false;
        break;
      case pmStream:
        if (auto item = CurrentStream()) {
          SwitchStream(item->Index, item);
        } else {
          // Nothing to play yet; a stream announced later (UDP) is switched
          // to then.
          StopStream();
          return InitFailed("no stream available");
        }
        break;
      case pmServer: {
        if (!Box) break;
        const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
        TStreamInfo info = ReadStreamInfo(nullptr, channel);
        {
          auto lock = Box->LockModel();
          channel->StreamInfo = std::move(info);
        }
        Box->NotStarted = false;
        SetStatus(ServerModeStatus(), true);
        break;
      }
      default: break;
    }
    // The menus that follow the window (the channel items, the audio
    // tracks) show a started box only: the zap above built them empty.
    if (Box && !Box->NotStarted) emit BoxChanged();

    SessionStarting = false;
    HideSplash();
    PumpMessages();

    if (ok) ok = InitVLCThread();
    if (ok && Box) Box->DataLoaded = true;

    HourglassOff();
    if (!ShowSplash) ::Starting = false;
    versionLine();
  } catch (const std::exception& e) {
    chainBroke(e.what());
    versionLine();
    return false;
  } catch (...) {
    chainBroke("unknown error");
    versionLine();
    return false;
  }
  return ok;
}

bool TBoxWindow::InitFailed(const std::string& Text) {
  SetStatus(Text, true);
  SplashText(Text);
  HideSplash();
  if (Box) Box->NotStarted = true;
  EmptyOSDLists();
  BoxControl->ClearChannels();
  // The "Bouquets" menu empties itself for a box not started.
  emit BoxChanged();
  Log(lcFunc, "ERROR: " + Text);
  return false;
}

bool TBoxWindow::CheckOtherInstance() {
  const int mode = Mode();
  const bool drivesBox = mode != pmStream && mode != pmClient;
  // Outside stream and client mode the per-box submenus and the
  // compression menu are rebuilt here (client mode builds them once it has
  // the server's boxes).
  if (drivesBox) {
    BoxMenu->BuildPerBoxMenus();
    BoxMenu->BuildCompressionMenu();
  }
  BoxMenu->UDPStream1->setChecked(Box && Box->UseUDP);

  if (drivesBox && UDPSocket && Options && Box) {
    UDPSocket->SendText("[CHECK];" + Options->ip_pc + ";" + Box->ip, true);
    // Answers arrive meanwhile; the wait runs its length even at shut-down.
    DelayEx(500, false, true);
  }
  if (::Starting) UpdateTitle();

  if (Options) {
    // The player's picture settings tick their items, as the options dialog
    // holds them (the settings before the dialog exists).
    const auto choice = [](const QComboBox* Combo, TWordTable Words, const std::string& Setting) {
      return Combo ? Combo->currentIndex() : LookupWord(Words, Setting);
    };
    const int deinterlace = choice(FrmOptions ? FrmOptions->CmbVlcDeinterlace : nullptr,
                                   DeinterlaceModes, Options->vlc_deinterlace);
    const int output = choice(FrmOptions ? FrmOptions->CmbVlcOutput : nullptr, VideoOutputs,
                              std::string(X11VideoOutput(Options->vlc_output)));
    const int aspect = choice(FrmOptions ? FrmOptions->CmbAspectRatio : nullptr,
                              AspectRatioValues, Options->vlc_aspectratio);
    const int crop =
        choice(FrmOptions ? FrmOptions->CmbCropping : nullptr, CropValues, Options->vlc_cropping);
    if (deinterlace >= 0) TBoxMenu::CheckOnly(BoxMenu->Deinterlace1, deinterlace);
    if (output >= 0) TBoxMenu::CheckOnly(BoxMenu->Output1, output);
    if (aspect >= 0) {
      TBoxMenu::CheckOnly(BoxMenu->VideoAR, aspect);
      AspectRatioIndex = aspect;
    }
    if (crop >= 0) {
      TBoxMenu::CheckOnly(BoxMenu->VideoCrop, crop);
      CropIndex = crop;
    }
    if (Options->vlc_wallpaper) BoxMenu->Direct3DDesktop1->setChecked(true);
    // The session begins with no sleep length set; a countdown still
    // running ends here and its minutes leave the info bar, instead of its
    // next tick finding no minutes left and acting at once.
    if (SleepTimerSessionStart(*Options))
      if (TFrmOSD_Info* info = InfoForm(OSD())) info->SetSleepMinutes(0);
    MinimizeToTray = false;
    EPGStopped = Options->no_epgdata.load();
  }
  const std::string last = BoxStatus->LastText;
  SetStatus(last, true);
  if (mode == pmClient && BoxMenu) BoxMenu->BuildServerMenu();

  if (::Starting && UDPSocket && UDPSocket->BoxInUse && Box) {
    const bool splashShown = FrmSplash && FrmSplash->isVisible();
    HideSplash();
    const std::string question = "Lumivo from " + GetField(UDPSocket->LastCheckFail, ";", 2) +
                                 " is already connected to " + Box->ip + ", continue?";
    if (AskYesNo(question) == QMessageBox::Yes) {
      if (splashShown) FrmSplash->show();
    } else {
      // Nothing of this run is saved at close.
      if (Options) Options->rememberstate = false;
      // The close runs from the event loop: it frees the boxes, and the
      // caller still unwinds through this window.
      QWidget* main = FrmLumivo ? static_cast<QWidget*>(FrmLumivo) : window();
      QTimer::singleShot(0, main, [main] { main->close(); });
      return false;
    }
  }
  return true;
}

// --- The mode set-ups (only while the program starts; client mode's is in
// SessionClient.cpp). The status bar's bitrate panel already has
// its 63 pixels.

bool TBoxWindow::SetUpLiveMode() {
  // The menus and the control bar follow ModeChanged.
  ShowBoxesPage(true);
  emit ModeChanged(pmLive);
  return true;
}

bool TBoxWindow::SetUpServerMode() {
  // The menus and the control bar follow ModeChanged.
  ShowBoxesPage(true);
  emit ModeChanged(pmServer);
  return true;
}

bool TBoxWindow::SetUpStreamMode() {
  // The menus and the control bar follow ModeChanged.
  ShowBoxesPage(false);
  emit ModeChanged(pmStream);
  if (UDPSocket && Options) UDPSocket->SendText("[STREAM];" + Options->ip_pc, true);
  Delay(1000);
  return true;
}

// --- The threads

bool TBoxWindow::InitVLCThread() {
  try {
    if (!VLCThread) VLCThread = std::make_unique<TVLCThread>(*this);
    StartVLCThread();
    StartEPG();
  } catch (const std::exception&) {
    return InitFailed("thread initialization failed!");
  }
  return true;
}

