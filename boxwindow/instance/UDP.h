#pragma once
// TUDP: the instances' announcement socket. Program instances on one network
// tell each other by UDP broadcast that a box is already shown, which streams
// they provide, and when a provided stream starts, stops or goes away. One
// socket does both jobs: it sends every datagram to the subnet's broadcast
// address on the port broadcastport_udp and receives on that port, bound to
// 0.0.0.0 with the address shared, so that two instances on one PC both get
// a broadcast (and an instance gets its own).
//
// Wire format: one datagram is one text without terminator, fields split by
// ";", field 1 the kind:
//   [CHECK];<asker>;<box ip>          is the box shown somewhere?
//   [CHECKFAIL];<asker>;<box ip>      yes, here (sent to the asker)
//   [STREAM];<asker>                  who provides streams?
//   [INFO];<provider>;<stream port>;<web port>;<channel>;<title>;<next title>;tv|radio;
//   [START];<sender>  [STOP];<sender>  [SHUTDOWN];<sender>
// Addresses are the senders' ip_pc. A receiver takes a datagram only when
// its kind is exactly field 1, it has that kind's number of fields and, but
// for [CHECKFAIL] (whose field 2 names the asker, not the sender), field 2 is
// the datagram's real IPv4 source address. Addresses compare as whole texts.
// The free texts of an [INFO] (channel and titles) have every ";" replaced by
// "," before sending, so they cannot shift the fields.
//
// GUI thread only: the handler runs from the socket's readyRead, one datagram
// at a time, and calls box-window operations directly, none that waits. A
// client's current server's [STOP], [SHUTDOWN] and [START] go to the
// window's stream watch (TBoxWindow::PostWatchEvent: the players stop from
// the event loop, not in here). The follow-ups of a [START] (a client's replay; in stream mode, re-ask the
// providers, then re-open the stream) run from timers, never inside the
// handler.
//
// Wiring: the main form's StartServers makes the global (new TUDP, then
// Init; false is logged and leaves the socket closed, later sends try to
// open it again); its close sends "[SHUTDOWN];" + ip_pc with SendText and
// deletes it.

#include <QHostAddress>
#include <QObject>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QUdpSocket;

class TUDP : public QObject {
  Q_OBJECT

 public:
  // A datagram longer than this is no announcement of ours: it is dropped
  // unread (the longest [INFO], with 255-byte names and titles, is far below).
  static constexpr qint64 kMaxDatagramBytes = 4096;
  // The pauses of a [START]'s follow-up: before the providers are asked
  // again, and between asking and switching.
  static constexpr int kStartWaitMs = 2000;
  static constexpr int kStreamWaitMs = 1000;

  explicit TUDP(QObject* Parent = nullptr);
  // Closes the socket; pending [START] follow-ups die with the object.
  ~TUDP() override;

  // Binds the socket to 0.0.0.0:broadcastport_udp (shared address) unless it
  // is bound already, clears BoxInUse and sets the destination to the
  // broadcast address of ip_pc ("127.0.0.255" without one). False, after
  // "ERROR: udp init failed!" under FUNC, when the port is not a number
  // 1..65535 or binding fails; the socket is closed then.
  bool Init();

  // Broadcasts Text as one datagram to the broadcast address of ip_pc on
  // broadcastport_udp, binding the socket again when it is closed. Nothing
  // is sent for a text of one blank or while ip_pc is empty. With LogIt (and
  // a non-empty text) "send: " + Text is logged under UDP first.
  void SendText(const std::string& Text, bool LogIt);

  // The broadcast address of an IPv4 address: the text up to its last "."
  // followed by ".255" (192.168.1.20 gives 192.168.1.255). Without any "."
  // the result is no address, and nothing is sent to it.
  static std::string BroadcastAddress(std::string_view IpPc);

  // An [INFO] datagram's text; IsTV chooses "tv" or "radio". Channel and
  // titles lose every ";" to ",".
  static std::string InfoText(std::string_view IpPc, int StreamPort, std::string_view WebPort,
                              std::string_view Channel, std::string_view Title,
                              std::string_view NextTitle, bool IsTV);

  bool IsOpen() const;
  // Datagrams taken from the socket since it was made, handled or dropped.
  uint64_t Received() const { return FReceived; }

  // A [CHECKFAIL] for this instance arrived since Init (read by the session
  // start and the box switch after they sent [CHECK]); the whole reply.
  bool BoxInUse = false;
  std::string LastCheckFail;

 private slots:
  void ReadDatagrams();

 private:
  bool Open();
  // Acts on one datagram from Source (its dotted IPv4 text).
  void Handle(const std::string& Text, const std::string& Source);
  // One per kind; F holds the fields, F[0] the kind.
  using TFields = std::vector<std::string>;
  void HandleCheck(const std::string& Text, const TFields& F);
  void HandleCheckFail(const std::string& Text, const TFields& F);
  void HandleStream(const std::string& Text, const TFields& F);
  void HandleInfo(const std::string& Text, const TFields& F);
  void HandleStart(const std::string& Text, const TFields& F);
  void HandleStop(const std::string& Text, const TFields& F);
  void HandleShutdown(const std::string& Text, const TFields& F);
  struct TKindRow;
  static const TKindRow kKinds[];
  // The [START] follow-up's two steps, each from a timer.
  void StartAskProviders(const std::string& Text, const std::string& Sender);
  void StartSwitch(const std::string& Sender);
  // Client mode: the current server's [START] plays a lost stream again,
  // from a timer, after the provider's pause.
  void ClientStart(const std::string& Text, const std::string& Sender);

  QUdpSocket* FSocket = nullptr;
  QHostAddress FDestination;
  quint16 FPort = 0;
  uint64_t FReceived = 0;
  std::set<std::string> FStartPending;  // senders whose [START] follow-up runs
};

// The program's socket: made by the main form's StartServers, freed at its
// close. Null before and after.
extern TUDP* UDPSocket;
