#pragma once
// What the box window's tests share: a test's own settings and log in a
// temporary folder, the program's flags and message pump, a free loopback
// port, the announcements the instance under test sends, ordered log
// checks, work run beside the event loop, model records as bytes, and a
// transcoding compression preset.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BinaryStream.h"
#include "BoxStatus.h"
#include "BoxWindowGlobals.h"
#include "Compression.h"
#include "FreePort.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"
#include "LogTail.h"
#include "Options.h"
#include "Ping.h"
#include "QtWait.h"
#include "SettingsItems.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "WebServer.h"

namespace testsupport {

// A test's own settings and log: Begin (in SetUp, under
// ASSERT_NO_FATAL_FAILURE) makes a fresh temporary folder with the log file
// Lumivo.log in it and puts a fresh TOptions in place of the global one; End
// (in TearDown) puts the old settings back, closes the log and removes the
// folder with everything in it.
class TSettingsAndLog {
 public:
  void Begin(const std::string& Prefix) {
    FTemp = std::make_unique<TempFolder>(Prefix);
    Folder = FTemp->Path;
    ASSERT_FALSE(Folder.empty());
    FOldOptions = Options;
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog((Folder / "Lumivo.log").string()));
  }
  void End() {
    Options = FOldOptions;
    Opt.reset();
    CloseLog();
    FTemp.reset();
  }
  // What the log got since the last call.
  std::string Logged() { return FTail.Fresh(Folder / "Lumivo.log"); }

  // Waits (pumping Qt's events) until Done, adding what the log gets
  // meanwhile to Gathered.
  bool WaitLogged(const std::function<bool()>& Done, int Ms) {
    return WaitFor(
        [&] {
          Gathered += Logged();
          return Done();
        },
        std::chrono::milliseconds(Ms), PumpQtEvents);
  }

  // The log WaitLogged gathered; a test empties it where its counting starts.
  std::string Gathered;

  std::filesystem::path Folder;
  std::unique_ptr<TOptions> Opt;

 private:
  TOptions* FOldOptions = nullptr;
  std::unique_ptr<TempFolder> FTemp;
  TLogTail FTail;
};

// The program's global flags as between two runs (nothing closing, starting
// or switching, no full screen), and while a test runs every wait of the
// program pumping Qt's events: Begin in SetUp, End in TearDown. The log's
// switches start as the settings in place (if any) set them: ready, every
// switch off.
inline void ClearProgramFlags() {
  ResetProgramFlags();
  ResetWindowFlags();
  LogSwitches.SettingsReady = Options != nullptr;
}
inline void BeginProgramState() {
  ClearProgramFlags();
  SetMessagePump([] { QCoreApplication::processEvents(); });
}
inline void EndProgramState() {
  SetMessagePump(nullptr);
  ClearProgramFlags();
}

// FreePort (FreePort.h) gives a port of the test's own for TCP and UDP
// alike (vlc_base re-streams over HTTP on the port it listens on for a UDP
// box), held until the test ends.

// Hears what the instance under test announces: a port of the test's own becomes
// broadcastport_udp and Listener is bound to 127.0.0.255 on it, sharing the
// port. On Linux 127.0.0.255 is a plain local address of lo, not a
// broadcast: a datagram to it reaches one socket only, and a socket bound to
// it wins over the instance's 0.0.0.0.
inline void ListenForAnnouncements(QUdpSocket& Listener, quint16& Port) {
  Port = static_cast<quint16>(FreePort());
  ASSERT_NE(Port, 0);
  Options->broadcastport_udp = std::to_string(Port);
  ASSERT_TRUE(Listener.bind(QHostAddress("127.0.0.255"), Port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
}

// The datagrams waiting on Socket, in the order they came.
inline std::vector<std::string> ReadDatagrams(QUdpSocket& Socket) {
  std::vector<std::string> all;
  while (Socket.hasPendingDatagrams()) {
    QByteArray data(static_cast<int>(Socket.pendingDatagramSize()), '\0');
    Socket.readDatagram(data.data(), data.size());
    all.push_back(data.toStdString());
  }
  return all;
}

// How often Part stands in Text (overlapping ones counted).
inline size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// Each text after the one before it.
inline void ExpectInOrder(const std::string& Text, const std::vector<std::string>& Parts) {
  size_t at = 0;
  for (const std::string& part : Parts) {
    SCOPED_TRACE(part);
    const size_t found = Text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << Text.substr(at);
    at = found + part.size();
  }
}

// Runs Work on another thread while this (the GUI) thread pumps events, so
// that what Work waits for on the GUI thread runs; bounded like every wait
// here.
template <typename F>
auto Pumped(F Work) {
  using namespace std::chrono_literals;
  auto done = std::async(std::launch::async, std::move(Work));
  for (int i = 0; i < 20000 && done.wait_for(0ms) != std::future_status::ready; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  return done.get();
}

// A model object's record, as it goes over the wire before compression.
template <typename T>
std::string Record(const T& Object) {
  TByteWriter writer;
  Object.WriteToStream(writer);
  return writer.Take();
}

inline std::string Inflate(const std::string& Body) {
  std::string plain;
  EXPECT_TRUE(DecompressStream(Body, plain)) << "not a zlib stream, " << Body.size() << " bytes";
  return plain;
}

// A preset that transcodes: H-264 at 1200 kbit/s at half the picture's
// size, MP3 at 192 kbit/s in two channels; the other fields empty.
inline std::shared_ptr<TCompPreset> TranscodingPreset() {
  auto preset = std::make_shared<TCompPreset>();
  preset->vcodec = "H-264";
  preset->vbitrate = "1200";
  preset->vscale = "0,5";
  preset->acodec = "MP3";
  preset->abitrate = "192";
  preset->achannels = "2";
  return preset;
}

// Live mode on this PC's loopback with the stream engine's waits short and
// no instances beyond base, play and (as Record says) record.
inline void ShortStreamWaits(TOptions& Opt, bool Record) {
  Opt.ip_pc = "127.0.0.1";
  Opt.mode = pmLive;
  Opt.delay_after_zapto = 0;
  Opt.delay_before_streaminfo = 0;
  Opt.delay_after_vlc_base_start = 0;
  Opt.delay_after_vlc_play_start = 0;
  Opt.delay_after_vlc_play_stop = 0;
  Opt.cachelivehttp = "300";
  Opt.cache_http_stream = 300;
  Opt.provide_active = false;
  Opt.custom_active = false;
  Opt.record_active = Record;
  Opt.vlc_output = "dummy";
}

// A ping that answers as told (after Ms) and remembers whom it was asked
// about; tests install it with SetPing.
class TFakePing : public TPing {
 public:
  std::atomic<bool> Answer{true};
  std::atomic<int> Ms{0};
  TPingReply Ping(const std::string& Host, const std::string&, int) override {
    if (Ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Ms.load()));
    std::lock_guard lock(FLock);
    FHosts.push_back(Host);
    TPingReply reply;
    reply.Resolved = true;
    reply.Address = Host;
    reply.Replied = Answer;
    reply.ErrorText = Answer ? "Success" : "no reply";
    reply.ErrorCode = Answer ? 0 : -1;
    return reply;
  }
  std::vector<std::string> Asked() {
    std::lock_guard lock(FLock);
    return FHosts;
  }

 private:
  std::mutex FLock;
  std::vector<std::string> FHosts;
};

// The run's instance server (WebServer) on a free port of 127.0.0.1 while
// this object lives: server mode's status line says that the server runs
// only when it does.
class TRunningWebServer {
 public:
  TRunningWebServer() {
    WebServer = std::make_unique<TWebServer>(0, false, nullptr, kThisPCOnly);
    EXPECT_TRUE(WebServer->Started) << WebServer->ErrorText();
  }
  ~TRunningWebServer() { WebServer.reset(); }
  TRunningWebServer(const TRunningWebServer&) = delete;
  TRunningWebServer& operator=(const TRunningWebServer&) = delete;
};

// Whether the status line's text stands whole in its panel, without the
// "…" of a text cut short.
inline bool StatusShownWhole(const TBoxStatus& Status) {
  return QFontMetrics(Status.font()).horizontalAdvance(Status.PanelText(0)) <=
         Status.PanelWidth(0);
}

}  // namespace testsupport
