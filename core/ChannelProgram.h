#pragma once
// TChannelProgram: one EPG event of a channel. A value type: the channel's
// current and next programmes are copies, never references into the list.
// No lock of its own; see TKelbo::ModelLock for the objects a box's EPG
// thread shares.

#include <cstdint>
#include <string>

#include "DataDLL.h"
#include "DateTime.h"

class TByteReader;
class TByteWriter;

class TChannelProgram {
 public:
  // The fields of the plug-in record. The short strings hold at most 255
  // bytes when they come from a record; Info2 is the programme's own copy
  // of the long description (empty: none).
  std::string ChannelID;
  std::string EventID;
  std::string DurationMin = "0";
  std::string StartSec;  // decimal Unix seconds; never stored in the cache
  std::string StartTime;
  std::string Title = "...";
  std::string Info1;
  std::string Info2;

  int32_t Index = 0;  // position in the channel's Programs
  TDateTime Start = 0, Stop = 0;  // local time
  std::string StartText;
  std::string DurationSec = "0", ElapsedSec, ElapsedMin = "0";
  bool HasTimer = false;  // a record timer covers the programme

  // Empties every text (DurationMin too, unlike a new programme), Title
  // "...", numbers 0, HasTimer false. StartSec keeps its value.
  void Clear();

  // Copies the seven texts of Rec and its Info2 text (null: none).
  void AssignRec(const TProgramRec& Rec);

  // Appends the programme's record (everything but StartSec).
  void WriteToStream(TByteWriter& Writer) const;
  // Reads a record into this programme. False when the stream is empty or
  // the record is broken; the programme is then unchanged. StartSec keeps
  // its value.
  bool ReadFromStream(TByteReader& Reader);
  // Reads straight into the fields: for a new object that a failure throws
  // away.
  void ReadFields(TByteReader& Reader);
};

// List sort comparison by start: -1 earlier, 1 later, 0 equal.
int CompareByProgramStart(const TChannelProgram& A, const TChannelProgram& B);
