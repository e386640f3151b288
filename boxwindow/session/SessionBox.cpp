// The session start's steps with the box itself: the ping, the telnet login,
// and the connection through the plug-in, which reads the box's clock and
// recording state, sets its SPTS mode and wakes it up. A box used over the
// internet is reached through its remote VLC instead of the ping. GUI thread
// only.
#include "BoxWindow.h"

#include <QAction>
#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <string>

#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxWindowParts.h"
#include "DateTime.h"
#include "Delay.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "Paths.h"
#include "Ping.h"
#include "TelnetView.h"
#include "TextHelpers.h"

using namespace boxwindow_parts;

namespace {

using namespace std::chrono_literals;

constexpr int kPingTimeoutMs = 1000;

// Why the box cannot be reached, after its web client's last request: a box
// that answered and refused the login says so, any other failure is no
// connection.
std::string NoConnectionText(const TKelbo& Box) {
  const long status = Box.HttpClient ? Box.HttpClient->Status() : 0;
  if (status == 401 || status == 403) return "box refused user or password!";
  return "no connection to box!";
}

// Why no plug-in drives the box: the plug-in its settings name is not there
// (named, with the folder it was looked for in) or does not load; else the
// box did not answer the detection.
std::string NoPluginText(const TKelbo& Box) {
  const std::shared_ptr<TBoxInterfaces> plugins = Options ? Options->Interfaces : nullptr;
  if (Box.interface.empty()) return NoConnectionText(Box);
  const std::shared_ptr<TBoxInterface> named = plugins ? plugins->Find(Box.interface) : nullptr;
  if (!named) return "plug-in " + Box.interface + " not found in " + AppDir() + "!";
  if (!named->Loaded()) return "plug-in " + Box.interface + " cannot be loaded!";
  return NoConnectionText(Box);
}

// No box at the settings' box index: the settings count it, but its section
// is not there (or no box is stored at all).
std::string NoBoxText() {
  const int32_t index = Options ? Options->kelbo_index : 0;
  return "no box in the settings: [Box_" + std::to_string(index) + "] is missing!";
}

}  // namespace

// --- The box

bool TBoxWindow::PingBox() {
  const int mode = Mode();
  if (mode > pmServer) return InitFailed("mode does not exist !?");
  Log(lcFunc, "Lumivo v" + GetFileVersion("/proc/self/exe"));
  if (!DrivesBox(mode)) return true;
  if (!Box) return InitFailed(NoBoxText());

  SplashWhileStarting("connecting...");
  // The ping service, as the options dialog's ping uses it (tests put a fake
  // in its place).
  bool success = false;
  if (mode == pmLive && Box->isonline) {
    // Reached over the internet: the remote VLC is asked instead (ConnectBox).
    success = true;
  } else {
    Log(lcFunc, "Ping: " + Box->ip);
    const std::shared_ptr<TPing> ping = PingService();
    TPingReply reply;
    try {
      // The ping blocks; the window keeps working meanwhile. Its own time-out
      // bounds the wait for it.
      auto running = std::async(std::launch::async, [ping, host = Box->ip, port = Box->port] {
        return ping->Ping(host, port, kPingTimeoutMs);
      });
      for (int i = 0; i < 100 && running.wait_for(0ms) != std::future_status::ready; ++i)
        DelayEx(10, false, false);
      reply = running.get();
    } catch (const std::exception& e) {
      reply.ErrorCode = -1;
      reply.ErrorText = e.what();
    }
    success = reply.Resolved && reply.Replied;
    Log(lcFunc, "Ping Status: " + reply.ErrorText + "(" + std::to_string(reply.ErrorCode) + ")");
  }
  if (!success) return InitFailed("no connection to kelbo!");
  return true;
}

bool TBoxWindow::TelnetLogin() {
  if (!Options || !Options->telnet_autologin || !Box) return true;
  const std::string failed = "telnet login failed!";
  try {
    SplashText("telnet login...");
    Log(lcFunc, "telnet login...");
    // The telnet console, opened later, shows this session from its login.
    TTelnetView::Collect(Box->Telnet.get());
    if (!Box->TelnetConnect()) {
      SplashText(failed);
      Log(lcFunc, failed);
      Delay(500);
    }
  } catch (const std::exception&) {
    InitFailed(failed);
    Log(lcFunc, failed);
    return false;
  }
  return true;
}

bool TBoxWindow::ConnectBox() {
  const int mode = Mode();
  if (!DrivesBox(mode)) return true;
  if (!Box) return InitFailed(NoBoxText());
  const std::string gettingTime = "getting box time...";
  if (!Box->BoundInterface) {
    SplashWhileStarting(gettingTime);
    SetStatus(gettingTime, true);
    // The settings save writes a detected plug-in from the box.
    if (!Box->BindInterface(nullptr)) return InitFailed(NoPluginText(*Box));
    Log(lcFunc, Box->name + ": Interface loaded from " + Box->interface);
  }
  SplashWhileStarting(gettingTime);
  SetStatus(gettingTime, true);

  const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
  const int32_t index = Box->Index;
  const int timeoutMs = HttpTimeoutMs(Options ? Options->timeout_http : 0);
  Box->HttpClient->SetTimeoutMs(3000);
  const std::string time = TrimWhite(plugin->GetTime(index));
  Box->HttpClient->SetTimeoutMs(timeoutMs);
  if (time.empty()) return InitFailed(NoConnectionText(*Box));
  int64_t seconds = 0;
  if (!ParseWhole(time, seconds, INT64_MIN, INT64_MAX, {TBlanks::White})) return InitFailed("no correct time!");
  Box->ClockOffset = NowDateTime() - UnixToLocalDateTime(seconds);

  if (Options && Options->check_record && plugin->GetRecordMode(index))
    return InitFailed("box is recording, sorry!");

  if (mode == pmLive && Box->isonline) {
    Box->HttpClient->SetTimeoutMs(5000);
    std::string url, answer;
    FillIpPort(Box, "http://<ip:port>", "", "", url);
    HttpGet(url, answer);
    Box->HttpClient->SetTimeoutMs(timeoutMs);
    if (answer.empty()) return InitFailed("no connection to vlc remote!");
  }

  // The SPTS tick of this window's own box (its index, not kelbo_index: the
  // chosen box may be another window's).
  BoxMenu->SetSptsTick(index, plugin->GetSPTSMode(index));

  if (Options && Options->show_message) plugin->SetMessageOnTv(index, "Lumivo is active!");
  if (Options && Options->lock_rc) plugin->SetRCLock(index);

  Box->BoxMode = plugin->GetBoxMode(index);
  Box->UseUDP = Box->stream_type == 1;
  Box->UDPChosen = Box->UseUDP;
  BoxMenu->UDPStream1->setChecked(Box->UseUDP);
  emit StreamInfoChanged();

  // A box that does not wake up is reported; the start goes on.
  if (!plugin->SetWakeUp(index)) InitFailed("box wake up failed!");
  return true;
}

