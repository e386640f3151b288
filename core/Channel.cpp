/*
 * Channel logic behind the guide. Plug-in records are copied into the channel, and fetched
 * programmes are merged by EventID. CheckChannelPrograms ages the list, renumbers it and decides
 * through EPGCurrent whether a fetch is due, and the fill methods build list contents for the
 * views. WriteToStream and ReadFields walk the same fields in the same order and must change
 * together. ReadFromStream reads into a copy and keeps it only when the reader reports no failure,
 * so a broken cache record leaves the channel as it was.
 */
#include "Channel.h"

#include <charconv>
#include <cmath>

#include "BinaryStream.h"
#include "Log.h"
#include "Options.h"
#include "TextHelpers.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

std::string Num(double Value) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 0);
  return std::string(buf, res.ptr);
}

std::string Num(int64_t Value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// A date-time difference in whole milliseconds, so that "exactly N days
// ago" stays exact after the floating-point subtraction.
double DiffMs(TDateTime Later, TDateTime Earlier) {
  // Rounded to the nearest millisecond: a difference of exactly one day that the subtraction
  // leaves as 0.99999999 days still counts as 86400000 ms, so WholeDays gives 1, not 0.
  return std::nearbyint((Later - Earlier) * kMsPerDay);
}

// The whole days of a difference, fraction cut off.
double WholeDays(double Ms) { return std::trunc(Ms / kMsPerDay); }

// The hours part of a difference (0..23; whole days do not count). A
// negative difference counts like its amount, as a date-time's time of day
// does.
int HoursPart(double Ms) {
  // Whole days are removed before hours are taken: 26 hours since the fetch give 93600000 ms,
  // which modulo a day is 7200000, so 2 hours. An infinite difference makes fmod NaN, which counts
  // as 0.
  const double ofDay = std::fmod(std::fabs(Ms), kMsPerDay);
  if (!std::isfinite(ofDay)) return 0;
  return static_cast<int>(ofDay / 3600000.0);
}

int Selectable(int Index, size_t Count) {
  return Index >= 0 && static_cast<size_t>(Index) < Count ? Index : -1;
}

}  // namespace

void TChannel::AssignRec(const TChannelRec& Rec) {
  ChannelIndex = Rec.ChannelIndex;
  GlobalIndex = Rec.GlobalIndex;
  ChannelID = lumivo_abi::ShortStringText(Rec.ChannelID);
  Name = lumivo_abi::ShortStringText(Rec.Name);
  IsTV = Rec.IsTV;
  BouquetIndex = Rec.BouquetIndex;
}

// Only the first programme carrying Rec's EventID is compared; any later one with the same EventID
// is never reached.
bool TChannel::AddProgramRec(const TProgramRec& Rec) {
  using lumivo_abi::ShortStringText;
  const std::string eventId = ShortStringText(Rec.EventID);
  for (const auto& p : Programs) {
    if (p->EventID != eventId) continue;
    if (p->StartSec == ShortStringText(Rec.StartSec) &&
        p->DurationMin == ShortStringText(Rec.DurationMin) &&
        p->Title == ShortStringText(Rec.Title))
      return false;
    p->AssignRec(Rec);
    return true;
  }
  auto program = std::make_shared<TChannelProgram>();
  program->AssignRec(Rec);
  program->Index = static_cast<int32_t>(Programs.size());
  Programs.push_back(std::move(program));
  return true;
}

void TChannel::CopyProgram(const TChannelProgram& Source, TChannelProgram& Target) {
  std::string startSec = std::move(Target.StartSec);
  Target = Source;
  Target.StartSec = std::move(startSec);
}

void TChannel::CheckChannelPrograms() {
  int32_t deleteDays = 1, refreshHours = 1;
  if (const TOptions* o = Options) {
    deleteDays = o->epg_deletedays;
    refreshHours = o->epg_refreshhours;
  }
  CheckChannelPrograms(NowDateTime(), deleteDays, refreshHours);
}

void TChannel::CheckChannelPrograms(TDateTime Now, int32_t DeleteDays, int32_t RefreshHours) {
  for (size_t i = Programs.size(); i-- > 0;) {
    const TChannelProgram& p = *Programs[i];
    // A programme still running or yet to come is never old, whatever the
    // setting says (0 or less would otherwise empty the whole guide).
    if (p.Start > Now || p.Stop > Now) continue;
    // Kept while fewer whole days than DeleteDays have passed since its start. With DeleteDays 1,
    // an ended programme that started 23 hours ago stays, and one that started 1.5 days ago goes.
    if (WholeDays(DiffMs(Now, p.Start)) < DeleteDays) continue;
    Log(lcEPG, Name + "->CheckChannelPrograms(), data older then " + Num(int64_t{DeleteDays}) +
                   " day(s), so delete it! (" + p.StartText + " " + p.StartTime + ", " + p.Title +
                   ")");
    Programs.erase(Programs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Erasures leave gaps, so every Index is set again to its position, the same numbering
  // AddProgramRec gives a new programme by list size.
  for (size_t i = 0; i < Programs.size(); ++i) Programs[i]->Index = static_cast<int32_t>(i);

  if (!TV()) {
    EPGCurrent = false;
    return;
  }
  // A channel never fetched starts its clock now, so its first check measures 0 hours.
  if (LastEPGFetch == 0) LastEPGFetch = Now;
  const double sinceFetch = DiffMs(Now, LastEPGFetch);
  // Only the hours part counts. With RefreshHours 3, a fetch 4 hours ago triggers this branch, but
  // one 26 hours ago does not, because its hours part is 2.
  const int hours = HoursPart(sinceFetch);
  const std::string count = Num(static_cast<int64_t>(Programs.size()));
  if (hours >= RefreshHours) {
    LastEPGFetch = Now;
    EPGCurrent = false;
    Log(lcEPG, Name + "->CheckChannelPrograms(), more then " + Num(int64_t{hours}) +
                   " hours(s) difference (" + Num(WholeDays(sinceFetch)) +
                   "), so catch data again! (ProgramCount: " + count + ")");
  } else if (Programs.empty()) {
    LastEPGFetch = Now;
    EPGCurrent = false;
  } else if (Now > Programs.back()->Start) {
    LastEPGFetch = Now;
    Log(lcEPG, Name + "->CheckChannelPrograms(), no current epg data available (ProgramCount: " +
                   count + ")!");
    EPGCurrent = false;
    NextProgram.Title = "...";
  } else {
    EPGCurrent = true;
  }
}

TTextFill TChannel::FillAudioTracks() const {
  TTextFill fill;
  for (int n = 1; n <= 10; ++n) {
    // GetField counts fields from 1. With AudioNames "de,en" and ListAllAudioTracks false, only
    // "de" is offered, and SelectedAudioTrack 1 then selects nothing (-1).
    std::string name = GetField(StreamInfo.AudioNames, ",", n);
    if (name.empty()) break;
    fill.Items.push_back(std::move(name));
    if (!StreamInfo.ListAllAudioTracks) break;
  }
  fill.Selected = Selectable(StreamInfo.SelectedAudioTrack, fill.Items.size());
  return fill;
}

TProgramFill TChannel::FillPrograms() const {
  TProgramFill fill;
  for (const auto& p : Programs) {
    fill.Items.push_back(p->Title);
    fill.Objects.push_back(p);
  }
  // With ProgramIndex 0 the second title is selected; with a single programme, nothing is.
  fill.Selected = Selectable(ProgramIndex + 1, fill.Items.size());
  return fill;
}

void TChannel::WriteToStream(TByteWriter& W) const {
  W.WriteByteBool(IsTV);
  W.WriteBoolean(EPGCurrent);
  W.WriteInteger(BouquetIndex);
  W.WriteInteger(ChannelIndex);
  W.WriteInteger(GlobalIndex);
  W.WriteInteger(SubChannelIndex);
  W.WriteShortString(Name);
  W.WriteShortString(ChannelID);
  W.WriteString(SubChannelList);
  W.WriteDateTime(LastEPGFetch);
  W.WriteInteger(static_cast<int32_t>(Programs.size()));
  for (const auto& p : Programs) p->WriteToStream(W);
  W.WriteBoolean(IsSubChannel);
  StreamInfo.WriteToStream(W);
}

void TChannel::ReadFields(TByteReader& R) {
  IsTV = R.ReadByteBool();
  EPGCurrent = R.ReadBoolean();
  BouquetIndex = R.ReadInteger();
  ChannelIndex = R.ReadInteger();
  GlobalIndex = R.ReadInteger();
  SubChannelIndex = R.ReadInteger();
  Name = R.ReadShortString();
  ChannelID = R.ReadShortString();
  SubChannelList = R.ReadString();
  LastEPGFetch = R.ReadDateTime();
  // The loop also stops at the first read failure. The channel's list is replaced only after the
  // loop, and ReadFromStream drops the whole copy if the reader failed.
  const int32_t count = R.ReadCount(kMinProgramBytes);
  TPrograms programs;
  programs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count && R.Ok(); ++i) {
    auto p = std::make_shared<TChannelProgram>();
    p->ReadFields(R);
    programs.push_back(std::move(p));
  }
  Programs = std::move(programs);
  IsSubChannel = R.ReadBoolean();
  StreamInfo.ReadFields(R);
}

bool TChannel::ReadFromStream(TByteReader& R) {
  if (R.AtEnd()) return false;
  // The copy shares the original's programme objects, but ReadFields gives it a new list of new
  // objects, so a failed read leaves the original's programmes untouched.
  TChannel read(*this);
  read.ReadFields(R);
  if (!R.Ok()) return false;
  *this = std::move(read);
  return true;
}

bool TChannels::Insert(int Position, std::string Text, std::shared_ptr<TChannel> Channel) {
  if (Position < 0 || Position > Count()) return false;
  // The list offers appends only: rebuild it around the new item.
  std::vector<Item> items(begin(), end());
  items.insert(items.begin() + Position, Item{std::move(Text), std::move(Channel)});
  Clear();
  for (auto& item : items) Add(std::move(item.Text), std::move(item.Object));
  return true;
}
