#pragma once
// TStreamInfo: the stream information of a channel (resolution, aspect,
// bitrates, PIDs, audio tracks) and the audio track chosen for it. A value
// type owned by its channel; no lock of its own.

#include <cstdint>
#include <string>

#include "DataDLL.h"

class TByteReader;
class TByteWriter;

class TStreamInfo {
 public:
  // The fields of the plug-in record (short strings: at most 255 bytes).
  std::string Resolution, AspectRatio, Bitrate, Framerate, AudioMode, VideoPID;
  int32_t AudioPIDCount = 0;
  std::string AudioPIDs, AudioNames, PMTPID;

  std::string VideoWidth, VideoHeight;
  // Neither is stored in the cache: a re-read keeps the user's choice.
  bool ListAllAudioTracks = true;
  int32_t SelectedAudioTrack = 0;

  // The PID of audio track Position (from 0, the position of its name in
  // AudioNames): field Position + 1 of AudioPIDs as a number ("0x01b8" is
  // hexadecimal, else decimal); -1 when that field is empty, 0 or no PID.
  // Empty and "0" fields keep their place: positions never shift.
  int AudioPidAt(int Position) const;
  // AudioPIDs' text of that track ("0x01b8"), trimmed; empty with -1 above.
  std::string AudioPidTextAt(int Position) const;

  void AssignRec(const TStreamInfoRec& Rec);
  // The record for GetStreamURL; texts cut to 255 bytes on a character
  // boundary.
  TStreamInfoRec ToRec() const;

  void WriteToStream(TByteWriter& Writer) const;
  // False when the stream is empty or the record is broken; nothing then
  // changes. ListAllAudioTracks and SelectedAudioTrack keep their values.
  bool ReadFromStream(TByteReader& Reader);
  void ReadFields(TByteReader& Reader);
};
