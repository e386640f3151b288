// The PID of an audio track by its position: empty and "0" fields keep
// their places, so a name's position always finds its own PID.
#include <gtest/gtest.h>

#include "StreamInfo.h"

TEST(AudioPid, PositionsMapToTheirOwnField) {
  struct Case {
    const char* Name;
    const char* Pids;
    int Position;
    int Pid;
    const char* Text;
  };
  // Zero PIDs ("0" or "0x0000") and empty fields give -1 and an empty text, yet each still holds
  // its place: in "0x0065,0,0x0066" the last field is found at position 2, not 1. A value beyond
  // the PID range, as "0x2000", is refused the same way.
  const Case kCases[] = {
      {"first", "0x0065,0x0066", 0, 0x65, "0x0065"},
      {"second", "0x0065,0x0066", 1, 0x66, "0x0066"},
      {"past the list", "0x0065,0x0066", 2, -1, ""},
      {"negative", "0x0065", -1, -1, ""},
      {"a zero PID is no track", "0x0065,0,0x0066", 1, -1, ""},
      {"after a zero PID", "0x0065,0,0x0066", 2, 0x66, "0x0066"},
      {"a zero PID in hex", "0x0000,0x0066", 0, -1, ""},
      {"an empty field is no track", "0x0065,,0x0066", 1, -1, ""},
      {"after an empty field", "0x0065,,0x0066", 2, 0x66, "0x0066"},
      {"blanks around", " 0x01b8 , 0x01b9", 1, 0x1b9, "0x01b9"},
      {"decimal", "101,102", 1, 102, "102"},
      {"upper-case X", "0X0066", 0, 0x66, "0X0066"},
      {"not a number", "0xzz,abc", 1, -1, ""},
      {"beyond the PID range", "0x2000", 0, -1, ""},
      {"no PIDs", "", 0, -1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TStreamInfo info;
    info.AudioPIDs = c.Pids;
    // AudioPidAt gives the parsed number; AudioPidTextAt gives the field as written, trimmed of
    // blanks and with the case of its "0X" kept.
    EXPECT_EQ(info.AudioPidAt(c.Position), c.Pid);
    EXPECT_EQ(info.AudioPidTextAt(c.Position), c.Text);
  }
}
