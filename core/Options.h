#pragma once
// TOptions: the one settings object (global Options), mirroring the settings
// file; fields named like a settings key hold that key. The GUI thread loads,
// saves and changes it. Fields that other threads read are atomic:
// delay_between_epgdata, epg_deletedays, epg_refreshhours, no_epgdata, the
// log switches and no_logging (these two are the log's own, LogSwitches).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Kelbo.h"
#include "Log.h"
#include "SettingsItems.h"
#include "WordTables.h"

class TBoxInterfaces;

// The recording state: presets, timers and the running recording.
class TRecording {
 public:
  std::shared_ptr<TRecPreset> GetRecPreset(int Index) const { return RecPresets.Get(Index); }
  std::shared_ptr<TRecTimer> GetTimer(int Index) const { return Timers.Get(Index); }
  std::shared_ptr<TRecPreset> GetDefaultRecPreset() const {
    return RecPresets.Get(DefaultRecPresetIndex);
  }
  // The record preset Timer records with: its own, else the default one
  // (null when neither exists).
  std::shared_ptr<TRecPreset> RecPresetFor(const TRecTimer* Timer) const {
    return Timer && Timer->recpreset ? Timer->recpreset : GetDefaultRecPreset();
  }

  TRecPresets RecPresets;
  TRecTimers Timers;
  bool TimeshiftPlaying = false;
  bool Recording = false;
  int32_t DefaultRecPresetIndex = 0;
  std::shared_ptr<TRecTimer> CurrentTimer;  // the running recording's timer
  // The lines of the running recording's info file (RecordInfo.h).
  std::vector<std::string> Playlist;
  int32_t LastProgramWritten = -1;
  bool FirstBlock = false;
  TDateTime ProgramStart = 0, RecordStart = 0, Elapsed = 0;
};

class TOptions {
 public:
  // Creating the object makes the log usable; destroying it ends logging.
  TOptions();
  ~TOptions();
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  std::shared_ptr<TCompPreset> GetCompPreset(int Index) const { return CompPresets.Get(Index); }
  // Both are the first compression preset (nothing assigns another index).
  std::shared_ptr<TCompPreset> GetDefaultTvCompPreset() const {
    return CompPresets.Get(DefaultTVCompPresetIndex);
  }
  std::shared_ptr<TCompPreset> GetDefaultRadioCompPreset() const {
    return CompPresets.Get(DefaultRadioCompPresetIndex);
  }
  // The current box; null when kelbo_index is not a position of the list.
  std::shared_ptr<TKelbo> CurrentBox() const { return Boxes.Get(kelbo_index); }

  // [General]
  std::vector<std::string> LocalIPs;
  int32_t LocalIPIndex = 0;
  std::string ip_pc;
  uint8_t mode = pmLive;
  uint8_t priority = 1;     // PriorityNames: normal
  uint8_t sleep_mode = 3;   // SleepModeNames: close
  std::string osdshowtime = "5000";
  std::string default_recordtime = "120";
  int32_t last_bouquet = 0;
  bool autospts = false, rememberstate = true, fullscreen = false, lock_rc = false,
       hide_taskbar = false, hide_cursor_on_fs = false, show_message = false,
       telnet_autologin = false, check_record = false,
       use_recm_on_subchannel = true, choose_box_on_start = false, videoonly_noborder = false,
       draganddrop = true, autoradiorestart = false, save_all_data = true,
       show_sysbutton = false, disable_hotkeys = false;
  std::atomic<bool>& no_logging;
  std::atomic<bool> no_epgdata{false};  // read by the EPG threads
  std::string timerlist_cols =
      "Start Time,End Time,Name,Channel,Bouquet,Box,Typ,Offset Time,Audio,Preset,Repeat,"
      "Repeat Count";
  std::string timerlist_colsize = "90,91,143,103,53,48,76,67,40,45,48,79";
  std::string broadcastport_udp = "31320", streamport_prov = "31328", internal_port = "31339",
              server_port = "31327", server_user, server_pass;

  // [Remember]
  int32_t monitor = 0, height = 0, width = 0, left = 0, top = 0;
  bool alwaysontop = false, videoonly = false;
  int32_t volume = 0;

  // Not stored.
  bool VisualizationActive = false;
  std::string StreamSource, StreamServer;
  int32_t StreamIndex = 0;
  TDateTime SleepStart = 0;
  bool SleepActive = false;
  int32_t SleepMinutes = 0, SleepRemaining = 0;

  // [Advanced]
  int32_t delay_after_zapto = 200;
  std::atomic<int32_t> delay_between_epgdata{1000};
  int32_t delay_after_vlc_play_stop = 300, delay_after_vlc_play_start = 300,
          delay_after_vlc_base_start = 1000, delay_after_udp_base_start = 250,
          delay_before_streaminfo = 200, cache_http_stream = 300, timeout_http = 12000,
          timeout_telnet = 2000, menu_break = 30;
  std::atomic<int32_t> epg_deletedays{1};
  std::atomic<int32_t> epg_refreshhours{1};
  std::atomic<bool>& log_epg;
  std::atomic<bool>& log_vlc;
  std::atomic<bool>& log_timer;
  std::atomic<bool>& log_udp;
  std::atomic<bool> log_http_answers{false};
  std::atomic<bool>& log_messages;

  // [Counter]
  int32_t kelbo_count = 0, recpreset_count = 0, comppreset_count = 0, rectimer_count = 0,
          server_count = 0;

  int32_t kelbo_index = 0, server_index = 0, comppreset_index = 0, recpreset_index = 0,
          rectimer_index = 0;
  int32_t NextTimerId = 0;
  int32_t DefaultTVCompPresetIndex = 0, DefaultRadioCompPresetIndex = 0;
  std::shared_ptr<TCompPreset> DefaultCompPreset;
  std::shared_ptr<TRecPreset> DefaultRecPreset;

  // [VLC]
  std::string libvlcdll = "libvlc.so.5";
  std::string vlc_deinterlace = "mean", vlc_output = "default", vlc_visualize = "none",
              vlc_aspectratio = "default", vlc_cropping = "default";
  std::string cacheonline = "3000", cachelivehttp = "1500", cacheliveudp = "200";
  bool vlc_snapshot_jpg = false, vlc_wallpaper = false, vlc_high_prio = true, timeshift = true;
  std::string timeshift_path;  // the user's home folder
  std::string timeshift_filesize = "50";
  int32_t color = 0, contrast = 10, brightness = 10, saturation = 10, gamma = 2;
  bool record_active = true, provide_active = true, custom_active = false;
  std::string custom_mrl = "http:{mux=ts,dst=192.168.0.1:222}";
  std::string custom_options;
  int32_t custom_comppreset_index = 0;

  // The lists.
  TKelboes Boxes;
  TServers Servers;
  TStreams Streams;
  TCompPresets CompPresets;
  TRecording Recording;
  std::shared_ptr<TBoxInterfaces> Interfaces;
};

// The settings object of the run; null before the program made it.
extern TOptions* Options;

// The default folder of the time-shift files: the user's home folder.
std::string DefaultTimeshiftPath();
