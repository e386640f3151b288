// The two switches that replace what plays without a zap: another
// instance's stream in stream mode (SwitchStream) and another box
// (SwitchBox), which starts that box's session. GUI thread only; the waits
// pump messages, and SwitchBusy keeps timers and the instance protocols from
// starting work meanwhile.
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>

#include "BinaryStream.h"
#include "BoxMenu.h"
#include "BoxMenuCommands.h"
#include "BoxControl.h"
#include "BoxOSD.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "Compression.h"
#include "Delay.h"
#include "FrmBlackScreen.h"
#include "FrmOSD_KelboOSD.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "OSDForms.h"
#include "OSDPanel.h"
#include "Options.h"
#include "SettingsItems.h"
#include "SwitchBusy.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"
#include "WindowHandler.h"

using namespace boxwindow_parts;

namespace {

// The client's wait for its server's box switch: polls of "kelbo_loaded",
// and the pauses between them.
constexpr int kBoxLoadedPolls = 10, kBoxLoadedPollMs = 1000;

}  // namespace

// --- Stream mode: another instance's stream

void TBoxWindow::SwitchStream(int /*Index*/, std::shared_ptr<TStreamItem> Item) {
  if (!Item) {
    SetStatus("no stream available", true);
    return;
  }
  if (!Box || !Options) return;
  if (!ValidStreamItem(*Item)) {
    // The item's address and ports come from another instance's datagram.
    Log(lcFunc, "ERROR: SwitchStream: the stream source is no IPv4 address and port");
    SetStatus("invalid stream source!", true);
    return;
  }
  TSwitchBusyScope busy(this);
  const TFinally done([&busy] {
    busy.Release();
    HourglassOff();
  });
  if (!FullscreenActive) HourglassOn();
  StopStream();
  SetStatus("switching channel...", true);

  Options->StreamIndex = Item->Index;
  AudioTrackId.clear();
  busy.Take();
  Options->StreamServer = Item->Ip + ":" + Item->WebPort;
  Options->StreamSource = Item->Ip + ":" + Item->Port;
  Box->CurrentStream = Item;
  if (Box->HttpClient) Box->HttpClient->SetCredentials(Options->server_user, Options->server_pass);

  std::string url, answer;
  BuildInfoURL(Options->StreamServer, "time", "", url);
  HttpGet(url, answer);
  Box->ServerTime = TrimWhite(answer);
  Box->CheckEPGData();
  LoadBouquets();

  const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
  RefreshStreamInfo(channel);
  // Stream mode has no box of its own to connect: the session counts as
  // started once a stream and its channel are taken. From here on a stop
  // (the user's, the next switch's, the provider's [STOP]) stops this
  // stream, the watch plays a lost one again, and the channel's menus
  // (the audio tracks) show it.
  Box->NotStarted = false;
  RebuildStreamsMenu();
  BoxControl->FillChannels();
  emit BouquetChanged();
  emit ChannelChanged();
  emit StreamInfoChanged();
  PumpMessages();

  SetKelboMode(channel);
  DelayEx(200, false, false);
  StartStream(BoxVideo->Panel1);
  if (Options->fullscreen && TimerOnStart) {
    TimerOnStart->setInterval(200);
    TimerOnStart->start();
  }
  if (FullscreenActive) {
    if (Options->hide_cursor_on_fs) QCursor::setPos(2000, 2000);
    if (TimerShowEPGOnSwitch) TimerShowEPGOnSwitch->start();
  } else if (!::Starting) {
    ShowInfoBar();
  }
  busy.Release();
  HourglassOff();
  emit PlayStateChanged();
  BoxControl->ShowPlayState(nullptr, nullptr);
  PlayingStatus();
}

// --- Another box

bool TBoxWindow::SwitchBox(int Index) {
  bool switched = false;
  try {
    if (!Options || Index < 0 || Index >= Options->Boxes.Count()) {
      Log(lcFunc, "SwitchBox(" + std::to_string(Index) + "): no such box");
      return false;
    }
    if (Options->Recording.Recording) return false;
    if (WindowHandler && Box && WindowHandler->IsBoxShownElsewhere(this, *Box)) return false;
    // The user's choice wins over a reconnect still waiting for a reboot.
    MenuCommands->CancelReconnect();

    const int32_t oldIndex = Box ? Box->Index : -1;
    const TFinally closing([this, oldIndex, Index] {
      // The picture stays in full screen: the new box's player takes over
      // the old one's full-screen state. The old one leaves full screen
      // (restoring the bounds saved when it was entered) and the new one
      // enters it, so leaving later restores those same bounds. The same
      // box chosen again has new players (its session starts anew, and the
      // old player left full screen as it went): the new one enters it, or
      // no window of the program would be shown.
      const std::shared_ptr<TKelbo> old = Options->Boxes.GetKelboObject(oldIndex);
      TLibVLC* oldPlay = old && old->VLC ? old->VLC->VlcPlay.get() : nullptr;
      TLibVLC* newPlay = Box && Box->VLC ? Box->VLC->VlcPlay.get() : nullptr;
      if (FullscreenActive && newPlay && !newPlay->FullScreen()) {
        if (oldPlay && oldPlay != newPlay && oldPlay->FullScreen())
          oldPlay->ToggleFullScreen(BoxVideo, BoxVideo->Background);
        newPlay->ToggleFullScreen(BoxVideo, BoxVideo->Background);
      }
      // No player to show full screen (the start failed before it was
      // made): the window comes back instead.
      if (FullscreenActive && !(newPlay && newPlay->FullScreen())) {
        FullscreenActive = false;
        BoxMenu->Fullscreen1->setChecked(false);
        LayoutComponents();
        RestoreAfterFullscreen();
      }
      // Stream mode ticks the new box beside the others.
      BoxMenu->CheckBoxSubMenu(Index, Mode() != pmStream);
      ::Starting = false;
      emit BoxChanged();
      if (!FullscreenActive && FrmBlackScreen) FrmBlackScreen->HideAfter(0);
      HourglassOff();
    });

    if (FullscreenActive) {
      if (BoxVideo->OSD && BoxVideo->OSD->Info) BoxVideo->OSD->Info->HideOSD();
      if (FrmBlackScreen && Box) FrmBlackScreen->ShowFor(Box->CurrentChannel().get());
      PumpMessages();
    } else {
      HourglassOn();
      PumpMessages();
    }
    Options->last_bouquet = 0;

    // A click bracket around the stop: a drag under way ends with it.
    const QPointF origin(0, 0), global = mapToGlobal(QPointF(0, 0));
    QCoreApplication::postEvent(
        this, new QMouseEvent(QEvent::MouseButtonPress, origin, global, Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier));
    Delay(20);
    DelayEx(200, false, false);
    StopEPG(false);
    StopVLCThread();
    StopStream();
    QCoreApplication::postEvent(
        this, new QMouseEvent(QEvent::MouseButtonRelease, origin, global, Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier));
    if (Box && Box->TelnetLoggedIn) Box->TelnetLogout();
    if (BoxVideo->OSD) BoxVideo->OSD->HideAll();
    // The box OSD viewer's picture is the old box's screen.
    if (TFrmOSD_KelboOSD* viewer = KelboOSDForm(OSD())) viewer->ClearPicture();

    Options->kelbo_index = Index;
    SetWindowBox(Options->Boxes.GetKelboObject(Index).get());
    switched = true;
    if (UDPSocket) {
      UDPSocket->BoxInUse = false;
      if (LiveOrServer()) {
        UDPSocket->SendText("[CHECK];" + Options->ip_pc + ";" + Box->ip, true);
        DelayEx(500, false, true);
      }
      if (UDPSocket->BoxInUse) {
        SetStatus(Box->name + " is already used by another Lumivo!", true);
        UDPSocket->BoxInUse = false;
        return true;
      }
    }

    if (Mode() == pmClient) {
      const std::shared_ptr<TServerItem> server = CurrentServer();
      if (!server) {
        SetStatus("no server chosen!", true);
        return true;
      }
      const std::string hostPort = ServerHostPort(*server);
      SetStatus("switching kelbo...", true);
      std::string url, answer;
      // The deferred switch's tag is Index whenever the box's "Connect to"
      // item started it, the only way here.
      BuildControlURL(hostPort, "switch_kelbo", std::to_string(Index), url);
      HttpGet(url, answer);
      Delay(3000);
      BuildInfoURL(hostPort, "kelbo_loaded", "", url);
      PollServer(*this, url, "true", "wait for server switching kelbo...", kBoxLoadedPolls,
                 kBoxLoadedPollMs);
      BuildObjectURL(hostPort, "kelbo", std::to_string(Index), url);
      if (TIEHTTP* http = Box->HttpClient.get()) {
        http->SetCredentials(server->user, server->pass);
        Log(lcHTTP, url);
        const bool answered = http->Get(url);
        Log(lcHTTP, "Size: " + std::to_string(http->AnswerSize()) + " Bytes");
        std::string plain;
        bool read = answered && DecompressStream(http->AnswerText(), plain, kMaxRecordBytes);
        if (read) {
          TByteReader reader(plain);
          read = Box->ReadFromStream(reader);
        }
        if (!answered)
          Log(lcFunc, "ERROR: SwitchBox: no box record from the server (" +
                          (http->ErrorText().empty() ? "status " + std::to_string(http->Status())
                                                     : http->ErrorText()) +
                          ")");
        else if (!read)
          Log(lcFunc, "ERROR: SwitchBox: the server's box record is broken");
      }
    }

    const std::string bar(42, '#');
    Log(lcFunc, bar);
    Log(lcFunc, "Change Kelbo2 To: " + Box->name);
    Log(lcFunc, bar);
    if (TimerEPG) TimerEPG->stop();

    bool started = false;
    try {
      started = InitKelbo(false);
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("ERROR: InitKelbo, ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: InitKelbo");
    }
    if (!started) {
      emit StreamInfoChanged();
      HourglassOff();
      return true;
    }
    ReleaseSwitchBusy(TSwitchBusyRelease::BoxSwitched, this);
    ::Starting = false;
    if (FrmOptions) FrmOptions->SelectTimerKelbo();
    if (WindowHandler) WindowHandler->SetActiveBox(*Box);
    return true;
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: SwitchBox, ") + e.what());
  } catch (...) {
    Log(lcFunc, "ERROR: SwitchBox");
  }
  return switched;
}

