#pragma once
// TKelbo: one configured box: its settings (the [Box_<n>] keys), the plug-in
// bound to it, its bouquets with their channels and programmes, its current
// bouquet and channel, its player holder, its two HTTP connections and its
// telnet session. TKelboes: the box list (Options.Boxes).
//
// Threads. The box belongs to the GUI thread, except what its EPG thread
// shares: the model (Bouquets and everything in them, the current bouquet
// and channel, WorkProgram), EPGHttpClient, StopAll, StopEPG, PauseEPG,
// ClockOffset and the two index fields.
//
// ModelLock guards the model. Who takes it, for how long:
// - the EPG thread, around the update of one channel (ageing, current and
//   next programme) or one bouquet's current events;
// - the plug-in callbacks, while copying one record in (Add...Rec below);
// - the GUI thread, around one read or change pass: a list fill, a menu, a
//   lookup, a zap's change of the current channel, serialising the box.
// The operations below that touch the model take it themselves; code that
// works on TBouquet, TChannel or TChannelProgram objects of a box directly
// takes it around that work (LockModel). It is never held while calling into
// a plug-in (the call runs HTTP requests, and its callbacks take ModelLock
// while the EPG thread's own plug-in calls run beside it), nor across a wait
// (DelayEx), an HTTP request or a telnet exchange. It is recursive so that a pass may call the locked operations.
// Objects leave the model only as shared pointers: whatever the EPG thread
// or a reload removes from a list stays valid for its holders.
//
// The two index fields have a lock each, held for one read or one write;
// nothing else is taken while one is held.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Bouquet.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "DataDLL.h"
#include "DateTime.h"
#include "ListFill.h"
#include "SettingsItems.h"
#include "VLC.h"

class TBoxInterface;
class TByteReader;
class TByteWriter;
class TIEHTTP;
class TIniFile;
class TTelnetTerminal;

// The defaults of a box's settings, written once: a new box's fields and
// the [Box_<n>] rows that read a key the file lacks (SettingsLists.cpp) both
// take them.
inline constexpr std::string_view kDefaultBoxName = "My Box";
inline constexpr std::string_view kDefaultBoxInterface = "Lumivo_neutrino.so";
inline constexpr std::string_view kDefaultBoxPort = "80";
inline constexpr std::string_view kDefaultBoxTelnetPort = "23";
inline constexpr std::string_view kDefaultBoxTelnetUser = "root";
inline constexpr std::string_view kDefaultBoxTelnetNhttpd = "nhttpd";

class TKelbo {
 public:
  TKelbo();
  virtual ~TKelbo();  // stops the EPG thread first
  TKelbo(const TKelbo&) = delete;
  TKelbo& operator=(const TKelbo&) = delete;

  std::unique_lock<std::recursive_mutex> LockModel() const {
    return std::unique_lock<std::recursive_mutex>(ModelLock);
  }

  // --- Lookups (each takes ModelLock); null for any position that does not
  // exist.

  // The I-th channel of the current bouquet.
  virtual std::shared_ptr<TChannel> GetChannel(int I) const;
  std::shared_ptr<TBouquet> GetBouquet(int I) const;
  int BouquetCount() const;
  // The channel of the current bouquet whose ChannelID equals ChannelID
  // exactly, the last one when several do; null when none does or the box
  // has no valid Index.
  std::shared_ptr<TChannel> FindChannelById(std::string_view ChannelID) const;

  // The current bouquet and channel; until one is chosen (or after setting
  // null) an empty bouquet and channel of the box's own. Never null.
  std::shared_ptr<TBouquet> CurrentBouquet() const;
  std::shared_ptr<TChannel> CurrentChannel() const;
  void SetCurrentBouquet(std::shared_ptr<TBouquet> Bouquet);
  void SetCurrentChannel(std::shared_ptr<TChannel> Channel);
  // Whether a bouquet or channel was chosen (not the box's own empty one).
  bool HasCurrentBouquet() const;
  bool HasCurrentChannel() const;

  // The current bouquet's BouquetIndex and the current channel's name and
  // id, as a new record timer takes them. False (and 0, empty texts) while
  // the box has no current bouquet or channel.
  virtual bool CurrentChannelForTimer(int32_t& BouquetIndex, std::string& ChannelName,
                                      std::string& ChannelId) const;

  // The index fields the EPG thread watches to follow the user's zapping.
  void SetCurrentBouquetIndex(int32_t V);
  int32_t GetCurrentBouquetIndex() const;
  void SetCurrentChannelIndex(int32_t V);
  int32_t GetCurrentChannelIndex() const;

  // --- Lists and menus as plain data (each takes ModelLock)

  // The bouquet names; the combo selects SelectedBouquetIndex, the list box
  // SelectedBouquetIndex + 1 (-1 when that position does not exist).
  TTextFill FillBouquetCombo() const;
  TTextFill FillBouquetList() const;
  // The two-level bouquet menu: one item per bouquet, checked when it is
  // the current bouquet's BouquetIndex; under it one item per channel that
  // is not a sub-channel, hint = its current title, checked when it is the
  // current channel (same ChannelIndex and ChannelID). Items at positive
  // multiples of BreakEvery (counting bouquets, and channels that are
  // listed) start a new column. Empty when BreakEvery is 0 or less.
  std::vector<TMenuEntry> BuildBouquetMenu(int BreakEvery) const;

  // --- The plug-in callbacks' model changes (each takes ModelLock)

  // Appends a bouquet made from Rec; the bouquet count.
  int32_t AddBouquetRec(const TBouquetRec& Rec);
  // Appends a channel made from Rec (BouquetIndex from the argument) to
  // bouquet BouquetIndex; its channel count, -1 when there is no such bouquet.
  int32_t AddChannelRec(int32_t BouquetIndex, const TChannelRec& Rec);
  // Adds a programme to channel ChannelIndex of bouquet BouquetIndex: 1
  // added, 0 its event id is known (nothing changes), -1 no such channel.
  int32_t AddProgramRec(int32_t BouquetIndex, int32_t ChannelIndex, const TProgramRec& Rec);

  // --- The plug-in

  // Binds the plug-in named by `interface` (found without regard to case
  // among Options.Interfaces), or with an empty name the first loaded one
  // whose Check accepts the box; a detected one is written as `interface`
  // and `interface_box_name` into section "Box_<Index>" of Settings (the
  // store in memory; null: not written). Only a loaded plug-in is bound;
  // false leaves none bound. In every case both HTTP connections get the
  // box's credentials and the time-out timeout_http. Never call it with
  // ModelLock held.
  bool BindInterface(TIniFile* Settings);

  // --- Serialisation (the record: bouquet count, bouquets, name)

  void WriteToStream(TByteWriter& Writer) const;
  // Replaces the bouquets and the name with the record read. False when the
  // stream is empty or the record is broken: the box is then unchanged.
  // The current bouquet and channel are left as they are.
  bool ReadFromStream(TByteReader& Reader);
  // Reads a box record without a box: the cache file applies it to the box
  // whose name it carries. False when broken; the outputs are then unchanged.
  static bool ReadRecord(TByteReader& Reader, TBouquets& Bouquets, std::string& Name);
  // Takes read bouquets and the stored name (under ModelLock).
  void TakeRecord(TBouquets&& Bouquets, std::string Name);

  // --- Telnet session (GUI thread; the waits pump messages)

  // In stream mode false, touching nothing. Otherwise connects to ip (in
  // live mode ip_inet when isonline) on telnet_port and logs in.
  bool TelnetConnect();
  // Reconnects, waits 3 s, sends User and Pass (1.5 s each) without looking
  // at the prompts; whether the connection is open (also TelnetLoggedIn).
  // A Pass that could not be read from the settings (IsUnreadableSecret)
  // logs and gives false without connecting.
  bool TelnetLogin(const std::string& User, const std::string& Pass);
  void TelnetLogout();
  // Sends Command and CR; with DoWait waits WaitMs. Answer: what the box
  // sent since the last command. Failures are swallowed.
  void TelnetCommand(std::string_view Command, int WaitMs, std::string& Answer, bool DoWait);
  bool TelnetReboot();
  // Restarts the box's web server (and with stream_type udp its UDP
  // streamer). False when not logged in.
  bool TelnetRestartStreaming();
  // Asks for a new password (masked input box) and sets it with passwd.
  // False when not logged in, cancelled, shorter than 5 characters, or when
  // the box's answer reports an error.
  bool TelnetChangePassword();

  // --- The EPG grabber (EPGGrabber.cpp, EPGGrabberGuide.cpp)
  //
  // One thread per box walks the bouquets and fetches each channel's guide
  // through the bound plug-in, one channel at a time, paced by the setting
  // delay_between_epgdata; it follows the user's zapping through the two
  // index fields. Start and stop belong to the GUI thread (and the
  // destructor). FetchEPGForChannel and ReadCurrentEPG use EPGHttpClient:
  // other threads call them only while the grabber is stopped.
  // ChannelSetNextProgram and CheckEPGData may run on any thread. Each takes
  // ModelLock itself, and never across a plug-in call or a wait: call them
  // without holding it.

  // Starts the grabber thread; nothing when it runs or a stop is under way.
  void StartEPGThread();
  // Sets StopEPG, aborts the EPG connection's request, waits (50 ms steps of
  // DelayEx that ignore the stop flags, so the GUI keeps working) until the
  // thread has ended, joins it, then clears StopEPG and the abort. A call
  // made while a stop is under way (from a handler run by that wait)
  // returns at once.
  void StopEPGThread();
  // From StartEPGThread until the thread body has returned.
  bool EPGThreadRunning() const { return FEPGRunning; }
  // The thread body: walks until StopAll, StopEPG or no_epgdata. Never
  // throws; a failure is logged ("ERROR: ...") and ends the walk.
  void EPGThreadExecute();
  // Fetches Channel's guide when CheckChannelPrograms says it must (always
  // with Force), then works out every programme's duration, start, stop
  // and elapsed time. Nothing while the grabber stops or with no_epgdata.
  void FetchEPGForChannel(const std::shared_ptr<TBouquet>& Bouquet,
                          const std::shared_ptr<TChannel>& Channel, bool Force);
  // Fills the current programme of those channels of Bouquet that have no
  // current event id from the box's list of running events.
  void ReadCurrentEPG(const std::shared_ptr<TBouquet>& Bouquet);
  // Chooses Channel's current and next programme by the box's clock. A TV
  // channel whose programmes all lie in the past loses them and is fetched
  // again; one with a gap at this moment keeps them.
  void ChannelSetNextProgram(const std::shared_ptr<TChannel>& Channel);
  // Ages every channel's programmes, then updates its current and next one.
  void CheckEPGData();

  // Tests only: the grabber's fixed pauses (after a fetch, a channel change,
  // a whole walk, the radio refresh, the steps while paused) in percent of
  // their length. delay_between_epgdata is a setting and is not scaled.
  std::atomic<int32_t> EPGPausePercent{100};

  // --- Fields

  std::shared_ptr<TBoxInterface> BoundInterface;  // set by BindInterface only
  std::string LiveURL;
  std::shared_ptr<TStreamItem> CurrentStream;  // stream mode
  TBouquets Bouquets;                           // under ModelLock
  std::unique_ptr<TVLC> VLC;

  int32_t Index = 0;                 // position in Options.Boxes: the plug-in's box index
  int32_t SelectedBouquetIndex = 0;  // the bouquet last chosen in the window
  bool DataLoaded = false;
  bool NotStarted = true;
  // The transport the stream goes by now; UDPChosen is the user's choice
  // for TV (from stream_type, then the "UDP Stream" toggle), which a radio
  // channel, always HTTP, leaves as it is.
  bool UseUDP = false;
  bool UDPChosen = false;
  std::string BoxMode;  // "tv" or "radio"
  std::string ServerTime;

  std::unique_ptr<TIEHTTP> HttpClient;     // web interface and binary downloads
  std::unique_ptr<TIEHTTP> EPGHttpClient;  // EPG requests (the EPG thread's)
  std::atomic<bool> StopAll{false}, StopEPG{false}, PauseEPG{false};
  std::atomic<TDateTime> ClockOffset{0};  // PC time minus box time
  TChannelProgram WorkProgram;            // under ModelLock
  std::shared_ptr<TChannel> PreviousChannel;

  std::unique_ptr<TTelnetTerminal> Telnet;
  std::string TelnetAnswer;
  bool TelnetLoggedIn = false;
  int32_t TelnetWaitMs = 0;
  std::string TelnetHost;

  // Settings; a new box starts with the defaults of its [Box_<n>] rows.
  std::string name{kDefaultBoxName};
  std::string interface{kDefaultBoxInterface};
  std::string interface_box_name;
  std::string ip, ip_inet;
  std::string port{kDefaultBoxPort};
  std::string user, pass;
  std::string telnet_port{kDefaultBoxTelnetPort};
  std::string telnet_user{kDefaultBoxTelnetUser};
  std::string telnet_pass;
  std::string telnet_nhttpd{kDefaultBoxTelnetNhttpd};
  bool isonline = false;
  uint8_t stream_type = 0;  // position in StreamTypeNames

 private:
  mutable std::recursive_mutex ModelLock;
  std::shared_ptr<TBouquet> FCurrentBouquet, FOwnBouquet;  // under ModelLock
  std::shared_ptr<TChannel> FCurrentChannel, FOwnChannel;  // under ModelLock

  mutable std::mutex FBouquetIndexLock, FChannelIndexLock;
  int32_t FCurrentBouquetIndex = 0;  // under FBouquetIndexLock
  int32_t FCurrentChannelIndex = 0;  // under FChannelIndexLock

  // --- The EPG grabber's thread (GUI thread, but FEPGRunning)
  std::mutex FEPGThreadLock;  // guards FEPGThread
  std::thread FEPGThread;
  std::atomic<bool> FEPGRunning{false};   // cleared by the thread as it ends
  std::atomic<bool> FEPGStopping{false};  // StopEPGThread is waiting
};

class TKelboes : public TNamedList<TKelbo> {
 public:
  // The box at position I; null for -1 or any position the list does not
  // have.
  std::shared_ptr<TKelbo> GetKelboObject(int I) const { return Get(I); }
};

// A stored plug-in name "X.dll" (a settings file from Windows) names the
// plug-in "X.so"; other names stay as they are.
std::string NormalizePluginName(std::string_view Name);

// The HTTP time-out in milliseconds for the setting timeout_http: whole
// seconds from 1000 ms up (the fraction cut off), a value below one second
// as it is, and for 0 or less the setting's default (kDefaultTimeoutHttp): never 0, which
// would mean no limit.
int HttpTimeoutMs(int32_t TimeoutHttp);
