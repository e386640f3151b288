// Zapping's timers and the window's side of the EPG grabber: the EPG timer
// and the delayed info OSD after a zap in full screen, the grabber's start
// and stop, and the sub-channels that a box's list names. GUI thread only.
#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BoxControl.h"
#include "BoxMenuCommands.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"

using namespace boxwindow_parts;

namespace {

// A slot must not throw: whatever escapes a timer's work is logged.
template <typename F>
void Guarded(const char* Name, F&& Work) {
  try {
    Work();
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ") + Name + ", " + e.what());
  } catch (...) {
    Log(lcFunc, std::string("ERROR: ") + Name);
  }
}

}  // namespace

// --- Sub-channels

std::vector<std::shared_ptr<TChannel>> TBoxWindow::SubChannelsFromList(const TChannel& Parent,
                                                                       std::string_view List) {
  std::vector<std::shared_ptr<TChannel>> subs;
  const std::vector<std::string> lines = Lines(List);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t blank = line.find(' ');
    auto sub = std::make_shared<TChannel>();
    sub->ChannelIndex = Parent.ChannelIndex + static_cast<int32_t>(i) + 1;
    sub->ChannelID = CutUtf8(blank == std::string::npos ? line : line.substr(0, blank), 255);
    sub->Name = CutUtf8(blank == std::string::npos ? line : line.substr(blank + 1), 255);
    sub->IsSubChannel = true;
    sub->SubChannelIndex = static_cast<int32_t>(i);
    sub->Logo = Parent.Logo;
    sub->IsTV = lumivo_abi::kTrue;
    // The bouquet the sub-channel is inserted into: a zap to it must not
    // tell the EPG grabber another one.
    sub->BouquetIndex = Parent.BouquetIndex;
    subs.push_back(std::move(sub));
  }
  return subs;
}

// --- Timers

void TBoxWindow::CreateZapTimers() {
  if (!TimerEPG) {
    TimerEPG = new QTimer(this);
    TimerEPG->setInterval(2000);
    connect(TimerEPG, &QTimer::timeout, this,
            [this] { Guarded("TimerEPG", [this] { TimerEPGTimer(); }); });
  }
  if (!TimerShowEPGOnSwitch) {
    TimerShowEPGOnSwitch = new QTimer(this);
    TimerShowEPGOnSwitch->setSingleShot(true);
    TimerShowEPGOnSwitch->setInterval(1500);
    connect(TimerShowEPGOnSwitch, &QTimer::timeout, this, [this] {
      Log(lcTimer, "EPGOnSwitchTimer");
      TimerShowEPGOnSwitch->stop();
      ShowInfoBar();
    });
  }
}

// --- The EPG grabber

void TBoxWindow::StartEPG() {
  if (!Box || !Options || ClientOrStream() || Box->EPGThreadRunning() || Closing ||
      StopAllThreads)
    return;
  Box->StartEPGThread();
  if (TimerEPG) {
    // The first tick at once, the next ones every two seconds.
    TimerEPG->setInterval(1);
    TimerEPG->start();
  }
  EPGStopped = false;
  MenuCommands->ShowEPGRunning(true);
  emit EPGStateChanged(true);
}

void TBoxWindow::StopEPG(bool /*Wait*/) {
  if (!Box || !Options || ClientOrStream()) return;
  Box->StopEPGThread();
  EPGStopped = true;
  MenuCommands->ShowEPGRunning(false);
  // TimerEPG keeps running.
  emit EPGStateChanged(false);
}

void TBoxWindow::TimerEPGTimer() {
  if (TimerEPG) TimerEPG->setInterval(2000);
  if (::Starting || Closing || SwitchBusy) return;
  UpdateTitle();
  if (Box && Box->HasCurrentChannel()) {
    const std::shared_ptr<TChannel> channel = Box->CurrentChannel();
    bool radio = false;
    {
      const auto lock = Box->LockModel();
      radio = !channel->TV();
    }
    if (radio) {
      PumpMessages();
      // A radio programme is short: the grabber fetches it again.
      {
        const auto lock = Box->LockModel();
        channel->EPGCurrent = false;
      }
      BoxControl->RepaintChannels();
    }
    emit StreamInfoChanged();
  }
  if (Box && Mode() == pmClient) Box->CheckEPGData();
}

