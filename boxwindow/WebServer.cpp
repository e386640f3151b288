#include "WebServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "BinaryStream.h"
#include "BoxInterface.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "CodecTables.h"
#include "CompPresetStream.h"
#include "Compression.h"
#include "DateTime.h"
#include "FrmLumivo.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"
#include "WordTables.h"

std::unique_ptr<TWebServer> WebServer;

namespace {

constexpr size_t kMaxConnections = 16;
constexpr size_t kMaxRequestBytes = 64 * 1024;
// Refused connections wait here for the refusing thread; beyond this many the
// accepting thread refuses them itself (and accepts nothing meanwhile).
constexpr size_t kMaxRefusalsQueued = 64;
constexpr int kClientModeTimeoutMs = 30000;

// --- Texts

std::string Decimal(int64_t Value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, Value).ptr);
}

bool IsDigits(std::string_view Text) {
  if (Text.empty()) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A list position as a peer sends it: decimal digits only. -1 for anything
// else, which no list has.
int ParseIndex(std::string_view Text) {
  if (Text.size() > 9 || !IsDigits(Text)) return -1;
  int value = -1;
  std::from_chars(Text.data(), Text.data() + Text.size(), value);
  return value;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// "%XX" escapes become their bytes; a "%" that starts none stays, and so
// does "+" (peers encode a blank as "%20").
std::string PercentDecode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    int high = 0, low = 0;
    if (Text[i] == '%' && i + 2 < Text.size() && (high = HexValue(Text[i + 1])) >= 0 &&
        (low = HexValue(Text[i + 2])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

// Equal texts, in a time that depends on their lengths only.
bool SameSecret(std::string_view A, std::string_view B) {
  const size_t n = std::max(A.size(), B.size());
  unsigned diff = A.size() == B.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(i < A.size() ? A[i] : 0);
    const auto b = static_cast<unsigned char>(i < B.size() ? B[i] : 0);
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0;
}

// A number field of a compression preset: empty (the source's value) or at
// most nine digits.
bool IsCountField(std::string_view Text) {
  return Text.empty() || (Text.size() <= 9 && IsDigits(Text));
}

// A decimal field as the options dialog stores it ("0,45", "25", "29.97").
bool IsDecimalField(std::string_view Text) {
  if (Text.empty()) return true;
  if (Text.size() > 16) return false;
  const size_t sep = Text.find_first_of(",.");
  if (sep == std::string_view::npos) return IsDigits(Text);
  return IsDigits(Text.substr(0, sep)) && IsDigits(Text.substr(sep + 1));
}

std::vector<std::string> SplitAll(std::string_view Text, char Separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find(Separator, start);
    fields.emplace_back(Text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

// --- The connection pool

// Set while the refusing thread (or the accepting one) serves a connection
// that is over the limit: the request is then answered 503.
thread_local bool tRefusing = false;

// cpp-httplib's task queue with a limit: at most kMaxConnections connections
// are queued or served at once; a further one goes to the refusing thread,
// which reads its request and answers 503. Every connection must be run: its
// task owns the socket.
class TBoundedPool : public httplib::TaskQueue {
 public:
  TBoundedPool() {
    for (size_t i = 0; i < kMaxConnections; ++i) FWorkers.emplace_back([this] { Work(); });
    FRefuser = std::thread([this] { Refuse(); });
  }
  ~TBoundedPool() override { shutdown(); }

  void enqueue(std::function<void()> Task) override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FBusy < kMaxConnections) {
        ++FBusy;
        FJobs.push_back(std::move(Task));
        FWake.notify_all();
        return;
      }
      if (FRefusals.size() < kMaxRefusalsQueued) {
        FRefusals.push_back(std::move(Task));
        FWake.notify_all();
        return;
      }
    }
    RunRefusing(Task);
  }

  // Runs what is queued, then ends and joins every thread.
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FDown) return;
      FDown = true;
    }
    FWake.notify_all();
    for (auto& t : FWorkers) t.join();
    FRefuser.join();
  }

 private:
  static void RunRefusing(std::function<void()>& Task) {
    tRefusing = true;
    Task();
    tRefusing = false;
  }

  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [this] { return !FJobs.empty() || FDown; });
        if (FJobs.empty()) return;
        task = std::move(FJobs.front());
        FJobs.pop_front();
      }
      task();
      std::lock_guard<std::mutex> lock(FLock);
      --FBusy;
    }
  }

  void Refuse() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [this] { return !FRefusals.empty() || FDown; });
        if (FRefusals.empty()) return;
        task = std::move(FRefusals.front());
        FRefusals.pop_front();
      }
      RunRefusing(task);
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs, FRefusals;
  size_t FBusy = 0;  // queued and running jobs
  bool FDown = false;
  std::vector<std::thread> FWorkers;
  std::thread FRefuser;
};

// --- Requests and answers

struct TRequest {
  std::string Method;
  std::string Path;   // percent-decoded by cpp-httplib
  std::string Query;  // the text after "?", percent-decoded
  std::string Authorization;
};

struct TReply {
  int Status = 404;
  std::string Body;
  std::string ContentType = "text/plain";
  bool NoCache = false;    // "Pragma: no-cache" and "Expires: -1"
  bool Compress = false;   // Body is a record still to be compressed
  bool Challenge = false;  // a 401 with its WWW-Authenticate line
};

struct TPending {
  // Under TCore::Lock.
  bool Ready = false;
  bool Abandoned = false;  // the pool thread gave up: the job must not run
  TReply Reply;
};

}  // namespace

struct TWebServer::TCore {
  bool UseAuth = false;
  TBoxWindow* Window = nullptr;             // null: the main form
  std::function<void(TBoxWindow&)> Reload;  // GUI thread

  std::mutex Lock;
  std::condition_variable Wake;
  bool Stopping = false;  // under Lock
  std::atomic<int> WaitMs{12000};
  std::atomic<int> Waiting{0};

  TBoxWindow* MainWindow() const { return Window ? Window : FrmLumivo; }
};

namespace {

using TCore = TWebServer::TCore;

// --- Authentication (GUI thread: it reads the settings)

bool Authorized(const std::string& Header) {
  if (!Options || Header.size() < 6 || !SameText(std::string_view(Header).substr(0, 6), "Basic "))
    return false;
  const QByteArray encoded =
      QByteArray::fromStdString(TrimSpaces(std::string_view(Header).substr(6)));
  const auto decoded =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  const std::string pair = decoded.decoded.toStdString();
  const size_t colon = pair.find(':');
  if (colon == std::string::npos) return false;
  // Both are compared whole, so a wrong user costs the same as a wrong
  // password.
  const bool user = SameSecret(std::string_view(pair).substr(0, colon), Options->server_user);
  const bool pass = SameSecret(std::string_view(pair).substr(colon + 1), Options->server_pass);
  return user & pass;
}

// --- Commands (GUI thread)

struct TContext {
  TCore& Core;
  TBoxWindow* Window;  // the main form; may be null
  const std::string& Param;
  TReply& Reply;  // Body "error" until a command replaces it
};

using TCommandFn = void (*)(TContext&);
struct TCommand {
  std::string_view Name;
  TCommandFn Run;
};

void Answer(TContext& C, std::string Text) { C.Reply.Body = std::move(Text); }
void AnswerBool(TContext& C, bool Value, std::string_view Yes, std::string_view No) {
  Answer(C, std::string(Value ? Yes : No));
}

std::shared_ptr<TKelbo> ChosenBox() { return Options ? Options->CurrentBox() : nullptr; }
TKelbo* WindowBox(const TContext& C) { return C.Window ? C.Window->CurrentBox() : nullptr; }
// Box at the parameter's position of the box list; null outside it.
std::shared_ptr<TKelbo> ParamBox(const TContext& C) {
  return Options ? Options->Boxes.Get(ParseIndex(C.Param)) : nullptr;
}

// A record to be compressed on the pool thread.
void AnswerRecord(TContext& C, TByteWriter& Writer) {
  C.Reply.Body = Writer.Take();
  C.Reply.Compress = true;
}

// /info

void InfoTest(TContext& C) { Answer(C, "ok"); }

void InfoBouquets(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box) return;
  std::string text;
  auto lock = box->LockModel();
  for (const auto& item : box->Bouquets) text += item.Object->Data.Name + "\r\n";
  Answer(C, std::move(text));
}

void InfoChannels(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box) return;
  std::string text;
  auto lock = box->LockModel();
  for (const auto& item : box->CurrentBouquet()->Channels) text += item.Object->Name + "\r\n";
  Answer(C, std::move(text));
}

void InfoTime(TContext& C) { Answer(C, Decimal(LocalDateTimeToUnix(NowDateTime()))); }

void InfoMode(TContext& C) {
  if (Options && Options->mode < ModeNames.size()) Answer(C, std::string(ModeNames[Options->mode]));
}

void InfoStreamPort(TContext& C) {
  if (!Options) return;
  const std::string port = TrimWhite(Options->streamport_prov);
  if (port.size() > 5 || !IsDigits(port)) return;
  Answer(C, Decimal(ParseIndex(port) + int64_t{Options->kelbo_index}));
}

void InfoBoxCount(TContext& C) {
  if (Options) Answer(C, Decimal(Options->Boxes.Count()));
}

void InfoBoxIndex(TContext& C) {
  if (Options) Answer(C, Decimal(Options->kelbo_index));
}

void InfoStreamMode(TContext& C) {
  if (auto box = ChosenBox()) AnswerBool(C, box->UseUDP, "1", "0");
}

void InfoBoxLoaded(TContext& C) {
  if (auto box = ChosenBox()) AnswerBool(C, box->DataLoaded, "true", "false");
}

void InfoSwitching(TContext& C) { AnswerBool(C, SwitchBusy, "true", "false"); }

void InfoBoxTime(TContext& C) {
  auto box = ParamBox(C);
  if (!box || !box->BoundInterface) return;
  Answer(C, box->BoundInterface->GetTime(box->Index));
}

const TCommand kInfoCommands[] = {
    {"test", InfoTest},
    {"get_bouquets", InfoBouquets},
    {"get_channels", InfoChannels},
    {"time", InfoTime},
    {"mode", InfoMode},
    {"streamport", InfoStreamPort},
    {"kelbo_anz", InfoBoxCount},
    {"kelbo_index", InfoBoxIndex},
    {"streammode", InfoStreamMode},
    {"kelbo_loaded", InfoBoxLoaded},
    {"doswitchchannel", InfoSwitching},
    {"kelbo_time", InfoBoxTime},
};

// /control

// A plug-in operation on box i of the parameter; "ok" only when it reports
// success.
template <bool (*Operation)(TBoxInterface&, int32_t)>
void BoxCommand(TContext& C) {
  auto box = ParamBox(C);
  if (!box || !box->BoundInterface) return;
  if (Operation(*box->BoundInterface, box->Index)) Answer(C, "ok");
}

bool OpReboot(TBoxInterface& P, int32_t I) { return P.SetReboot(I); }
bool OpShutdown(TBoxInterface& P, int32_t I) { return P.SetShutdown(I); }
bool OpWakeUp(TBoxInterface& P, int32_t I) { return P.SetWakeUp(I); }
bool OpStandby(TBoxInterface& P, int32_t I) { return P.SetStandby(I); }
bool OpSptsOn(TBoxInterface& P, int32_t I) { return P.SetSPTSMode(I, true); }
bool OpSptsOff(TBoxInterface& P, int32_t I) { return P.SetSPTSMode(I, false); }
bool OpRcLock(TBoxInterface& P, int32_t I) { return P.SetRCLock(I); }
bool OpRcUnlock(TBoxInterface& P, int32_t I) { return P.SetRCUnlock(I); }

void ControlStop(TContext& C) {
  if (!C.Window) return;
  C.Window->StopStream();
  Answer(C, "ok");
}

void ControlPlay(TContext& C) {
  if (!C.Window) return;
  C.Window->PlayStream();
  Answer(C, "ok");
}

// The channel of Box's current bouquet whose ChannelIndex is N: sub-channels
// inserted at zap time shift the positions behind them, and peers send the
// index, not the position. A bouquet without such a channel gives the one at
// position N.
std::shared_ptr<TChannel> ChannelByIndex(const TKelbo& Box, int N) {
  if (N < 0) return nullptr;
  auto lock = Box.LockModel();
  for (const auto& item : Box.CurrentBouquet()->Channels)
    if (!item.Object->IsSubChannel && item.Object->ChannelIndex == N) return item.Object;
  return Box.GetChannel(N);
}

void ControlSwitchChannel(TContext& C) {
  auto box = ChosenBox();
  if (!C.Window || !box) return;
  auto channel = ChannelByIndex(*box, ParseIndex(C.Param));
  if (!channel) return;
  C.Window->ZapTo(std::move(channel));
  Answer(C, "ok");
}

void ControlSwitchBouquet(TContext& C) {
  TKelbo* box = WindowBox(C);
  const int index = ParseIndex(C.Param);
  if (!box || index < 0 || index >= box->BouquetCount()) return;
  C.Window->SwitchBouquet(index, nullptr);
  Answer(C, "ok");
}

void ControlSwitchBox(TContext& C) {
  const int index = ParseIndex(C.Param);
  if (!C.Window || !C.Window->TimerSelectBox || !Options || index < 0 ||
      index >= Options->Boxes.Count())
    return;
  // The switch runs 10 ms later; the peer polls "kelbo_loaded".
  C.Window->TimerSelectBoxTag = index;
  C.Window->TimerSelectBox->start();
  Answer(C, "ok");
}

void ControlStreamMode(TContext& C) {
  if (!C.Window) return;
  C.Window->UDPStream1Click();
  Answer(C, "ok");
}

const TCommand kControlCommands[] = {
    {"reboot_kelbo", BoxCommand<OpReboot>},
    {"shutdown_kelbo", BoxCommand<OpShutdown>},
    {"wakeup_kelbo", BoxCommand<OpWakeUp>},
    {"standby_kelbo", BoxCommand<OpStandby>},
    {"sptson_kelbo", BoxCommand<OpSptsOn>},
    {"sptsoff_kelbo", BoxCommand<OpSptsOff>},
    {"rclock_kelbo", BoxCommand<OpRcLock>},
    {"rcunlock_kelbo", BoxCommand<OpRcUnlock>},
    {"vlc_stop", ControlStop},
    {"vlc_play", ControlPlay},
    {"switch_channel", ControlSwitchChannel},
    {"switch_bouquet", ControlSwitchBouquet},
    {"switch_kelbo", ControlSwitchBox},
    {"switch_streammode", ControlStreamMode},
};

// /object

// Server mode: the peer wants the channel the box really shows. When the box
// shows another one than the window, its bouquets are loaded again (the
// reload hook), or the mismatch is logged.
void CheckShownChannel(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box || !box->BoundInterface) return;
  const std::string shown = box->BoundInterface->GetCurrentChannelID(box->Index);
  std::string own;
  {
    auto lock = box->LockModel();
    own = box->CurrentChannel()->ChannelID;
  }
  if (shown == own) return;
  if (auto reload = C.Core.Reload) {
    reload(*C.Window);
    return;
  }
  Log(lcTCP, "kelbo: the box shows channel \"" + shown + "\", the window \"" + own +
                 "\"; bouquets not reloaded");
}

void ObjectBox(TContext& C) {
  auto box = ParamBox(C);
  if (!box) return;
  if (Options->mode == pmServer) CheckShownChannel(C);
  TByteWriter writer;
  box->WriteToStream(writer);
  AnswerRecord(C, writer);
}

void ObjectChosenBox(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  box->WriteToStream(writer);
  AnswerRecord(C, writer);
}

void ObjectBouquet(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  {
    auto lock = box->LockModel();
    auto bouquet = box->CurrentBouquet();
    bouquet->LastChannelIndex = box->CurrentChannel()->ChannelIndex;
    bouquet->WriteToStream(writer);
  }
  AnswerRecord(C, writer);
}

void ObjectChannel(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  {
    auto lock = box->LockModel();
    box->CurrentChannel()->WriteToStream(writer);
  }
  AnswerRecord(C, writer);
}

void ObjectGetPreset(TContext& C) {
  if (!Options || !Options->DefaultCompPreset) return;
  TByteWriter writer;
  WriteCompPreset(writer, *Options->DefaultCompPreset);
  AnswerRecord(C, writer);
}

// Ten fields: vcodec, vbitrate, vscale, vwidth, vheight, vfps, acodec,
// abitrate, achannels, "true" or "false" for all channels. The preset feeds
// the re-stream's output chain, so a peer gets nothing in that the options
// dialog would not store: codec names from the tables, numbers as numbers.
// Anything else changes nothing.
void ObjectSetPreset(TContext& C) {
  if (!Options || !Options->DefaultCompPreset) return;
  const std::vector<std::string> f = SplitAll(C.Param, ';');
  if (f.size() != 10) return;
  const bool codecsKnown = (f[0].empty() || !VideoCodecId(f[0]).empty()) &&
                           (f[6].empty() || !AudioCodecId(f[6]).empty());
  const bool numbers = IsCountField(f[1]) && IsDecimalField(f[2]) && IsCountField(f[3]) &&
                       IsCountField(f[4]) && IsDecimalField(f[5]) && IsCountField(f[7]) &&
                       IsCountField(f[8]);
  if (!codecsKnown || !numbers || (f[9] != "true" && f[9] != "false")) {
    Log(lcTCP, "set_comppreset_provide: refused \"" + C.Param + "\"");
    return;
  }
  TCompPreset& p = *Options->DefaultCompPreset;
  p.vcodec = f[0];
  p.vbitrate = f[1];
  p.vscale = f[2];
  p.vwidth = f[3];
  p.vheight = f[4];
  p.vfps = f[5];
  p.acodec = f[6];
  p.abitrate = f[7];
  p.achannels = f[8];
  p.aallchannels = f[9] == "true";
  Answer(C, "ok");
}

const TCommand kObjectCommands[] = {
    {"kelbo", ObjectBox},
    {"aktkelbo", ObjectChosenBox},
    {"aktbouquet", ObjectBouquet},
    {"aktchannel", ObjectChannel},
    {"get_comppreset_provide", ObjectGetPreset},
    {"set_comppreset_provide", ObjectSetPreset},
};

// --- The page and the dispatch (GUI thread)

std::string IndexPage() {
  auto box = ChosenBox();
  const TDateTime boxNow = NowDateTime() - (box ? box->ClockOffset.load() : 0.0);
  auto link = [](std::string_view Target, std::string_view Label) {
    return "<A HREF=\"" + std::string(Target) + "\">" + std::string(Label) + "</A><br>\r\n";
  };
  return "<HTML><HEAD><TITLE>Lumivo Webinterface</TITLE></HEAD>\r\n<BODY><H2>DEMO ONLY</H2> "
         "\r\n<P>Time: " +
         FormatDateTime("dd.mm.yyyy hh:nn:ss", boxNow) + "</P>\r\n<br><br>Info<br>" +
         link("/info?get_bouquets", "Get Bouquets") + link("/info?get_channels", "Get Channels") +
         "<br><br>Control<br>" + link("/control?vlc_stop", "Stop VLC") +
         link("/control?vlc_play", "Play VLC") + "</BODY></HTML>";
}

template <size_t N>
const TCommand* FindCommand(const TCommand (&Table)[N], std::string_view Name) {
  for (const TCommand& c : Table)
    if (c.Name == Name) return &c;
  return nullptr;
}

TReply Serve(TCore& Core, const TRequest& Request) {
  TReply reply;
  try {
    if (Core.UseAuth && !Authorized(Request.Authorization)) {
      reply.Status = 401;
      reply.Challenge = true;
      return reply;
    }
    if (SameText(Request.Path, "/") || SameText(Request.Path, "/index.html")) {
      reply.Status = 200;
      reply.NoCache = true;
      reply.ContentType = "text/html";
      reply.Body = IndexPage();
      return reply;
    }
    // Only GET runs a command: a HEAD (a browser's prefetch, a link
    // checker) must not reboot a box.
    if (Request.Method != "GET") {
      reply.Status = 405;
      return reply;
    }
    const TCommand* (*find)(std::string_view) = nullptr;
    if (SameText(Request.Path, "/info"))
      find = [](std::string_view Name) { return FindCommand(kInfoCommands, Name); };
    else if (SameText(Request.Path, "/control"))
      find = [](std::string_view Name) { return FindCommand(kControlCommands, Name); };
    else if (SameText(Request.Path, "/object"))
      find = [](std::string_view Name) { return FindCommand(kObjectCommands, Name); };
    if (!find || ::Starting) return reply;  // 404

    Log(lcTCP, "recv: " + Request.Query);
    std::string command, param;
    SplitAt(Request.Query, ";", command, param);
    reply.Status = 200;
    reply.NoCache = true;
    reply.Body = "error";
    if (const TCommand* c = find(command)) {
      TContext context{Core, Core.MainWindow(), param, reply};
      c->Run(context);
    }
  } catch (...) {
    // A command that failed half-way leaves the answer as it stood.
  }
  return reply;
}

// --- The pool thread's part

void ServeOnPoolThread(const std::shared_ptr<TCore>& Core, const httplib::Request& Req,
                       httplib::Response& Res) {
  TRequest request;
  request.Method = Req.method;
  request.Path = Req.path;
  const size_t question = Req.target.find('?');
  if (question != std::string::npos)
    request.Query = PercentDecode(std::string_view(Req.target).substr(question + 1));
  request.Authorization = Req.get_header_value("Authorization");

  auto pending = std::make_shared<TPending>();
  QCoreApplication* app = QCoreApplication::instance();
  ++Core->Waiting;
  bool posted = false;
  if (app)
    posted = QMetaObject::invokeMethod(
        app,
        [Core, request = std::move(request), pending] {
          {
            std::lock_guard<std::mutex> lock(Core->Lock);
            if (Core->Stopping || pending->Abandoned) return;
          }
          TReply reply = Serve(*Core, request);
          {
            std::lock_guard<std::mutex> lock(Core->Lock);
            pending->Reply = std::move(reply);
            pending->Ready = true;
          }
          Core->Wake.notify_all();
        },
        Qt::QueuedConnection);
  bool ready = false;
  if (posted) {
    std::unique_lock<std::mutex> lock(Core->Lock);
    Core->Wake.wait_for(lock, std::chrono::milliseconds(Core->WaitMs.load()),
                        [&] { return pending->Ready || Core->Stopping; });
    ready = pending->Ready;
    if (!ready) pending->Abandoned = true;
  }
  --Core->Waiting;
  if (!ready) {
    Res.status = 503;
    return;
  }

  TReply& reply = pending->Reply;
  if (reply.Compress) {
    try {
      reply.Body = CompressStream(reply.Body);
    } catch (const std::bad_alloc&) {
      Res.status = 503;
      return;
    }
  }
  Res.status = reply.Status;
  if (reply.Challenge) Res.set_header("WWW-Authenticate", "Basic realm=\"Lumivo\"");
  if (reply.NoCache) {
    Res.set_header("Pragma", "no-cache");
    Res.set_header("Expires", "-1");
  }
  if (reply.Status == 200) Res.set_content(std::move(reply.Body), reply.ContentType.c_str());
}

// Whether the request's target, headers and announced body stay within the
// limit (cpp-httplib's own limits catch each part alone, not the sum).
bool WithinLimit(const httplib::Request& Req) {
  size_t size = Req.target.size() + Req.body.size();
  for (const auto& [name, value] : Req.headers) size += name.size() + value.size() + 4;
  const std::string length = Req.get_header_value("Content-Length");
  if (!length.empty()) {
    if (length.size() > 9 || !IsDigits(length)) return false;
    size += static_cast<size_t>(ParseIndex(length));
  }
  return size <= kMaxRequestBytes;
}

}  // namespace

TWebServer::TWebServer(int Port, bool UseAuth) : TWebServer(Port, UseAuth, nullptr, "0.0.0.0") {}

TWebServer::TWebServer(int Port, bool UseAuth, TBoxWindow* Window, const std::string& Address)
    : FCore(std::make_shared<TCore>()) {
  FCore->UseAuth = UseAuth;
  FCore->Window = Window;
  if (Options)
    FCore->WaitMs =
        Options->mode == pmClient ? kClientModeTimeoutMs : HttpTimeoutMs(Options->timeout_http);
  Start(Port, Address);
}

void TWebServer::Start(int Port, const std::string& Address) {
  auto fail = [&](const std::string& Message) {
    Started = false;
    FPort = 0;
    Log(lcHTTP, "**** ESocketError: " + Message + " ****");
  };
  if (Port < 0 || Port > 65535) return fail("invalid port " + Decimal(Port));

  auto server = std::make_unique<httplib::Server>();
  server->new_task_queue = [] { return new TBoundedPool(); };
  // One request per connection: no idle connection holds a pool thread, so
  // the limit counts requests and a stop does not wait for idle peers.
  server->set_keep_alive_max_count(1);
  server->set_read_timeout(5);
  server->set_write_timeout(5);
  server->set_tcp_nodelay(true);
  server->set_payload_max_length(kMaxRequestBytes);
  server->set_address_family(AF_INET);
  // cpp-httplib's default is SO_REUSEPORT, with which a second instance
  // would share the port unnoticed; SO_REUSEADDR only lets a restart bind
  // while old connections linger.
  server->set_socket_options([](socket_t Socket) {
    int yes = 1;
    setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_pre_routing_handler([](const httplib::Request& Req, httplib::Response& Res) {
    if (tRefusing) {
      Res.status = 503;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!WithinLimit(Req)) {
      Res.status = 413;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  std::shared_ptr<TCore> core = FCore;
  server->Get(".*", [core](const httplib::Request& Req, httplib::Response& Res) {
    try {
      ServeOnPoolThread(core, Req, Res);
    } catch (...) {
      Res.status = 503;
    }
  });

  errno = 0;
  const int port = Port == 0 ? server->bind_to_any_port(Address)
                             : (server->bind_to_port(Address, Port) ? Port : -1);
  if (port <= 0) {
    const int error = errno;
    return fail("cannot listen on " + Address + ":" + Decimal(Port) + ": " +
                (error ? std::system_category().message(error) : std::string("bind failed")));
  }
  FServer = std::move(server);
  try {
    FThread = std::thread([s = FServer.get()] { s->listen_after_bind(); });
  } catch (const std::system_error& e) {
    FServer.reset();
    return fail(std::string("no server thread: ") + e.what());
  }
  // A stop that came before the accept loop runs would not end it.
  for (int i = 0; i < 5000 && !FServer->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FPort = port;
  Started = true;
}

TWebServer::~TWebServer() {
  {
    std::lock_guard<std::mutex> lock(FCore->Lock);
    FCore->Stopping = true;
  }
  FCore->Wake.notify_all();
  if (FServer) FServer->stop();
  if (FThread.joinable()) FThread.join();
}

void TWebServer::SetWaitMs(int Ms) { FCore->WaitMs = Ms > 0 ? Ms : 1; }
int TWebServer::WaitMs() const { return FCore->WaitMs; }
int TWebServer::Waiting() const { return FCore->Waiting; }

void TWebServer::SetBouquetReload(std::function<void(TBoxWindow&)> Reload) {
  FCore->Reload = std::move(Reload);
}
