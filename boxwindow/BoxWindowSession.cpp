// The box session start: from a window that knows nothing of its box to a
// connected box with its bouquets, channels and logos, the libvlc instances
// made, the first channel (or stream) playing and the EPG grabber running.
// One chain of steps per program mode; the first failing step ends it with a
// status text, a splash text and a log line (InitFailed). GUI thread only.
#include "BoxWindow.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "BoxInterface.h"
#include "BoxWindowGlobals.h"
#include "Channel.h"
#include "ChannelLogo.h"
#include "Compression.h"
#include "DateTime.h"
#include "Delay.h"
#include "FrmLumivo.h"
#include "FrmSplash.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Options.h"
#include "Paths.h"
#include "Ping.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "UDP.h"
#include "VLC.h"
#include "WindowHandler.h"
#include "WordTables.h"

namespace {

using namespace std::chrono_literals;

// The server's answers are trusted no further than this: a count above it
// is refused before a single box is asked for.
constexpr int32_t kMaxServerBoxes = 1000;
// The first two questions to a server: it answers at once or not at all.
constexpr int kServerQuestionMs = 2000;
// The box records: the server may have to read its box first.
constexpr int kServerObjectMs = 30000;
constexpr int kPingTimeoutMs = 1000;

uint8_t Mode() { return Options ? Options->mode : static_cast<uint8_t>(pmLive); }
bool DrivesBox(uint8_t M) { return M == pmLive || M == pmServer; }

// Runs its action when the scope ends, however it ends.
template <typename F>
class TScopeExit {
 public:
  explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
  ~TScopeExit() { FAction(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F FAction;
};

void SplashText(const std::string& Text) {
  if (FrmSplash) FrmSplash->SetStatus(Text);
}
void SplashWhileStarting(const std::string& Text) {
  if (::Starting) SplashText(Text);
}
void HideSplash() {
  if (FrmSplash) FrmSplash->hide();
}

// A whole decimal integer (optional "-"), blanks and line ends around it
// allowed; nothing else.
bool ParseInteger(std::string_view Text, int64_t& Value) {
  const std::string trimmed = TrimWhite(Text);
  if (trimmed.empty()) return false;
  int64_t v = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return false;
  Value = v;
  return true;
}

// A channel id that can stand in a file name as it is: nothing that could
// leave the logo folder or name another file.
bool UsableInFileName(std::string_view Id) {
  if (Id.empty() || Id.size() > 251 || Id.find("..") != std::string_view::npos) return false;
  for (const char c : Id) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::shared_ptr<TLogo> LoadLogoFile(const std::string& File, const std::string& ChannelID) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(File, error)) return nullptr;
  QImage picture;
  if (!picture.load(QString::fromStdString(File))) return nullptr;
  auto logo = std::make_shared<TLogo>();
  logo->Picture = std::move(picture);
  logo->File = File;
  logo->ChannelID = ChannelID;
  return logo;
}

// The "*.bmp" files of Folder by name, in name order.
std::vector<std::string> ListLogoFiles(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".bmp") continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One GET of a serialised record (an /object answer): the body is inflated
// (with the compression's size cap) into Plain. False, logged, when the
// request fails or the body is no complete zlib stream.
bool FetchRecord(TIEHTTP& Http, const std::string& URL, std::string& Plain) {
  Log(lcHTTP, URL);
  if (!Http.Get(URL)) return false;
  Log(lcHTTP, "Size: " + std::to_string(Http.AnswerSize()) + " Bytes");
  const std::string_view body(reinterpret_cast<const char*>(Http.AnswerData()), Http.AnswerSize());
  if (!DecompressStream(body, Plain)) {
    Log(lcHTTP, "ERROR: not a compressed record (" + URL + ")");
    return false;
  }
  return true;
}

// One text answer of the server; empty after a failure (logged by the
// connection).
std::string FetchText(TIEHTTP& Http, const std::string& URL) {
  Log(lcHTTP, URL);
  if (!Http.Get(URL)) return {};
  return TrimWhite(Http.AnswerText());
}

// Reads a bouquet record that must fill Plain exactly.
std::shared_ptr<TBouquet> ReadBouquet(const std::string& Plain) {
  TByteReader reader(Plain);
  auto bouquet = std::make_shared<TBouquet>();
  if (!bouquet->ReadFromStream(reader) || !reader.AtEnd()) return nullptr;
  return bouquet;
}

}  // namespace

// --- The chain

bool TBoxWindow::InitKelbo(bool ShowSplash) {
  bool ok = true;
  SessionStarting = true;
  // Set for the chain's whole run and for no moment longer: the statistics
  // thread idles while it is set, and a start that ends early must not leave
  // it idling for good.
  const TScopeExit clear([] { SessionStarting = false; });
  const uint8_t mode = Mode();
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
    // Later: while starting, the window's drag thread is set up here (the
    // window system moves a borderless window itself; nothing to start yet).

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
        SetStatus("server is running...", true);
        break;
      }
      default: break;
    }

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
  // Later: the control bar's channel combo, the "Bouquets" menu and the
  // lists of the channel, programme and bouquet OSDs are emptied here
  // (whatever fails there is left as it is).
  SetStatus(Text, true);
  SplashText(Text);
  HideSplash();
  if (Box) Box->NotStarted = true;
  Log(lcFunc, "ERROR: " + Text);
  return false;
}

bool TBoxWindow::CheckOtherInstance() {
  const uint8_t mode = Mode();
  const bool drivesBox = mode != pmStream && mode != pmClient;
  // Later: outside stream and client mode the per-box submenus and the
  // compression menu are rebuilt here; UDPStream1 is ticked exactly when
  // Box->UseUDP is set.

  if (drivesBox && UDPSocket && Options && Box) {
    UDPSocket->SendText("[CHECK];" + Options->ip_pc + ";" + Box->ip, true);
    // Answers arrive meanwhile; the wait runs its length even at shut-down.
    DelayEx(500, false, true);
  }
  if (::Starting) UpdateTitle();

  if (Options) {
    // Later: the deinterlace, output, aspect-ratio and crop items are ticked
    // from these settings, and Direct3DDesktop1 with vlc_wallpaper.
    if (const int i = LookupWord(AspectRatioValues, Options->vlc_aspectratio); i >= 0)
      AspectRatioIndex = i;
    if (const int i = LookupWord(CropValues, Options->vlc_cropping); i >= 0) CropIndex = i;
    Options->SleepMinutes = 0;
    // Later: the tray icon does not minimise to the tray.
    EPGStopped = Options->no_epgdata.load();
  }
  const std::string last = BoxStatus->LastText;
  SetStatus(last, true);
  // Later: in client mode the "Server" menu is built from Options.Servers.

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

// --- The mode set-ups (only while the program starts). The status bar's
// bitrate panel already has its 63 pixels.

bool TBoxWindow::SetUpLiveMode() {
  // Later: the menus and control-bar controls of live mode are shown and
  // enabled, and the options dialog shows its "Boxes" page.
  return true;
}

bool TBoxWindow::SetUpServerMode() {
  // Later: the menus and control-bar controls of server mode are shown and
  // enabled, and the options dialog shows its "Boxes" page.
  return true;
}

bool TBoxWindow::SetUpStreamMode() {
  // Later: the menus and control-bar controls of stream mode are shown and
  // enabled, and the options dialog hides its "Boxes" page.
  if (UDPSocket && Options) UDPSocket->SendText("[STREAM];" + Options->ip_pc, true);
  Delay(1000);
  return true;
}

// The server's box list comes into a list of its own and replaces
// Options.Boxes only once it is complete and the server's count and index
// fit it; until then the old list, and every window on it, stays as it was.
// The requests go through a connection of this set-up rather than the
// window's box: a client need not have a box of its own, and a record's
// bytes must reach the inflater untrimmed.
bool TBoxWindow::SetUpClientMode() {
  // Later: the menus and control-bar controls of client mode are shown and
  // enabled, and the options dialog hides its "Boxes" page.
  const std::string gettingData = "getting data from server...";
  SplashText(gettingData);
  SetStatus(gettingData, true);

  const std::shared_ptr<TServerItem> server = CurrentServer();
  if (!server) return InitFailed("no server chosen!");
  const std::string hostPort = server->ip + ":" + server->port;
  TIEHTTP http;
  http.SetCredentials(server->user, server->pass);
  http.SetTimeoutMs(kServerQuestionMs);

  std::string url;
  BuildInfoURL(hostPort, "mode", "", url);
  if (FetchText(http, url) != "server") return InitFailed("server not found or wrong user/pass!");

  BuildInfoURL(hostPort, "kelbo_anz", "", url);
  int64_t count = 0;
  if (!ParseInteger(FetchText(http, url), count)) {
    // Later: the server item's reachable flag is cleared here (and set
    // below), for the server menu.
    return InitFailed("server not found or wrong user/pass!");
  }
  if (count < 1 || count > kMaxServerBoxes)
    return InitFailed("server has no valid box count (" + std::to_string(count) + ")!");

  http.SetTimeoutMs(kServerObjectMs);
  TKelboes boxes;
  for (int32_t i = 0; i < count; ++i) {
    BuildObjectURL(hostPort, "kelbo", std::to_string(i), url);
    std::string plain;
    if (!FetchRecord(http, url, plain))
      return InitFailed("box " + std::to_string(i) + " could not be read from server!");
    auto box = std::make_shared<TKelbo>();
    TByteReader reader(plain);
    if (!box->ReadFromStream(reader) || !reader.AtEnd())
      return InitFailed("box " + std::to_string(i) + " from server is broken!");
    box->Index = i;
    std::string name = box->name;
    boxes.Add(std::move(name), std::move(box));
  }

  BuildInfoURL(hostPort, "kelbo_index", "", url);
  int64_t index = -1;
  if (!ParseInteger(FetchText(http, url), index) || index < 0 || index >= count)
    return InitFailed("server has no valid box index!");

  // The swap. Every window is on the new list before anything pumps
  // messages again (stopping a thread does), and the old boxes live on
  // until their threads and players have ended: no handler ever sees a
  // window on a box that is gone.
  Options->kelbo_count = static_cast<int32_t>(count);
  Options->kelbo_index = static_cast<int32_t>(index);
  const TKelboes old = std::move(Options->Boxes);
  Options->Boxes = std::move(boxes);
  const auto replacement = [&old](TKelbo* Shown) -> TKelbo* {
    if (!Shown || old.IndexOf(Shown) < 0) return Shown;
    return Options->Boxes.Get(Shown->Index).get();
  };
  if (WindowHandler)
    for (const auto& entry : WindowHandler->Entries())
      if (entry.Window != this) entry.Window->SetWindowBox(replacement(entry.Window->WindowBox()));
  SetWindowBox(Options->Boxes.Get(static_cast<int>(index)).get());
  if (WindowHandler && Box) WindowHandler->SetActiveBox(*Box);
  for (const auto& item : old) {
    // A box of the old list was never started here, but its threads and
    // players must end before it goes.
    item.Object->StopEPGThread();
    FreeVLCInstances(*item.Object);
  }
  // Later: the per-box and compression menus are rebuilt here.
  return true;
}

// --- The box

bool TBoxWindow::PingBox() {
  const uint8_t mode = Mode();
  if (mode > pmServer) return InitFailed("mode does not exist !?");
  Log(lcFunc, "Lumivo v" + GetFileVersion("/proc/self/exe"));
  if (!DrivesBox(mode)) return true;
  if (!Box) return InitFailed("no connection to kelbo!");

  SplashWhileStarting("connecting...");
  // Later: the options dialog's ping component; the ping service stands in.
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
    // Later: a terminal without a display gets the telnet OSD's panel.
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
  const uint8_t mode = Mode();
  if (!DrivesBox(mode)) return true;
  if (!Box) return InitFailed("no connection to box!");
  const std::string gettingTime = "getting box time...";
  if (!Box->BoundInterface) {
    SplashWhileStarting(gettingTime);
    SetStatus(gettingTime, true);
    // The settings save writes a detected plug-in from the box.
    if (!Box->BindInterface(nullptr)) return InitFailed("no connection to box!");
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
  if (time.empty()) return InitFailed("no connection to box!");
  int64_t seconds = 0;
  if (!ParseInteger(time, seconds)) return InitFailed("no correct time!");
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
  const bool spts = plugin->GetSPTSMode(index);
  const auto tick = std::find(SptsTicks.begin(), SptsTicks.end(), index);
  if (spts && tick == SptsTicks.end()) SptsTicks.push_back(index);
  if (!spts && tick != SptsTicks.end()) SptsTicks.erase(tick);

  if (Options && Options->show_message) plugin->SetMessageOnTv(index, "Lumivo is active!");
  if (Options && Options->lock_rc) plugin->SetRCLock(index);

  Box->BoxMode = plugin->GetBoxMode(index);
  Box->UseUDP = Box->stream_type == 1;
  // Later: UDPStream1 is ticked exactly when Box->UseUDP is set.

  // A box that does not wake up is reported; the start goes on.
  if (!plugin->SetWakeUp(index)) InitFailed("box wake up failed!");
  return true;
}

// --- Bouquets, channels and logos

bool TBoxWindow::InitBouquets() {
  if (Mode() == pmStream) return true;
  const std::string loading = "loading bouquets...";
  SplashWhileStarting(loading);
  SetStatus(loading, true);
  LoadBouquets();
  if (!Box || Box->BouquetCount() == 0) return InitFailed("no bouquets found!");
  // Later: the "Bouquets" menu (menu_break), the bouquet OSD's list and the
  // options dialog's CmbTimerBouquet are filled from the box here.
  int position = 0;
  {
    auto lock = Box->LockModel();
    const int at = Box->Bouquets.IndexOf(Box->CurrentBouquet().get());
    position = at >= 0 ? at : 0;
  }
  SwitchBouquet(position, nullptr);
  return true;
}

bool TBoxWindow::LoadBouquets() {
  if (!Box) return false;
  if (!LogoFiles) LogoFiles = ListLogoFiles(LogoFolder.empty() ? AppDir() + "logos/" : LogoFolder);
  const uint8_t mode = Mode();
  TKelbo& box = *Box;

  if (DrivesBox(mode) && (!box.DataLoaded || box.BouquetCount() == 0)) {
    // The plug-in appends what it reads: a list left from an earlier start
    // that failed would double.
    box.TakeRecord(TBouquets(), box.name);
    try {
      if (box.BoundInterface) box.BoundInterface->GetBouquets(box.Index);
    } catch (const std::exception&) {
      box.TakeRecord(TBouquets(), box.name);
    }
    if (box.BouquetCount() == 0) {
      Log(lcFunc, "no bouquets available");
      return false;
    }
  }

  if (mode == pmStream || mode == pmClient) {
    // The other instance's current bouquet. Its requests carry the mode's
    // credentials, as every request to that instance does.
    std::string url;
    if (mode == pmStream) {
      box.HttpClient->SetCredentials(Options->server_user, Options->server_pass);
      BuildObjectURL(Options->StreamServer, "aktbouquet", "", url);
    } else if (const auto server = CurrentServer()) {
      box.HttpClient->SetCredentials(server->user, server->pass);
      box.HttpClient->SetTimeoutMs(kServerObjectMs);
      BuildObjectURL(server->ip + ":" + server->port, "aktbouquet", "", url);
    }
    std::string plain;
    std::shared_ptr<TBouquet> bouquet;
    if (!url.empty() && FetchRecord(*box.HttpClient, url, plain)) bouquet = ReadBouquet(plain);
    if (!bouquet) {
      Log(lcFunc, "ERROR: the current bouquet could not be read (" + url + ")");
      return false;
    }
    {
      auto lock = box.LockModel();
      TBouquets bouquets;
      if (mode == pmStream) {
        bouquets.Add(bouquet->Data.Name, bouquet);
      } else {
        const int32_t at = bouquet->Data.BouquetIndex;
        if (at < 0 || at >= box.Bouquets.Count()) {
          Log(lcFunc, "ERROR: the server's bouquet " + std::to_string(at) + " is not in the list");
          return false;
        }
        for (int i = 0; i < box.Bouquets.Count(); ++i) {
          if (i == at)
            bouquets.Add(bouquet->Data.Name, bouquet);
          else
            bouquets.Add(box.Bouquets.Text(i), box.Bouquets.Get(i));
        }
      }
      box.TakeRecord(std::move(bouquets), box.name);
      box.SetCurrentBouquet(bouquet);
      box.SetCurrentChannel(bouquet->GetChannel(bouquet->LastChannelIndex));
    }
    // Later (client): the "Bouquets" menu is rebuilt here.
    box.CheckEPGData();
  }

  {
    // Bouquets read just now have channels without logos; the others keep
    // theirs (a client's zap replaces one bouquet of many).
    std::vector<std::shared_ptr<TBouquet>> bouquets;
    {
      auto lock = box.LockModel();
      for (const auto& item : box.Bouquets)
        for (const auto& channel : item.Object->Channels)
          if (!channel.Object->Logo) {
            bouquets.push_back(item.Object);
            break;
          }
    }
    for (const auto& bouquet : bouquets) LoadBouquetLogos(*bouquet, *LogoFiles);
  }

  if (DrivesBox(mode)) {
    // The channel the box shows now: the same id exactly, never a part of
    // one (and an empty id matches nothing).
    const std::string id =
        box.BoundInterface ? TrimSpaces(box.BoundInterface->GetCurrentChannelID(box.Index)) : "";
    {
      auto lock = box.LockModel();
      const auto take = [&box](const std::shared_ptr<TBouquet>& Bouquet, int Position) {
        box.SetCurrentBouquet(Bouquet);
        box.SetCurrentChannel(Bouquet->GetChannel(Position));
        Bouquet->LastChannelIndex = Position;
      };
      bool found = false;
      const int count = box.Bouquets.Count();
      const int last = Options ? Options->last_bouquet : 0;
      if (!id.empty() && last >= 0 && last < count) {
        const auto bouquet = box.Bouquets.Get(last);
        if (const int at = bouquet->IndexOfChannelId(id); at >= 0) {
          take(bouquet, at);
          found = true;
        }
      }
      for (int i = 0; !found && !id.empty() && i < count; ++i) {
        const auto bouquet = box.Bouquets.Get(i);
        if (const int at = bouquet->IndexOfChannelId(id); at >= 0) {
          take(bouquet, at);
          found = true;
        }
      }
      if (!found && count > 0) take(box.Bouquets.Get(0), 0);
      if (!box.HasCurrentChannel()) {
        auto stand = std::make_shared<TChannel>();
        stand->ChannelID = id;
        box.SetCurrentChannel(std::move(stand));
      }
    }
    // Later: the compression menu is rebuilt here.
    PumpMessages();
    if (box.DataLoaded)
      box.ChannelSetNextProgram(box.CurrentChannel());
    else
      box.ReadCurrentEPG(box.CurrentBouquet());
    return true;
  }

  // Client and stream mode: the current channel shows the logo of its place
  // in the list.
  auto lock = box.LockModel();
  if (box.BouquetCount() > 0) {
    const std::shared_ptr<TChannel> current = box.CurrentChannel();
    if (const auto listed = box.GetChannel(current->ChannelIndex)) current->Logo = listed->Logo;
  }
  return true;
}

void TBoxWindow::LoadBouquetLogos(TBouquet& Bouquet, const std::vector<std::string>& Files) {
  const std::string folder = LogoFolder.empty() ? AppDir() + "logos/" : LogoFolder;
  std::unique_lock<std::recursive_mutex> lock;
  if (Box) lock = Box->LockModel();
  for (const auto& item : Bouquet.Channels) LoadChannelLogo(*item.Object, folder, Files);
}

// Path is the logo folder with its trailing "/". The file named after the
// whole id comes first; then the first listed file whose name ends in the
// id's last six characters and ".bmp"; then the TV or radio stand-in.
void TBoxWindow::LoadChannelLogo(TChannel& Channel, const std::string& Path,
                                 const std::vector<std::string>& Files) {
  const std::string& id = Channel.ChannelID;
  std::shared_ptr<TLogo> logo;
  if (UsableInFileName(id)) logo = LoadLogoFile(Path + id + ".bmp", id);
  constexpr size_t kTail = 6;
  constexpr std::string_view kExtension = ".bmp";
  if (!logo && id.size() >= kTail) {
    const std::string_view tail = std::string_view(id).substr(id.size() - kTail);
    for (const std::string& name : Files) {
      if (name.size() < kTail + kExtension.size() || !UsableInFileName(name) ||
          !name.ends_with(kExtension))
        continue;
      if (std::string_view(name).substr(name.size() - kExtension.size() - kTail, kTail) != tail)
        continue;
      logo = LoadLogoFile(Path + name, id);
      break;
    }
  }
  if (!logo) logo = Channel.TV() ? TLogo::TVPicture() : TLogo::RadioPicture();
  Channel.Logo = std::move(logo);
}

bool TBoxWindow::InitVLCThread() {
  try {
    // Later: the VLC statistics thread is made and started here.
    StartEPG();
  } catch (const std::exception&) {
    return InitFailed("thread initialization failed!");
  }
  return true;
}
