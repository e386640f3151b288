/*
 * Programme record handling. AssignRec copies a plug-in record's texts, WriteToStream and
 * ReadFields carry the cache-file record field by field in the same order, and ReadFromStream
 * commits a read only when the reader has not failed.
 */
#include "ChannelProgram.h"

#include "BinaryStream.h"

void TChannelProgram::Clear() {
  ChannelID.clear();
  EventID.clear();
  StartTime.clear();
  DurationMin.clear();
  Info1.clear();
  Title = "...";
  Info2.clear();
  Index = 0;
  Start = Stop = 0;
  StartText.clear();
  DurationSec.clear();
  ElapsedSec.clear();
  ElapsedMin.clear();
  HasTimer = false;
}

// Index, Start, Stop, StartText, the duration and elapsed texts and HasTimer are left as they
// were.
void TChannelProgram::AssignRec(const TProgramRec& Rec) {
  using lumivo_abi::ShortStringText;
  ChannelID = ShortStringText(Rec.ChannelID);
  EventID = ShortStringText(Rec.EventID);
  DurationMin = ShortStringText(Rec.DurationMin);
  StartSec = ShortStringText(Rec.StartSec);
  StartTime = ShortStringText(Rec.StartTime);
  Title = ShortStringText(Rec.Title);
  Info1 = ShortStringText(Rec.Info1);
  Info2 = Rec.Info2 ? std::string(Rec.Info2) : std::string();
}

// Any field added, removed or moved here must be changed in ReadFields at the same place, or every
// later field is read wrongly.
void TChannelProgram::WriteToStream(TByteWriter& W) const {
  W.WriteInteger(Index);
  W.WriteShortString(ChannelID);
  W.WriteShortString(EventID);
  W.WriteDateTime(Start);
  W.WriteDateTime(Stop);
  W.WriteString(StartText);
  W.WriteShortString(StartTime);
  W.WriteString(DurationSec);
  W.WriteString(ElapsedSec);
  W.WriteShortString(DurationMin);
  W.WriteString(ElapsedMin);
  W.WriteShortString(Title);
  W.WriteShortString(Info1);
  W.WriteString(Info2);
  W.WriteBoolean(HasTimer);
}

void TChannelProgram::ReadFields(TByteReader& R) {
  Index = R.ReadInteger();
  ChannelID = R.ReadShortString();
  EventID = R.ReadShortString();
  Start = R.ReadDateTime();
  Stop = R.ReadDateTime();
  StartText = R.ReadString();
  StartTime = R.ReadShortString();
  DurationSec = R.ReadString();
  ElapsedSec = R.ReadString();
  DurationMin = R.ReadShortString();
  ElapsedMin = R.ReadString();
  Title = R.ReadShortString();
  Info1 = R.ReadShortString();
  Info2 = R.ReadString();
  HasTimer = R.ReadBoolean();
}

bool TChannelProgram::ReadFromStream(TByteReader& R) {
  if (R.AtEnd()) return false;
  // Read into a copy, so a failure partway through leaves this programme unchanged.
  TChannelProgram read = *this;
  read.ReadFields(R);
  if (!R.Ok()) return false;
  *this = std::move(read);
  return true;
}

// Date-times compare as numbers; equal starts give 0, so the sort leaves their order to itself.
int CompareByProgramStart(const TChannelProgram& A, const TChannelProgram& B) {
  if (A.Start < B.Start) return -1;
  if (A.Start > B.Start) return 1;
  return 0;
}
