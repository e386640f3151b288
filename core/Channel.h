#pragma once
// TChannel: one channel of a bouquet with its programme guide and stream
// information; TChannels: a bouquet's channel list.
//
// No lock of their own. A channel of a box is shared with that box's EPG
// thread: hold the box's ModelLock (TKelbo) while reading or changing it.
// The lists hold shared pointers, so a channel or programme taken out of a
// list stays valid for whoever still holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChannelProgram.h"
#include "DataDLL.h"
#include "DateTime.h"
#include "ListFill.h"
#include "SettingsItems.h"
#include "StreamInfo.h"

class TByteReader;
class TByteWriter;

// The channel's picture, defined by the Qt side. A channel's own logo is
// held by it alone; a shared one (the window's TV or radio picture, the
// logo of the channel a sub-channel was made from) is held by others too.
// Either way the last holder frees it.
class TLogo;

// A channel's programmes in the order they were added.
using TPrograms = std::vector<std::shared_ptr<TChannelProgram>>;

class TChannel {
 public:
  TChannel() = default;

  // The fields of the plug-in record (short strings: at most 255 bytes).
  int32_t ChannelIndex = 0;
  int32_t GlobalIndex = 0;
  std::string ChannelID;
  std::string Name;
  uint8_t IsTV = lumivo_abi::kFalse;  // the record's Boolean: non-zero is true
  int32_t BouquetIndex = 0;

  bool EPGCurrent = false;    // the programmes need no fetch
  bool IsSubChannel = false;  // inserted into its bouquet at zap time
  int32_t SubChannelIndex = 0;
  std::shared_ptr<TLogo> Logo;
  // Copies of the programmes running now and next; never stored.
  TChannelProgram CurrentProgram, NextProgram;
  std::string SubChannelList;  // the box's sub-channel list, as last fetched
  TStreamInfo StreamInfo;
  TDateTime LastEPGFetch = 0;  // 0: never
  int32_t ProgramIndex = 0;
  TPrograms Programs;

  bool TV() const { return IsTV != 0; }

  // Copies the six record fields, BouquetIndex included.
  void AssignRec(const TChannelRec& Rec);

  // Appends a programme made from Rec, numbered by its position. A
  // programme that already has Rec's EventID stays where it is: when the
  // box now gives the event another start, duration or title (it moved the
  // event, or the programme came from the cache file, which keeps no start
  // of the box's), it takes Rec's fields, its Index and HasTimer kept; its
  // times are worked out again after the fetch, as a new one's are.
  // Otherwise it is left as it is. False when nothing changed.
  bool AddProgramRec(const TProgramRec& Rec);

  // Every field of Source into Target except StartSec.
  static void CopyProgram(const TChannelProgram& Source, TChannelProgram& Target);

  // Ages the programmes and decides whether they must be fetched
  // (EPGCurrent false), with the settings epg_deletedays and
  // epg_refreshhours (1 and 1 without settings) and the PC's time.
  void CheckChannelPrograms();
  // The same with the time and settings given. A programme that has not
  // ended yet (start or stop after Now) is never aged out.
  void CheckChannelPrograms(TDateTime Now, int32_t DeleteDays, int32_t RefreshHours);

  // The audio track names (comma-separated fields of AudioNames, up to the
  // first empty one, at most ten, only the first unless ListAllAudioTracks),
  // selecting SelectedAudioTrack.
  TTextFill FillAudioTracks() const;
  // The programme titles with their programmes, selecting ProgramIndex + 1.
  TProgramFill FillPrograms() const;

  // Appends the channel's record: not Logo, CurrentProgram, NextProgram,
  // ProgramIndex, nor the stream info's audio-track choice.
  void WriteToStream(TByteWriter& Writer) const;
  // Reads a record into this channel, replacing its programmes. False when
  // the stream is empty or the record is broken; the channel is then
  // unchanged. Fields the record does not hold keep their values.
  bool ReadFromStream(TByteReader& Reader);
  void ReadFields(TByteReader& Reader);

 private:
  // A copy would share the programme objects; only the reader makes one,
  // to replace the original whole.
  TChannel(const TChannel&) = default;
  TChannel& operator=(TChannel&&) = default;
};

// A bouquet's channels, each under its list text (its name, or for an
// inserted sub-channel its name and current title).
class TChannels : public TNamedList<TChannel> {
 public:
  // Inserts before Position (Count appends). False, and nothing changes, for
  // a position outside 0..Count.
  bool Insert(int Position, std::string Text, std::shared_ptr<TChannel> Channel);
};
