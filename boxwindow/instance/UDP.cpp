#include "UDP.h"

#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <exception>

#include "BoxStatus.h"
#include "BoxWindow.h"
#include "Channel.h"
#include "Kelbo.h"
#include "LibVLC.h"
#include "Log.h"
#include "Numbers.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "VLC.h"
#include "WindowHandler.h"

TUDP* UDPSocket = nullptr;

namespace {

std::vector<std::string> SplitFields(std::string_view Text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = Text.find(';', start);
    fields.emplace_back(Text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

bool LiveOrServer() { return Options->mode == pmLive || Options->mode == pmServer; }

// The active window as a box window; null when there is none.
TBoxWindow* ActiveBoxWindow() {
  return WindowHandler ? dynamic_cast<TBoxWindow*>(WindowHandler->ActiveWindow()) : nullptr;
}

TKelbo* ActiveBox() { return WindowHandler ? WindowHandler->ActiveBox() : nullptr; }

// Whether the active box plays the stream of the instance at Address.
bool PlaysStreamOf(const std::string& Address) {
  TKelbo* box = ActiveBox();
  return box && box->CurrentStream && box->CurrentStream->Ip == Address;
}

// Whether Address is the address of Window's current server (client mode).
bool IsCurrentServer(const TBoxWindow& Window, const std::string& Address) {
  const std::shared_ptr<TServerItem> server = Window.CurrentServer();
  return server && server->ip == Address;
}

void StopActivePlayers() {
  TKelbo* box = ActiveBox();
  if (box && box->VLC) box->VLC->StopPlayers();
}

}  // namespace

// A kind: its exact field 1, the number of ";"-separated fields (an [INFO]
// ends with ";", hence its empty last one), whether field 2 names the sender
// and so must be the datagram's source, and its handler.
struct TUDP::TKindRow {
  std::string_view Kind;
  size_t Fields;
  bool SenderField;
  void (TUDP::*Handler)(const std::string& Text, const TFields& F);
};

const TUDP::TKindRow TUDP::kKinds[] = {
    {"[CHECK]", 3, true, &TUDP::HandleCheck},
    {"[CHECKFAIL]", 3, false, &TUDP::HandleCheckFail},
    {"[STREAM]", 2, true, &TUDP::HandleStream},
    {"[STOP]", 2, true, &TUDP::HandleStop},
    {"[SHUTDOWN]", 2, true, &TUDP::HandleShutdown},
    {"[START]", 2, true, &TUDP::HandleStart},
    {"[INFO]", 9, true, &TUDP::HandleInfo},
};

TUDP::TUDP(QObject* Parent) : QObject(Parent), FSocket(new QUdpSocket(this)) {
  connect(FSocket, &QUdpSocket::readyRead, this, &TUDP::ReadDatagrams);
}

TUDP::~TUDP() { FSocket->close(); }

std::string TUDP::BroadcastAddress(std::string_view IpPc) {
  const size_t dot = IpPc.rfind('.');
  return std::string(IpPc.substr(0, dot == std::string_view::npos ? 0 : dot)) + ".255";
}

std::string TUDP::InfoText(std::string_view IpPc, int StreamPort, std::string_view WebPort,
                           std::string_view Channel, std::string_view Title,
                           std::string_view NextTitle, bool IsTV) {
  // A ";" inside a free text would shift every field after it.
  const auto plain = [](std::string_view T) { return ReplaceAll(T, ";", ","); };
  return "[INFO];" + std::string(IpPc) + ";" + std::to_string(StreamPort) + ";" +
         std::string(WebPort) + ";" + plain(Channel) + ";" + plain(Title) + ";" + plain(NextTitle) +
         ";" + (IsTV ? "tv" : "radio") + ";";
}

bool TUDP::IsOpen() const { return FSocket->state() == QAbstractSocket::BoundState; }

bool TUDP::Open() {
  int32_t port = 0;  // 0: no port
  if (Options) ParsePort(Options->broadcastport_udp, port);
  FPort = static_cast<quint16>(port);
  if (!FPort) return false;
  // Shared, so that a second instance on this PC binds the port too and both
  // get every broadcast.
  return FSocket->bind(QHostAddress::AnyIPv4, FPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

bool TUDP::Init() {
  BoxInUse = false;
  const std::string ipPc = Options ? Options->ip_pc : std::string();
  FDestination = QHostAddress(
      QString::fromStdString(ipPc.empty() ? std::string("127.0.0.255") : BroadcastAddress(ipPc)));
  // Qt binds at once; no message pumping is needed for the socket to work.
  if (IsOpen() || Open()) return true;
  Log(lcFunc, "ERROR: udp init failed!");
  FSocket->close();
  return false;
}

void TUDP::SendText(const std::string& Text, bool LogIt) {
  if (Text == " " || !Options || Options->ip_pc.empty()) return;
  const std::string broadcast = BroadcastAddress(Options->ip_pc);
  FDestination = QHostAddress(QString::fromStdString(broadcast));
  if (FDestination.protocol() != QAbstractSocket::IPv4Protocol) {
    Log(lcFunc, "ERROR: udp send failed! no address: " + broadcast);
    return;
  }
  if (!IsOpen() && !Open()) {
    Log(lcFunc, "ERROR: udp init failed!");
    FSocket->close();
    return;
  }
  if (LogIt && !Text.empty()) Log(lcUDP, "send: " + Text);
  if (FSocket->writeDatagram(Text.data(), static_cast<qint64>(Text.size()), FDestination, FPort) <
      0)
    Log(lcFunc, "ERROR: udp send failed! " + FSocket->errorString().toStdString());
}

void TUDP::ReadDatagrams() {
  while (FSocket->hasPendingDatagrams()) {
    const qint64 size = FSocket->pendingDatagramSize();
    QHostAddress source;
    std::string text(static_cast<size_t>(std::clamp<qint64>(size, 0, kMaxDatagramBytes)), '\0');
    const qint64 read =
        FSocket->readDatagram(text.data(), static_cast<qint64>(text.size()), &source);
    ++FReceived;
    if (size > kMaxDatagramBytes || read < 0) continue;
    text.resize(static_cast<size_t>(read));
    bool isV4 = false;
    const quint32 v4 = source.toIPv4Address(&isV4);
    if (!isV4) continue;
    // Nothing may escape into the event loop (a slot must not throw).
    try {
      Handle(text, QHostAddress(v4).toString().toStdString());
    } catch (const std::exception& e) {
      Log(lcFunc, std::string("ERROR: udp receive failed! ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: udp receive failed!");
    }
  }
}

void TUDP::Handle(const std::string& Text, const std::string& Source) {
  if (!Options) return;
  const TFields fields = SplitFields(Text);
  for (const TKindRow& row : kKinds) {
    if (fields[0] != row.Kind) continue;
    if (fields.size() != row.Fields) return;
    // A datagram that claims another sender than the one it came from is
    // forged (or from a PC whose ip_pc is wrong): no answer, no action.
    if (row.SenderField && fields[1] != Source) return;
    (this->*row.Handler)(Text, fields);
    return;
  }
}

void TUDP::HandleCheck(const std::string& /*Text*/, const TFields& F) {
  const std::string& asker = F[1];
  const std::string& boxIp = F[2];
  if (asker == Options->ip_pc || !LiveOrServer() || boxIp.empty()) return;
  TKelbo* box = ActiveBox();
  if (box && box->ip == boxIp) SendText("[CHECKFAIL];" + asker + ";" + boxIp, true);
}

void TUDP::HandleCheckFail(const std::string& Text, const TFields& F) {
  // Field 2 names the asker: the reply is for this instance when it is ours.
  if (Options->ip_pc.empty() || F[1] != Options->ip_pc || !LiveOrServer()) return;
  LastCheckFail = Text;
  BoxInUse = true;
}

void TUDP::HandleStream(const std::string& Text, const TFields& F) {
  if (F[1] == Options->ip_pc || !Options->provide_active) return;
  Log(lcUDP, "recvd: " + Text);
  int32_t firstPort = 0;
  if (!ParsePort(Options->streamport_prov, firstPort)) return;
  for (int i = 0; i < Options->Boxes.Count(); ++i) {
    const std::shared_ptr<TKelbo> box = Options->Boxes.Get(i);
    if (!box->VLC || !box->VLC->VlcProvide || !box->VLC->VlcProvide->IsPlaying()) continue;
    std::string channel, title, next;
    bool tv = false;
    {
      const auto lock = box->LockModel();
      const std::shared_ptr<TChannel> current = box->CurrentChannel();
      channel = current->Name;
      tv = current->TV();
      // A programme without an event id is none.
      if (!current->CurrentProgram.EventID.empty()) title = current->CurrentProgram.Title;
      if (!current->NextProgram.EventID.empty()) next = current->NextProgram.Title;
    }
    SendText(
        InfoText(Options->ip_pc, firstPort + i, Options->server_port, channel, title, next, tv),
        true);
  }
}

void TUDP::HandleStop(const std::string& Text, const TFields& F) {
  const std::string& sender = F[1];
  if (Options->ip_pc.empty() || sender == Options->ip_pc) return;
  TBoxWindow* window = ActiveBoxWindow();
  if (!window) return;
  if (Options->mode == pmClient) {
    if (!IsCurrentServer(*window, sender)) return;
    Log(lcUDP, "recvd: " + Text);
    // The players stop from the event loop: nothing waits in here.
    window->PostWatchEvent(TStreamWatch::TEvent::ServerStopped);
  } else if (Options->mode == pmStream && PlaysStreamOf(sender)) {
    Log(lcUDP, "recvd: " + Text);
    window->StopStream();
  }
}

void TUDP::HandleShutdown(const std::string& Text, const TFields& F) {
  const std::string& sender = F[1];
  if (Options->ip_pc.empty() || sender == Options->ip_pc) return;
  TBoxWindow* window = ActiveBoxWindow();
  if (!window) return;
  if (Options->mode == pmClient) {
    // The client plays again once its server is back.
    if (!IsCurrentServer(*window, sender)) return;
    Log(lcUDP, "recvd: " + Text);
    window->PostWatchEvent(TStreamWatch::TEvent::ServerShutDown);
    return;
  }
  if (Options->mode != pmStream) return;
  const std::shared_ptr<TStreamItem> stream = window->CurrentStream();
  if (!stream || stream->Ip != sender) return;
  StopActivePlayers();
  if (window->BoxStatus) window->BoxStatus->SetStatus(window, "connection lost!");
}

void TUDP::HandleStart(const std::string& Text, const TFields& F) {
  const std::string sender = F[1];
  if (Options->ip_pc.empty() || sender == Options->ip_pc) return;
  if (Options->mode == pmClient) {
    ClientStart(Text, sender);
    return;
  }
  if (Options->mode != pmStream) return;
  // One follow-up per provider at a time: a repeated [START] meanwhile is
  // served by the one under way.
  if (!FStartPending.insert(sender).second) return;
  // The provider's stream needs a moment before it can be asked for. The
  // follow-up runs from timers: waiting here would handle further datagrams
  // (and another [START]) inside this one.
  Log(lcFunc, "Delay " + std::to_string(kStartWaitMs) + "ms");
  QTimer::singleShot(kStartWaitMs, this, [this, Text, sender] { StartAskProviders(Text, sender); });
}

void TUDP::ClientStart(const std::string& Text, const std::string& Sender) {
  TBoxWindow* window = ActiveBoxWindow();
  if (!window || !IsCurrentServer(*window, Sender) || !window->StreamLost()) return;
  if (!FStartPending.insert(Sender).second) return;
  Log(lcUDP, "recvd: " + Text);
  // As for a provider: the server's stream needs a moment before it takes
  // connections.
  QTimer::singleShot(kStartWaitMs, this, [this, Sender, window = QPointer<TBoxWindow>(window)] {
    FStartPending.erase(Sender);
    if (window && Options && Options->mode == pmClient && IsCurrentServer(*window, Sender))
      window->WatchEvent(TStreamWatch::TEvent::ServerStarted);
  });
}

void TUDP::StartAskProviders(const std::string& Text, const std::string& Sender) {
  if (!Options || !PlaysStreamOf(Sender)) {
    FStartPending.erase(Sender);
    return;
  }
  Log(lcUDP, "recvd: " + Text);
  SendText("[STREAM];" + Options->ip_pc, true);
  Log(lcFunc, "Delay " + std::to_string(kStreamWaitMs) + "ms");
  QTimer::singleShot(kStreamWaitMs, this, [this, Sender] { StartSwitch(Sender); });
}

void TUDP::StartSwitch(const std::string& Sender) {
  FStartPending.erase(Sender);
  // The user may have switched elsewhere during the waits.
  TBoxWindow* window = ActiveBoxWindow();
  TKelbo* box = ActiveBox();
  if (!Options || !window || !PlaysStreamOf(Sender)) return;
  const std::shared_ptr<TStreamItem> item = box->CurrentStream;
  window->SwitchStream(item->Index, item);
}

void TUDP::HandleInfo(const std::string& Text, const TFields& F) {
  if (Options->ip_pc.empty() || F[1] == Options->ip_pc || Options->mode != pmStream) return;
  // Fields: kind, address, stream port, web port, channel, title, next
  // title, "tv" or "radio", and the empty one after the closing ";". The
  // ports end up in stream addresses: nothing but a port is taken.
  int32_t streamPort = 0, webPort = 0;
  if (!ParsePort(F[2], streamPort) || !ParsePort(F[3], webPort) || !F[8].empty()) return;
  Log(lcUDP, "recvd: " + Text);
  const std::string& channel = F[4];
  if (channel.empty()) return;
  auto item = std::make_shared<TStreamItem>();
  item->Caption = F[1] + ", " + channel + " - " + F[5];
  item->Ip = F[1];
  item->Port = F[2];
  item->WebPort = F[3];
  item->IsTV = F[7] == "tv";

  // A provider has one entry: its new announcement replaces the old one in
  // place. TNamedList has no replace, so the list is laid out again.
  TStreams& streams = Options->Streams;
  std::vector<TStreams::Item> items(streams.begin(), streams.end());
  bool replaced = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Object || items[i].Object->Ip != item->Ip) continue;
    item->Index = static_cast<int32_t>(i);
    items[i] = {item->Caption, item};
    replaced = true;
    break;
  }
  if (!replaced) {
    item->Index = static_cast<int32_t>(items.size());
    items.push_back({item->Caption, item});
  }
  streams.Clear();
  for (TStreams::Item& entry : items) streams.Add(std::move(entry.Text), std::move(entry.Object));

  if (TBoxWindow* window = ActiveBoxWindow()) window->RebuildStreamsMenu();
}
