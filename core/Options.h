#pragma once
// TOptions: the one settings object (global Options), mirroring the settings
// file; fields named like a settings key hold that key. The GUI thread loads,
// saves and changes it. Fields that other threads read are atomic:
// delay_between_epgdata, epg_deletedays, epg_refreshhours, no_epgdata, the
// log switches and no_logging (these two are the log's own, LogSwitches).
//
// A setting's default stands in the settings table (OptionsSections.cpp)
// only: the constructor gives every stored field its row's default.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Kelbo.h"
#include "ListFill.h"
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
  // The timer list as a list box shows it: each timer's list text with the
  // timer, nothing selected.
  TObjectFill<TRecTimer> FillTimerList() const {
    TObjectFill<TRecTimer> fill;
    for (const auto& item : Timers) {
      fill.Items.push_back(item.Text);
      fill.Objects.push_back(item.Object);
    }
    return fill;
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
  uint8_t mode{};
  uint8_t priority{};    // PriorityNames
  uint8_t sleep_mode{};  // SleepModeNames
  std::string osdshowtime;
  std::string default_recordtime;
  int32_t last_bouquet{};
  bool autospts{}, rememberstate{}, fullscreen{}, lock_rc{}, hide_taskbar{}, hide_cursor_on_fs{},
      show_message{}, telnet_autologin{}, check_record{}, use_recm_on_subchannel{},
      choose_box_on_start{}, videoonly_noborder{}, draganddrop{}, autoradiorestart{},
      save_all_data{}, show_sysbutton{}, disable_hotkeys{};
  std::atomic<bool>& no_logging;
  std::atomic<bool> no_epgdata{};  // read by the EPG threads
  std::string timerlist_cols;
  std::string timerlist_colsize;
  std::string broadcastport_udp, streamport_prov, internal_port, server_port, server_user,
      server_pass;

  // [Remember]
  int32_t monitor{}, height{}, width{}, left{}, top{};
  bool alwaysontop{}, videoonly{};
  int32_t volume{};

  // Not stored.
  bool VisualizationActive = false;
  std::string StreamSource, StreamServer;
  int32_t StreamIndex = 0;
  TDateTime SleepStart = 0;
  bool SleepActive = false;
  int32_t SleepMinutes = 0, SleepRemaining = 0;

  // [Advanced]
  int32_t delay_after_zapto{};
  std::atomic<int32_t> delay_between_epgdata{};
  int32_t delay_after_vlc_play_stop{}, delay_after_vlc_play_start{}, delay_after_vlc_base_start{},
      delay_after_udp_base_start{}, delay_before_streaminfo{}, cache_http_stream{},
      timeout_http{}, timeout_telnet{}, menu_break{};
  std::atomic<int32_t> epg_deletedays{};
  std::atomic<int32_t> epg_refreshhours{};
  std::atomic<bool>& log_epg;
  std::atomic<bool>& log_vlc;
  std::atomic<bool>& log_timer;
  std::atomic<bool>& log_udp;
  std::atomic<bool> log_http_answers{};
  std::atomic<bool>& log_messages;

  // [Counter]
  int32_t kelbo_count{}, recpreset_count{}, comppreset_count{}, rectimer_count{}, server_count{};

  int32_t kelbo_index{}, server_index{}, comppreset_index{}, recpreset_index{}, rectimer_index{};
  int32_t NextTimerId = 0;
  int32_t DefaultTVCompPresetIndex = 0, DefaultRadioCompPresetIndex = 0;
  std::shared_ptr<TCompPreset> DefaultCompPreset;
  std::shared_ptr<TRecPreset> DefaultRecPreset;

  // [VLC]
  std::string libvlcdll;
  std::string vlc_deinterlace, vlc_output, vlc_visualize, vlc_aspectratio, vlc_cropping;
  std::string cacheonline, cachelivehttp, cacheliveudp;
  bool vlc_snapshot_jpg{}, vlc_wallpaper{}, vlc_high_prio{}, timeshift{};
  std::string timeshift_path;  // the user's home folder
  std::string timeshift_filesize;
  int32_t color{}, contrast{}, brightness{}, saturation{}, gamma{};
  bool record_active{}, provide_active{}, custom_active{};
  std::string custom_mrl;
  std::string custom_options;
  int32_t custom_comppreset_index{};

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
