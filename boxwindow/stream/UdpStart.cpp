// A UDP box's stream start. The box's stream address is its command to send
// to this PC; PlayBase sends it once vlc_base listens, and this file judges
// the answer and waits for the data.
//
// A box that refuses answers with an HTTP error status (a firmware whose web
// server has no UDP stream answers 404): no data will come, and playing the
// stream again would only ask again. The stream stops, the status line says
// that the box refused and what it answered, and the video area is black.
// A box that does not answer in time may still send: it is waited for.
//
// A box that accepts is waited for: until its data reaches vlc_base the
// status line says so, and the figures beside it are no bitrate (they would
// be those of the stream before, which libvlc keeps); the video area stays
// black until vlc_play's first picture (the last picture of the stream
// before would stand there, and an OSD form would leave a hole in it). A
// wait that brings nothing is a lost stream to the stream watch, as any
// other, which shows it so and plays it again.
// GUI thread only.

#include <QTimer>
#include <mutex>
#include <string>
#include <utility>

#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "GlobalFlags.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "VLC.h"

namespace {

// How often the wait looks for the data and the first picture.
constexpr int kUdpWaitLookMs = 100;

}  // namespace

bool TBoxWindow::UdpStartAccepted() {
  const TIEHTTP* http = Box ? Box->HttpClient.get() : nullptr;
  const long status = http ? http->Status() : 0;
  // No status: no answer in time, or none at all; the box may send anyway,
  // and the stream watch plays a box out of reach again.
  if (status == 0 || (status >= 200 && status <= 299)) {
    AwaitUdpData();
    return true;
  }
  const std::string refused = "box refused UDP (" + http->ErrorText() + ")!";
  Log(lcVLC, "ERROR: " + refused);
  StopStream();
  // Nothing plays: the status bar shows no bitrate of the stream before.
  ClearBitrates();
  SetStatus(refused, true);
  if (BoxVideo) BoxVideo->ShowNoPicture(true);
  return false;
}

void TBoxWindow::AwaitUdpData() {
  FAwaitingUdp = true;
  FUdpCovered = true;
  ClearBitrates();
  if (BoxVideo) BoxVideo->ShowNoPicture(true);
  if (!TimerUdpWait) {
    TimerUdpWait = new QTimer(this);
    TimerUdpWait->setInterval(kUdpWaitLookMs);
    connect(TimerUdpWait, &QTimer::timeout, this, &TBoxWindow::UdpWaitTick);
  }
  TimerUdpWait->start();
}

bool TBoxWindow::UdpDataCame() {
  if (!FAwaitingUdp) return true;
  TVLCStats input;
  TLibVLC* base = Box && Box->VLC ? Box->VLC->VlcBase.get() : nullptr;
  // A new player counts from 0.
  if (!base || !base->GetStats(input) || input.i_read_bytes == 0) return false;
  FAwaitingUdp = false;
  Log(lcVLC, "UDP stream data received");
  return true;
}

void TBoxWindow::UdpWaitTick() {
  if (FAwaitingUdp) {
    if (!UdpDataCame()) return;
    // A start or a replay under way shows what plays once its waits end;
    // a lost stream keeps its text until the watch sees the data.
    if (!SwitchBusy && !FWatch.Lost()) PlayingStatus();
  }
  if (!FUdpCovered) {
    TimerUdpWait->stop();
    return;
  }
  // The lost stream's cover goes with the watch.
  if (FWatch.Lost()) return;
  // Server mode shows no picture: the data is enough.
  if (!Options || Options->mode != pmServer) {
    TLibVLC* play = Box && Box->VLC ? Box->VLC->VlcPlay.get() : nullptr;
    TVLCStats shown;
    if (!play || !play->HasPlayer() || !play->GetStats(shown) || shown.i_decoded_video == 0)
      return;
  }
  EndUdpWait();
}

void TBoxWindow::EndUdpWait() {
  FAwaitingUdp = false;
  if (TimerUdpWait) TimerUdpWait->stop();
  if (std::exchange(FUdpCovered, false) && BoxVideo && !FWatch.Lost())
    BoxVideo->ShowNoPicture(false);
}

void TBoxWindow::ClearBitrates() {
  if (!Box || !Box->VLC) return;
  // The statistics thread writes them under this lock.
  std::lock_guard<std::recursive_mutex> lock(WindowLock);
  TVLCStats& stats = Box->VLC->Stats;
  stats.f_input_bitrate = 0;
  stats.f_demux_bitrate = 0;
  stats.f_send_bitrate = 0;
}
