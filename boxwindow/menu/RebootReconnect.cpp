/*
 * Reboots are followed by a single-shot QTimer state machine. Start records the window's box, list
 * position, mode and name and schedules Tick. Each Tick rechecks StillWanted and then runs one
 * step. Down probes until the box stops answering. Up probes with a short time-out until it
 * answers again. Ready switches SPTS back on. Reconnect hands the position to the window's
 * box-select timer. Probe and SptsOn go to the server over HTTP in client mode, and to the box's
 * bound plug-in otherwise.
 */
#include "RebootReconnect.h"

#include <memory>

#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxWindow.h"
#include "BoxWindowParts.h"
#include "GlobalFlags.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"

using namespace boxwindow_parts;

TRebootReconnect::TRebootReconnect(TBoxWindow& Window) : W(Window) {
  // Single-shot: the sequence only goes on while each step schedules the next one through After.
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

void TRebootReconnect::Start(int Position) {
  // Cancel runs first, so a running sequence is replaced, not doubled.
  Cancel();
  if (!W.Box) return;
  FBox = W.Box;
  FPosition = Position;
  // This mode snapshot is what StillWanted compares against, so a mode change ends the sequence at
  // its next step.
  FMode = Mode();
  FName = FBox->name;
  FDownProbes = 0;
  W.SetStatus(FName + " shutdown...", true);
  After(TStep::Down, 0);
}

void TRebootReconnect::Cancel() {
  FTimer.stop();
  FStep = TStep::Idle;
}

void TRebootReconnect::After(TStep Step, int Ms) {
  FStep = Step;
  FTimer.start(Ms);
}

bool TRebootReconnect::StillWanted() const {
  return !Closing && !StopAllThreads && W.Box == FBox && Mode() == FMode;
}

std::string TRebootReconnect::Probe(bool UpTimeout) {
  std::string answer;
  if (Mode() == pmClient) {
    const std::shared_ptr<TServerItem> server = W.CurrentServer();
    if (!server) return answer;
    std::string url;
    W.BuildInfoURL(ServerHostPort(*server), "kelbo_time", std::to_string(FPosition), url);
    W.HttpGet(url, answer);
    return TrimWhite(answer);
  }
  const std::shared_ptr<TBoxInterface> plugin = FBox->BoundInterface;
  if (!plugin) return answer;
  TIEHTTP* http = FBox->HttpClient.get();
  if (UpTimeout && http) http->SetTimeoutMs(Waits.UpProbeTimeoutMs);
  answer = plugin->GetTime(FBox->Index);
  // The short up-probe time-out is undone here with the options' HTTP time-out, or 0 without
  // options.
  if (UpTimeout && http) http->SetTimeoutMs(HttpTimeoutMs(Options ? Options->timeout_http : 0));
  return TrimWhite(answer);
}

bool TRebootReconnect::SptsOn() {
  bool accepted = false;
  if (Mode() == pmClient) {
    if (const std::shared_ptr<TServerItem> server = W.CurrentServer()) {
      std::string url, answer;
      W.BuildControlURL(ServerHostPort(*server), "sptson_kelbo", std::to_string(FPosition), url);
      W.HttpGet(url, answer);
      accepted = TrimWhite(answer) == "ok";
    }
  } else if (const std::shared_ptr<TBoxInterface> plugin = FBox->BoundInterface) {
    accepted = plugin->SetSPTSMode(FBox->Index, true);
  }
  // The menu tick follows only an accepted request.
  if (accepted && W.BoxMenu) W.BoxMenu->SetSptsTick(FPosition, true);
  return accepted;
}

void TRebootReconnect::Tick() {
  // Every step may pump events (the probes' requests): the sequence can
  // end meanwhile, and the window can change its box.
  const auto wanted = [this] {
    if (FStep == TStep::Idle) return false;
    if (StillWanted()) return true;
    Log(lcFunc, "reconnect to " + FName + " cancelled");
    Cancel();
    return false;
  };
  if (!wanted()) return;
  switch (FStep) {
    case TStep::Idle:
      return;
    case TStep::Down: {
      // An empty answer means down. With the default waits, a box that keeps answering is probed
      // 11 times 6 s apart, and Up follows 66 s after the first probe.
      const bool down = Probe(false).empty();
      ++FDownProbes;
      if (!wanted()) return;
      if (down)
        After(TStep::Up, 0);
      else
        After(FDownProbes < Waits.DownProbes ? TStep::Down : TStep::Up, Waits.DownProbeMs);
      return;
    }
    case TStep::Up: {
      W.SetStatus("connect to " + FName + "...", true);
      const bool up = !Probe(true).empty();
      if (!wanted()) return;
      if (up) {
        W.SetStatus("webinterface is ready...wait 40s...", true);
        After(TStep::Ready, Waits.ReadyMs);
      } else {
        W.InitFailed("no connection to " + FName + "!");
        // There is no retry limit: it stops only when the box answers or the sequence is no longer
        // wanted.
        After(TStep::Up, Waits.RetryMs);
      }
      return;
    }
    case TStep::Ready:
      if (!SptsOn()) Log(lcFunc, "ERROR: " + FName + " SPTS on failed after the reboot");
      if (!wanted()) return;
      After(TStep::Reconnect, Waits.ReconnectMs);
      return;
    case TStep::Reconnect:
      // The state goes Idle before the timer starts, so Running is already false when the switch
      // happens.
      FStep = TStep::Idle;
      // The switch runs from the event loop, as the box's "Connect to" does.
      W.TimerSelectBoxTag = FPosition;
      W.TimerSelectBox->start();
      return;
  }
}
