/*
 * Implements one box's model access, its lists and menus, the plug-in callbacks' record adds,
 * plug-in binding and serialisation. Model reads and changes go through LockModel. The current
 * bouquet and channel fall back to the box's own empty objects, so they are never null, and
 * HasCurrent... compares pointers against those objects. Reading a record fills local lists first
 * through ReadRecord, and TakeRecord then swaps them in under the lock, so a broken stream leaves
 * the box as it was.
 */
#include "Kelbo.h"

#include <charconv>

#include "BinaryStream.h"
#include "BoxInterface.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "Log.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "TelnetTerminal.h"
#include "TextHelpers.h"

namespace {

// Gives Index when it lies in 0..Count-1, else -1. For example, (2, 3) gives 2 and (3, 3) gives
// -1.
int Selectable(int Index, int Count) { return Index >= 0 && Index < Count ? Index : -1; }

}  // namespace

TKelbo::TKelbo()
    : VLC(std::make_unique<TVLC>()),
      HttpClient(std::make_unique<TIEHTTP>()),
      EPGHttpClient(std::make_unique<TIEHTTP>()),
      Telnet(std::make_unique<TTelnetTerminal>()),
      FOwnBouquet(std::make_shared<TBouquet>()),
      FOwnChannel(std::make_shared<TChannel>()) {
  // Starting from the box's own empty objects keeps CurrentBouquet and CurrentChannel from ever
  // returning null.
  FCurrentBouquet = FOwnBouquet;
  FCurrentChannel = FOwnChannel;
}

// The EPG thread works on the model and EPGHttpClient, so it is stopped before these members are
// destroyed.
TKelbo::~TKelbo() { StopEPGThread(); }

// --- Lookups

std::shared_ptr<TChannel> TKelbo::GetChannel(int I) const {
  auto lock = LockModel();
  return FCurrentBouquet->GetChannel(I);
}

std::shared_ptr<TBouquet> TKelbo::GetBouquet(int I) const {
  auto lock = LockModel();
  return Bouquets.Get(I);
}

int TKelbo::BouquetCount() const {
  auto lock = LockModel();
  return Bouquets.Count();
}

std::shared_ptr<TChannel> TKelbo::FindChannelById(std::string_view ChannelID) const {
  // A negative Index returns before the lock is taken. The loop overwrites found on each match, so
  // the last matching channel wins.
  if (Index < 0) return nullptr;
  auto lock = LockModel();
  std::shared_ptr<TChannel> found;
  for (const auto& item : FCurrentBouquet->Channels)
    if (item.Object->ChannelID == ChannelID) found = item.Object;
  return found;
}

std::shared_ptr<TBouquet> TKelbo::CurrentBouquet() const {
  auto lock = LockModel();
  return FCurrentBouquet;
}

std::shared_ptr<TChannel> TKelbo::CurrentChannel() const {
  auto lock = LockModel();
  return FCurrentChannel;
}

void TKelbo::SetCurrentBouquet(std::shared_ptr<TBouquet> Bouquet) {
  auto lock = LockModel();
  // Setting null restores the box's own empty bouquet rather than storing null.
  FCurrentBouquet = Bouquet ? std::move(Bouquet) : FOwnBouquet;
}

void TKelbo::SetCurrentChannel(std::shared_ptr<TChannel> Channel) {
  auto lock = LockModel();
  FCurrentChannel = Channel ? std::move(Channel) : FOwnChannel;
}

bool TKelbo::HasCurrentBouquet() const {
  auto lock = LockModel();
  return FCurrentBouquet != FOwnBouquet;
}

bool TKelbo::HasCurrentChannel() const {
  auto lock = LockModel();
  return FCurrentChannel != FOwnChannel;
}

bool TKelbo::CurrentChannelForTimer(int32_t& BouquetIndex, std::string& ChannelName,
                                    std::string& ChannelId) const {
  auto lock = LockModel();
  // ModelLock is recursive, so the Has... calls can take it again while it is held here.
  if (!HasCurrentBouquet() || !HasCurrentChannel()) {
    BouquetIndex = 0;
    ChannelName.clear();
    ChannelId.clear();
    return false;
  }
  BouquetIndex = FCurrentBouquet->Data.BouquetIndex;
  ChannelName = FCurrentChannel->Name;
  ChannelId = FCurrentChannel->ChannelID;
  return true;
}

// --- The index fields

void TKelbo::SetCurrentBouquetIndex(int32_t V) {
  std::lock_guard lock(FBouquetIndexLock);
  FCurrentBouquetIndex = V;
}

int32_t TKelbo::GetCurrentBouquetIndex() const {
  std::lock_guard lock(FBouquetIndexLock);
  return FCurrentBouquetIndex;
}

void TKelbo::SetCurrentChannelIndex(int32_t V) {
  std::lock_guard lock(FChannelIndexLock);
  FCurrentChannelIndex = V;
}

int32_t TKelbo::GetCurrentChannelIndex() const {
  std::lock_guard lock(FChannelIndexLock);
  return FCurrentChannelIndex;
}

// --- Lists and menus

TTextFill TKelbo::FillBouquetCombo() const {
  auto lock = LockModel();
  TTextFill fill;
  for (const auto& item : Bouquets) fill.Items.push_back(item.Text);
  fill.Selected = Selectable(SelectedBouquetIndex, Bouquets.Count());
  return fill;
}

TTextFill TKelbo::FillBouquetList() const {
  TTextFill fill = FillBouquetCombo();
  // The +1 is checked against the bouquet count alone. With three bouquets, SelectedBouquetIndex 1
  // selects 2, and SelectedBouquetIndex 2 gives -1.
  fill.Selected = Selectable(SelectedBouquetIndex + 1, static_cast<int>(fill.Items.size()));
  return fill;
}

std::vector<TMenuEntry> TKelbo::BuildBouquetMenu(int BreakEvery) const {
  std::vector<TMenuEntry> menu;
  // Returning before the lock also keeps the % BreakEvery below from dividing by zero.
  if (BreakEvery <= 0) return menu;
  auto lock = LockModel();
  const TChannel& current = *FCurrentChannel;
  for (int i = 0; i < Bouquets.Count(); ++i) {
    const TBouquet& bouquet = *Bouquets.Get(i);
    TMenuEntry entry;
    entry.Caption = bouquet.Data.Name;
    entry.Checked = FCurrentBouquet->Data.BouquetIndex == i;
    // With BreakEvery 10, bouquets 10, 20 and so on start a new column, and the first bouquet
    // never does.
    entry.ColumnBreak = i > 0 && i % BreakEvery == 0;
    int listed = 0;
    for (int k = 0; k < bouquet.Channels.Count(); ++k) {
      auto channel = bouquet.Channels.Get(k);
      if (channel->IsSubChannel) continue;
      TMenuEntry item;
      item.Caption = channel->Name;
      item.Hint = channel->CurrentProgram.Title;
      // listed counts only channels that are added, so skipped sub-channels do not shift the
      // column breaks.
      item.ColumnBreak = listed > 0 && listed % BreakEvery == 0;
      item.Checked = current.ChannelIndex == k && current.ChannelID == channel->ChannelID;
      // Overwritten for each listed channel, so the bouquet item keeps the last listed channel's
      // title as its hint.
      entry.Hint = item.Hint;
      item.Channel = std::move(channel);
      entry.Children.push_back(std::move(item));
      ++listed;
    }
    menu.push_back(std::move(entry));
  }
  return menu;
}

// --- The plug-in callbacks' model changes

int32_t TKelbo::AddBouquetRec(const TBouquetRec& Rec) {
  // The bouquet is built before the lock, so the lock covers only the append. The returned count
  // equals the new bouquet's position plus one.
  auto bouquet = std::make_shared<TBouquet>();
  bouquet->Data.AssignRec(Rec);
  auto lock = LockModel();
  Bouquets.Add(bouquet->Data.Name, bouquet);
  return Bouquets.Count();
}

int32_t TKelbo::AddChannelRec(int32_t BouquetIndex, const TChannelRec& Rec) {
  auto channel = std::make_shared<TChannel>();
  channel->AssignRec(Rec);
  channel->BouquetIndex = BouquetIndex;
  auto lock = LockModel();
  auto bouquet = Bouquets.Get(BouquetIndex);
  // When no bouquet has that index, the new channel is dropped and nothing changes.
  if (!bouquet) return -1;
  bouquet->Channels.Add(channel->Name, channel);
  return bouquet->Channels.Count();
}

int32_t TKelbo::AddProgramRec(int32_t BouquetIndex, int32_t ChannelIndex, const TProgramRec& Rec) {
  auto lock = LockModel();
  auto bouquet = Bouquets.Get(BouquetIndex);
  auto channel = bouquet ? bouquet->GetChannel(ChannelIndex) : nullptr;
  if (!channel) return -1;
  return channel->AddProgramRec(Rec) ? 1 : 0;
}

// --- The plug-in

int HttpTimeoutMs(int32_t TimeoutHttp) {
  // Worked values: 0 gives kDefaultTimeoutHttp, 750 stays 750, and 2500 becomes 2000.
  if (TimeoutHttp <= 0) return kDefaultTimeoutHttp;
  if (TimeoutHttp < 1000) return TimeoutHttp;
  return TimeoutHttp / 1000 * 1000;
}

bool TKelbo::BindInterface(TIniFile* Settings) {
  // This short limit applies only during detection; the loop at the end replaces it with the
  // configured time-out.
  HttpClient->SetTimeoutMs(3000);  // detection requests must not hang long
  const TOptions* o = Options;
  const std::shared_ptr<TBoxInterfaces> interfaces = o ? o->Interfaces : nullptr;
  std::shared_ptr<TBoxInterface> bound;
  if (!interface.empty()) {
    auto found = interfaces ? interfaces->Find(interface) : nullptr;
    if (!found)
      Log(lcFunc, "BindInterface(): " + interface + " not found");
    else if (!found->Loaded())
      Log(lcFunc, "BindInterface(): " + interface + " is not loaded");
    else {
      bound = found;
      interface_box_name = found->GetBoxName();
    }
  } else if (interfaces) {
    // Walks the plug-ins in list order and takes the first loaded one whose Check accepts this
    // box's Index. Its file name and box name go into the fields and into the store in memory,
    // which this method never writes to disk.
    for (const auto& item : *interfaces) {
      const auto& candidate = item.Object;
      if (!candidate || !candidate->Loaded() || !candidate->Check(Index)) continue;
      bound = candidate;
      interface = candidate->FileName();
      interface_box_name = candidate->GetBoxName();
      if (Settings) {
        const std::string section = "Box_" + IntText(Index);
        Settings->WriteString(section, "interface", interface);
        Settings->WriteString(section, "interface_box_name", interface_box_name);
      }
      break;
    }
    if (!bound) Log(lcFunc, "BindInterface(): no plug-in accepts box " + name);
  }
  // Assigned on every call, so a failed bind clears any earlier binding.
  BoundInterface = bound;

  const int timeoutMs = HttpTimeoutMs(o ? o->timeout_http : 0);
  for (TIEHTTP* client : {HttpClient.get(), EPGHttpClient.get()}) {
    client->SetCredentials(user, pass);
    client->SetTimeoutMs(timeoutMs);
  }
  return bound != nullptr;
}

// --- Serialisation

void TKelbo::WriteToStream(TByteWriter& W) const {
  auto lock = LockModel();
  // The order here (count, bouquets, name) is the order ReadRecord reads back.
  W.WriteInteger(Bouquets.Count());
  for (const auto& item : Bouquets) item.Object->WriteToStream(W);
  W.WriteString(name);
}

bool TKelbo::ReadRecord(TByteReader& R, TBouquets& Bouquets, std::string& Name) {
  if (R.AtEnd()) return false;
  const int32_t count = R.ReadCount(kMinBouquetBytes);
  TBouquets read;
  for (int32_t i = 0; i < count && R.Ok(); ++i) {
    auto bouquet = std::make_shared<TBouquet>();
    bouquet->ReadFields(R);
    std::string key = bouquet->Data.Name;
    read.Add(std::move(key), std::move(bouquet));
  }
  std::string storedName = R.ReadString();
  // read and storedName are locals, so a failure here leaves the caller's Bouquets and Name
  // untouched.
  if (!R.Ok()) return false;
  Bouquets = std::move(read);
  Name = std::move(storedName);
  return true;
}

void TKelbo::TakeRecord(TBouquets&& Read, std::string Name) {
  TBouquets old;
  {
    auto lock = LockModel();
    old = std::move(Bouquets);
    Bouquets = std::move(Read);
  }
  // name is set after the lock is released.
  name = std::move(Name);
  // The old tree is freed here, outside the lock.
}

bool TKelbo::ReadFromStream(TByteReader& R) {
  TBouquets read;
  std::string storedName;
  // The whole record is read and checked before anything in the box changes.
  if (!ReadRecord(R, read, storedName)) return false;
  TakeRecord(std::move(read), std::move(storedName));
  return true;
}

// --- Helpers

std::string NormalizePluginName(std::string_view Name) {
  // Names shorter than four characters are returned as they are. For example, "neutrino.dll"
  // becomes "neutrino.so".
  if (Name.size() >= 4) {
    std::string_view ext = Name.substr(Name.size() - 4);
    if (SameText(ext, ".dll"))
      return std::string(Name.substr(0, Name.size() - 4)) + ".so";
  }
  return std::string(Name);
}
