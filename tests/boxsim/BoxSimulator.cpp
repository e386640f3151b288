/*
 * Runs one simulated box: the constructor builds the box control (FControl) from the settings and
 * a programme laid around the guide time, Start brings up the UDP sender, the stream servers,
 * telnet and the httplib web server on a loopback address, and Stop takes them down. Handle
 * records each decoded request target, applies the web faults, checks Basic credentials and
 * otherwise asks FControl for the answer. FLock guards the faults, the request records and
 * FStopping, which the test thread may change while server threads read them; stream servers fetch
 * their fault through a callback reading those settings.
 */
#include "BoxSimulator.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cstdio>

#include "StreamServer.h"
#include "TcpListener.h"
#include "TelnetServer.h"
#include "TsLoop.h"

#ifndef LUMIVO_BOXSIM_FIXTURE
// Used when the build defines no fixture path; Start passes it to TTsFixture::Load whenever
// FixturePath is empty.
#define LUMIVO_BOXSIM_FIXTURE ""
#endif

namespace {

// Either case counts; -1 lets the caller reject the escape.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// "%XX" escapes only: a "+" stays a "+", as the box reads it.
std::string PercentDecode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    int hi = -1, lo = -1;
    // An escape needs two hex digits after "%": "%41" gives "A", while "%4", "%zz" or a "%" too
    // near the end stay as written.
    if (Text[i] == '%' && i + 2 < Text.size() && (hi = HexDigit(Text[i + 1])) >= 0 &&
        (lo = HexDigit(Text[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

std::string Base64(std::string_view Bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Standard alphabet with "=" padding, full three-byte groups first: "a:b" gives "YTpi".
  for (; i + 2 < Bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(Bytes[i]) << 16) |
                 (static_cast<uint8_t>(Bytes[i + 1]) << 8) | static_cast<uint8_t>(Bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 0x3F];
  }
  // One leftover byte gives two characters and "==", two give three and one "=", so "ab" gives
  // "YWI=".
  if (i < Bytes.size()) {
    uint32_t v = static_cast<uint8_t>(Bytes[i]) << 16;
    if (i + 1 < Bytes.size()) v |= static_cast<uint8_t>(Bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 0x3F];
    out += kAlphabet[(v >> 12) & 0x3F];
    out += i + 1 < Bytes.size() ? kAlphabet[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

int64_t GuideTime(const TBoxSimSettings& Settings) {
  // A fixed GuideTime wins; otherwise the box's own clock now, the PC time plus ClockOffset. Read
  // once in the constructor, so the guide stays laid around the moment of construction.
  if (Settings.GuideTime != 0) return Settings.GuideTime;
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() +
         Settings.ClockOffset;
}

// Bytes no box would send as an answer: NUL, broken UTF-8, a lone CR, an
// escape sequence and a half tag.
std::string Garbage() {
  // The length is given because the literal holds a NUL; the 14 fixed bytes are followed by 242
  // from an xorshift generator with a fixed seed, 256 bytes that are the same on every call.
  std::string out("\x00\xff\xfe<zapit\r\x1b[2J\xc3", 14);
  uint32_t x = 0x2545F491;
  for (int i = 0; i < 242; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out += static_cast<char>(x & 0xFF);
  }
  return out;
}

// Announces Body's length and sends half of it, then the connection is cut.
void SendHalf(httplib::Response& Response, std::string Body) {
  // A body shorter than two bytes would give an empty half, so it becomes 64 dots and 32 of them
  // go out.
  if (Body.size() < 2) Body.resize(64, '.');
  // Shared so the body outlives this function inside the provider.
  auto body = std::make_shared<std::string>(std::move(Body));
  Response.set_content_provider(body->size(), "application/octet-stream",
                                [body](size_t Offset, size_t, httplib::DataSink& Sink) {
                                  // httplib calls again at the offset reached; that second call
                                  // returns false and the response stops short of the announced
                                  // length.
                                  if (Offset != 0) return false;
                                  Sink.write(body->data(), body->size() / 2);
                                  return true;
                                });
}

}  // namespace

TBoxSimulator::TBoxSimulator(TBoxSimSettings Settings)
    : FSettings(std::move(Settings)),
      FControl(FSettings.Firmware, FSettings.Variants, MakeBoxData(GuideTime(FSettings)),
               FSettings.ClockOffset, FSettings.TelnetPassword),
      FFaults(FSettings.Faults) {
  // The programme and clock offset are fixed by now; nothing listens until Start runs.
  FControl.SetRebootDownMs(FSettings.RebootDownMs);
}

// Stop checks each server before stopping it, so it also runs after a failed or missing Start.
TBoxSimulator::~TBoxSimulator() { Stop(); }

// Keeps the message for the test, prints it and stops whatever servers already run, so Start can
// end with return Fail(...).
bool TBoxSimulator::Fail(std::string Error) {
  FError = "box simulator: " + std::move(Error);
  std::fprintf(stderr, "%s\n", FError.c_str());
  Stop();
  return false;
}

bool TBoxSimulator::Start() {
  const std::string& address = FSettings.Address;
  if (!IsLoopbackAddress(address)) return Fail("address must lie in 127.0.0.0/8: " + address);
  std::string error;
  const std::string path =
      FSettings.FixturePath.empty() ? LUMIVO_BOXSIM_FIXTURE : FSettings.FixturePath;
  std::shared_ptr<const TTsFixture> fixture = TTsFixture::Load(path, error);
  if (!fixture) return Fail("fixture: " + error);

  // The broadcast begins as the box comes up.
  FOnAir->Restart();
  // The UDP sender shares the fixture and broadcast clock with the stream servers; FControl's
  // hooks start it with the address, port and PIDs a client asks for, printing the reason when
  // that fails, and stop it.
  FUdp = std::make_unique<TUdpStreamer>(fixture, FOnAir);
  FControl.SetHooks({[this](const std::string& Address, int32_t Port, std::set<uint16_t> Pids) {
                       std::string why;
                       if (FUdp->Start(Address, Port, std::move(Pids), why)) return true;
                       std::fprintf(stderr, "box simulator: %s\n", why.c_str());
                       return false;
                     },
                     [this] { FUdp->Stop(); }});

  auto dropAfter = [this] {
    // Under FLock, as stream server threads call these while SetFaults or ClearRecords may run on
    // another thread.
    std::lock_guard<std::mutex> lock(FLock);
    return FFaults.StreamDropAfterBytes;
  };
  auto record = [this](const std::string& Path) {
    std::lock_guard<std::mutex> lock(FLock);
    FStreamRequests.push_back(Path);
  };
  // Opened: the channel the box showed when the connection was opened (-1:
  // the stream does not follow it).
  auto streamFault = [this](int32_t Opened) {
    // Settings are copied under FLock and FControl is asked only after it is released. An explicit
    // fault wins; then TunedStream silences the stream while the box shows another transponder
    // than the one last streamed, and ShownChannelStream silences a connection once the box leaves
    // its Opened channel's transponder.
    TStreamFault fault = TStreamFault::None;
    bool tuned = false, shown = false;
    {
      std::lock_guard<std::mutex> lock(FLock);
      fault = FFaults.Stream;
      tuned = FFaults.TunedStream;
      shown = FFaults.ShownChannelStream;
    }
    if (fault != TStreamFault::None) return fault;
    if (tuned && !FControl.ShowsStreamedTransponder()) return TStreamFault::Silent;
    if (shown && Opened >= 0 && !FControl.ShowsTransponderOf(Opened)) return TStreamFault::Silent;
    return fault;
  };
  auto opened = [this] { return FControl.ShownChannel(); };
  FStream =
      std::make_unique<TStreamServer>(fixture, FOnAir, TStreamServer::TKind::Transport, dropAfter,
                                      record);
  FStream->SetFault(streamFault, opened);
  // The UDP sender passes -1, so ShownChannelStream never silences it.
  FUdp->SetFault([streamFault] { return streamFault(-1); });
  if (!FStream->Start(address, FSettings.StreamPort, error)) return Fail("stream port: " + error);
  // Only Neutrino has the radio stream server; AudioPort -1 leaves it out.
  if (FSettings.Firmware == TFirmware::Neutrino && FSettings.AudioPort >= 0) {
    FAudio =
        std::make_unique<TStreamServer>(fixture, FOnAir, TStreamServer::TKind::Audio, dropAfter,
                                        record);
    FAudio->SetFault(streamFault, opened);
    if (!FAudio->Start(address, FSettings.AudioPort, error)) return Fail("audio port: " + error);
  }
  FTelnet = std::make_unique<TTelnetServer>(FControl, FSettings.TelnetUser,
                                            FSettings.TelnetEcho, FSettings.TelnetPrompt,
                                            FSettings.TelnetHostName);
  if (!FTelnet->Start(address, FSettings.TelnetPort, error)) return Fail("telnet port: " + error);

  FWeb = std::make_unique<httplib::Server>();
  // An idle kept-alive connection holds Stop until it times out: keep that short.
  FWeb->set_keep_alive_timeout(1);
  // Headers and body go out as separate writes: without this every answer
  // waits for the client's delayed acknowledgement.
  FWeb->set_tcp_nodelay(true);
  FWeb->Get(".*", [this](const httplib::Request& Request, httplib::Response& Response) {
    Handle(Request, Response);
  });
  // bind_to_any_port returns the chosen port or -1; a fixed port stays as given when bound, else
  // -1. A failed bind leaves FWebPort 0, so BaseURL then names port 0.
  FWebPort = FSettings.WebPort == 0
                 ? FWeb->bind_to_any_port(address)
                 : (FWeb->bind_to_port(address, FSettings.WebPort) ? FSettings.WebPort : -1);
  if (FWebPort <= 0) {
    FWebPort = 0;
    FWeb.reset();
    return Fail("cannot bind the web port on " + address);
  }
  FWebThread = std::thread([this] { FWeb->listen_after_bind(); });
  // Stop must not come before the server runs, or it would not end it.
  for (int i = 0; i < 5000 && !FWeb->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // About five seconds of 1 ms polls.
  if (!FWeb->is_running()) return Fail("the web server did not start");
  return true;
}

void TBoxSimulator::Stop() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // FStopping makes every Hold return at once, so a request held by NoAnswer or SlowAnswer does
    // not keep the web thread, and so the join, waiting.
    FStopping = true;
  }
  FWake.notify_all();
  if (FWeb) {
    // The web server goes first and its thread is joined before the stream, telnet and UDP servers
    // stop.
    FWeb->stop();
    if (FWebThread.joinable()) FWebThread.join();
  }
  if (FStream) FStream->Stop();
  if (FAudio) FAudio->Stop();
  if (FTelnet) FTelnet->Stop();
  if (FUdp) FUdp->Stop();
}

bool TBoxSimulator::Restart(int32_t ShowChannel) {
  // A position outside the channel list changes nothing and returns false.
  if (ShowChannel < 0 || static_cast<size_t>(ShowChannel) >= Data().Channels.size()) return false;
  // Stopped here, outside the box's lock: the sender's thread asks the box
  // for its fault and would wait for that lock while the box waited for it.
  if (FUdp) FUdp->Stop();
  FControl.Restart(ShowChannel);
  // A new clock first: a stream that joins between the two is of the new
  // broadcast or is cut, never one of the old that stays.
  FOnAir->Restart();
  if (FStream) FStream->CutConnections();
  if (FAudio) FAudio->CutConnections();
  return true;
}

// Each port is 0 before Start or when that server does not exist, such as the audio port on
// Neutrino HD.
int32_t TBoxSimulator::StreamPort() const { return FStream ? FStream->Port() : 0; }
int32_t TBoxSimulator::AudioPort() const { return FAudio ? FAudio->Port() : 0; }
int32_t TBoxSimulator::TelnetPort() const { return FTelnet ? FTelnet->Port() : 0; }

std::string TBoxSimulator::BaseURL() const {
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, FWebPort);
  return "http://" + FSettings.Address + ":" + std::string(buf, res.ptr);
}

void TBoxSimulator::SetFaults(const TBoxFaults& Faults) {
  // The whole fault set is replaced at once; each request copies it under the lock, and the stream
  // fault callback reads it on each query.
  std::lock_guard<std::mutex> lock(FLock);
  FFaults = Faults;
}

std::vector<std::string> TBoxSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}

std::vector<std::string> TBoxSimulator::StreamRequests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FStreamRequests;
}

void TBoxSimulator::ClearRecords() {
  // FControl's records are cleared before FLock is taken, so both locks are never held together
  // here.
  FControl.ClearRecords();
  std::lock_guard<std::mutex> lock(FLock);
  FRequests.clear();
  FStreamRequests.clear();
}

std::string TBoxSimulator::ChannelId(int32_t Position) const {
  // at() throws std::out_of_range for a position outside the list.
  return ChannelIdText(Data().Channels.at(static_cast<size_t>(Position)), FSettings.Firmware);
}

bool TBoxSimulator::Hold(int32_t Ms) {
  std::unique_lock<std::mutex> lock(FLock);
  // Waits up to Ms, ending early once Stop sets FStopping; false means the simulator is stopping.
  FWake.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FStopping; });
  return !FStopping;
}

bool TBoxSimulator::Authorized(const httplib::Request& Request) const {
  // An empty user turns authentication off; otherwise the header must match exactly: user "a",
  // password "b" gives "Basic YTpi".
  if (FSettings.User.empty()) return true;
  return Request.get_header_value("Authorization") ==
         "Basic " + Base64(FSettings.User + ":" + FSettings.Password);
}

void TBoxSimulator::Handle(const httplib::Request& Request, httplib::Response& Response) {
  const std::string_view raw = Request.target;
  const size_t mark = raw.find('?');
  // Path and query are decoded apart, so an escaped "?" in the path cannot split it; the decoded
  // target is what gets recorded and matched against OnlyPath.
  const std::string path = PercentDecode(raw.substr(0, mark));
  const std::string query =
      mark == std::string_view::npos ? "" : PercentDecode(raw.substr(mark + 1));
  const std::string target = mark == std::string_view::npos ? path : path + "?" + query;
  TBoxFaults faults;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FRequests.push_back(target);
    faults = FFaults;
    // With FromPathOn the first matching request clears OnlyPath in FFaults, and an empty prefix
    // matches every later request; this request keeps its own copy and is hit as well.
    if (faults.FromPathOn && target.compare(0, faults.OnlyPath.size(), faults.OnlyPath) == 0)
      FFaults.OnlyPath.clear();
  }
  // A rebooting box: the connection ends without an answer.
  if (FControl.Down()) {
    SendHalf(Response, {});
    return;
  }
  // Web faults come before the credential check, so they also hit requests with wrong credentials;
  // SlowAnswer returns false and the request then gets its normal answer after the delay.
  if (faults.Web != TWebFault::None &&
      target.compare(0, faults.OnlyPath.size(), faults.OnlyPath) == 0 &&
      ApplyFault(faults, path, query, Response))
    return;
  if (!Authorized(Request)) {
    // No challenge header: the firmware's 401 does not offer one either, so a
    // client must send its credentials with the first request.
    Response.status = 401;
    Response.set_content("401 : Unauthorized", "text/plain");
    return;
  }
  // Down, faults and credentials have all passed; FControl decides status, body and content type.
  TAnswer answer = FControl.Answer(path, query);
  Response.status = answer.Status;
  Response.set_content(answer.Body, answer.ContentType.c_str());
}

bool TBoxSimulator::ApplyFault(const TBoxFaults& Faults, const std::string& Path,
                               const std::string& Query, httplib::Response& Response) {
  // True means the fault wrote the whole response; false lets Handle go on to the normal answer.
  switch (Faults.Web) {
    case TWebFault::None:
      return false;
    case TWebFault::SlowAnswer:
      Hold(Faults.DelayMs);
      return false;
    case TWebFault::NoAnswer:
      Hold(Faults.HangMs);
      SendHalf(Response, {});
      return true;
    case TWebFault::Garbage:
      Response.status = 200;
      Response.set_content(Garbage(), "application/octet-stream");
      return true;
    case TWebFault::Unauthorized:
      Response.status = 401;
      Response.set_content("401 : Unauthorized", "text/plain");
      return true;
    case TWebFault::ServerError:
      Response.status = 500;
      Response.set_content("500 : Internal Server Error", "text/plain");
      return true;
    case TWebFault::DropMidAnswer:
      // Built from the real answer, so the client receives the first half of what it asked for.
      SendHalf(Response, FControl.Answer(Path, Query).Body);
      return true;
  }
  // Reached only for a value outside the enumerators.
  return false;
}
