/*
 * Implements IBoxMenuCommands as a recorder for tests. Audio1Click appends each PID it gets to the
 * public AudioPids vector, and every other menu command shown is an empty override. A test can
 * hand this object to code that chooses through the menu commands, then read AudioPids to see
 * which PIDs were chosen and in what order. Nothing here clears the vector, so it only grows over
 * the object's life.
 */
#pragma once
// The commands behind a fake box window's menus: they do nothing; the
// audio track chosen (Audio1Click) is kept, for the OSDs that choose
// through the menu commands.

#include <string>
#include <vector>

#include "BoxMenuSeam.h"

// Apart from Audio1Click, the overrides keep no state, so a test cannot tell whether they were
// called.
class TFakeMenuCommands : public IBoxMenuCommands {
 public:
  // Starts empty; repeated choices show up as repeated entries, oldest first.
  std::vector<int> AudioPids;  // Audio1Click's PIDs, in order

  // Stores the PID exactly as passed, with no check against the current channel's tracks, so
  // negative or duplicate values are kept too.
  void Audio1Click(int Pid) override { AudioPids.push_back(Pid); }

  // From here on each override ignores its arguments and returns at once.
  void Options1Click() override {}
  void ModeChange1Click(int) override {}
  void UDPStream1Click() override {}
  void StopEPG1Click() override {}
  void ResetEPG1Click() override {}
  void UpdateEPGNow1Click() override {}
  void DeleteEPG1Click() override {}
  void Close1Click() override {}
  void VLCStop1Click() override {}
  void VLCPlay1Click() override {}
  void VLCRestart1Click() override {}
  void VLCMute1Click() override {}
  void ChangePass1Click() override {}
  void Restartnhttpd1Click() override {}
  void Login1Click() override {}
  void Logout1Click() override {}
  void Telnet1Click() override {}
  void OpenLumivoDirectory1Click() override {}
  void OpenUserDirectory1Click() override {}
  void Recording1Click() override {}
  void ShowLogfile1Click() override {}
  void OpenInifile1Click() override {}
  void CopyInternalStreamURL1Click() override {}
  void CopyProvideStreamURL1Click() override {}
  void CopyLiveURL1Click() override {}
  void VideoOnly1Click() override {}
  void alwaysontop1Click() override {}
  void Fullscreen1Click() override {}
  void KelboOSD1Click() override {}
  void EPGInfo1Click() override {}
  void EPGDetails1Click() override {}
  void EPGAudio1Click() override {}
  void EPGBouquets1Click() override {}
  void EPGChannels1Click() override {}
  void EPGChannelPrograms1Click() override {}
  void EPGTimerlist1Click() override {}
  void Deinterlace1Click(int) override {}
  void Output1Click(int) override {}
  void VideoARClick(int) override {}
  void VideoCropClick(int) override {}
  void WindowARClick(int) override {}
  void Direct3DDesktop1Click() override {}
  void SnapshotClick() override {}
  void HelpOnline1Click() override {}
  void HowTo1Click() override {}
  void About1Click() override {}
  void ResetWindowPosition1Click() override {}
  void RebootClick(int) override {}
  void BoxCommandClick(TBoxMenuCommand, int) override {}
  void InitLumivoClick(int) override {}
  void Channels1Click(int, const std::string&) override {}
  void CompressionPreset1Click(int) override {}
  void Streams1Click(const std::string&) override {}
  void Update1Click() override {}
  void Server1Click(int) override {}
};
