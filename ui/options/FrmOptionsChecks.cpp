// The options dialog's connection tests: the box test (ping, plug-in
// detection, the remote VLC of a box used over the internet) and the server
// test (ping, the server instance's time). Each ends with a result text in
// its status label, black while it runs, red for a failure, green for
// success; both test buttons are disabled while either test runs.

#include <chrono>
#include <exception>
#include <future>

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>

#include "FrmOptions.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "Kelbo.h"
#include "Log.h"
#include "Numbers.h"
#include "NumEdit.h"
#include "Options.h"
#include "Ping.h"
#include "TextHelpers.h"

namespace {

using namespace std::chrono_literals;

const QColor kChecking(0, 0, 0);
const QColor kFailed(255, 0, 0);
const QColor kPassed(0, 128, 0);

constexpr int kPingTimeoutMs = 1000;
constexpr int kBoxTestTimeoutMs = 3000;
constexpr int kRemoteVlcTimeoutMs = 5000;
constexpr int kServerTestTimeoutMs = 3000;
// A server's odd answer is shown, but not a page of it.
constexpr size_t kShownAnswerBytes = 64;

const char* const kVlcTitle = "<title>VLC media player - Web Interface</title>";

void ShowStatus(QLabel* Label, const std::string& Text, const QColor& Colour) {
  Label->setText(QString::fromStdString(Text));
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  Label->setPalette(palette);
}

// A result: the text, its colour, and the label's hint.
void Finish(QLabel* Label, const std::string& Text, const QColor& Colour) {
  ShowStatus(Label, Text, Colour);
  Label->setToolTip(QString::fromStdString(Text));
}

void Checking(QLabel* Label) {
  ShowStatus(Label, "checking...", kChecking);
  Label->repaint();
  QCoreApplication::processEvents();
}

bool Contains(const std::string& Text, std::string_view Part) {
  return Text.find(Part) != std::string::npos;
}

// Puts a connection's time-out back however the test ends.
class TTimeoutRestore {
 public:
  explicit TTimeoutRestore(TIEHTTP& Http) : FHttp(Http), FTimeoutMs(Http.TimeoutMs()) {}
  ~TTimeoutRestore() { FHttp.SetTimeoutMs(FTimeoutMs); }
  TTimeoutRestore(const TTimeoutRestore&) = delete;
  TTimeoutRestore& operator=(const TTimeoutRestore&) = delete;

 private:
  TIEHTTP& FHttp;
  const int FTimeoutMs;
};

// Disables the test buttons for the scope of a test.
class TTestRun {
 public:
  explicit TTestRun(TFrmOptions& Form) : FForm(Form) { Set(true); }
  ~TTestRun() { Set(false); }
  TTestRun(const TTestRun&) = delete;
  TTestRun& operator=(const TTestRun&) = delete;

 private:
  void Set(bool Running) {
    FForm.BtnCheck->setEnabled(!Running);
    FForm.BtnCheckServer->setEnabled(!Running);
  }
  TFrmOptions& FForm;
};

}  // namespace

bool TFrmOptions::Ping(const std::string& Host, const std::string& WebPort, int TimeoutMs) {
  if (Host.empty()) return false;
  TPingReply reply;
  try {
    // The ping blocks; the dialog keeps working meanwhile. The ping's own
    // time-out ends the wait.
    const std::shared_ptr<TPing> ping = PingService();
    auto running = std::async(std::launch::async, [ping, Host, WebPort, TimeoutMs] {
      return ping->Ping(Host, WebPort, TimeoutMs);
    });
    while (running.wait_for(5ms) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reply = running.get();
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: Ping(), ") + e.what());
    return false;
  }
  Log(lcFunc,
      "Ping " + Host + ": " + reply.ErrorText + " (" + std::to_string(reply.ErrorCode) + ")");
  if (!reply.Resolved) return false;
  if (reply.Replied) PingReplied = true;
  return true;
}

void TFrmOptions::BtnCheckClick() {
  if (FTestsRunning || !Options) return;
  const int index = CmbKelbo->currentIndex();
  const std::shared_ptr<TKelbo> box = Options->Boxes.Get(index);
  if (!box) return;
  ++FTestsRunning;
  TTestRun run(*this);
  try {
    TTimeoutRestore restore(*box->HttpClient);
    box->HttpClient->SetCredentials(box->user, box->pass);
    box->HttpClient->SetTimeoutMs(kBoxTestTimeoutMs);
    box->Index = index;
    Checking(LblCheckStatus);
    PingReplied = false;
    // A box used over the internet need not answer pings; the remote VLC
    // check below reaches it instead.
    const bool reachable =
        box->isonline || (Ping(box->ip, box->port, kPingTimeoutMs) && PingReplied);
    if (!reachable) {
      Finish(LblCheckStatus, "ping error!", kFailed);
    } else if (DetectBoxPlugin(*box) && box->isonline) {
      CheckRemoteVLC(*box);
    }
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: box test, ") + e.what());
    Finish(LblCheckStatus, "box not detected!", kFailed);
  }
  --FTestsRunning;
}

bool TFrmOptions::DetectBoxPlugin(TKelbo& Box) {
  // Binding changes what the box's EPG grabber uses: it waits meanwhile.
  const bool grabbing = Box.EPGThreadRunning();
  if (grabbing) Box.StopEPGThread();
  Box.interface.clear();
  Box.interface_box_name.clear();
  const bool bound = Box.BindInterface(&IniFile());
  if (!bound) {
    Box.interface.clear();
    Box.interface_box_name.clear();
  }
  if (grabbing) Box.StartEPGThread();
  if (!bound) {
    Finish(LblCheckStatus, "box not detected!", kFailed);
    return false;
  }
  LblKelboTyp->setText(QString::fromStdString("Typ: " + Box.interface_box_name));
  Finish(LblCheckStatus, "successful!", kPassed);
  return true;
}

void TFrmOptions::CheckRemoteVLC(TKelbo& Box) {
  TIEHTTP http;
  const std::string port = Box.VLC ? Box.VLC->vlcport : std::string();
  if (Box.VLC) http.SetCredentials(Box.VLC->vlcuser, Box.VLC->vlcpass);
  http.SetTimeoutMs(kRemoteVlcTimeoutMs);
  http.Get("http://" + Box.ip_inet + ":" + port);
  const std::string body = TrimWhite(http.AnswerText());
  // A refused request comes without its body: its status says it.
  if (http.Status() == 403 || Contains(body, "403 Forbidden"))
    Finish(LblCheckStatus, "vlc access forbidden!", kFailed);
  else if (http.Status() == 401 || Contains(body, "401 Unauthorized"))
    Finish(LblCheckStatus, "vlc unauthorized access!", kFailed);
  else if (body.empty())
    Finish(LblCheckStatus, "vlc webinterface not found!!", kFailed);
  else if (Contains(body, kVlcTitle))
    Finish(LblCheckStatus, "successful!", kPassed);
  else
    Finish(LblCheckStatus, "vlc webinterface not found!", kFailed);
}

void TFrmOptions::BtnCheckServerClick() {
  if (FTestsRunning) return;
  ++FTestsRunning;
  TTestRun run(*this);
  try {
    Checking(LblCheckServerStatus);
    const std::string ip = TrimWhite(EdtServerIp->text().toStdString());
    const std::string port = TrimWhite(EdtServerPort->text().toStdString());
    PingReplied = false;
    if (!Ping(ip, port, kPingTimeoutMs) || !PingReplied) {
      Finish(LblCheckServerStatus, "ping error!", kFailed);
    } else {
      TIEHTTP http;
      http.SetTimeoutMs(kServerTestTimeoutMs);
      http.SetCredentials(EdtServerUser->text().toStdString(),
                          EdtServerPassword->text().toStdString());
      http.Get("http://" + ip + ":" + port + "/info?time;");
      const std::string body = TrimWhite(http.AnswerText());
      if (http.Status() == 401 || Contains(body, "401 Unauthorized"))
        Finish(LblCheckServerStatus, "wrong login!", kFailed);
      else if (body.empty())
        Finish(LblCheckServerStatus, "wrong ip/port!", kFailed);
      else if (int64_t time = 0; !ParseWhole(body, time, INT64_MIN, INT64_MAX))
        Finish(LblCheckServerStatus, "wrong time data (" + CutUtf8(body, kShownAnswerBytes) + ")!",
               kFailed);
      else
        Finish(LblCheckServerStatus, "successful!", kPassed);
    }
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: server test, ") + e.what());
    Finish(LblCheckServerStatus, "wrong ip/port!", kFailed);
  }
  --FTestsRunning;
}
