/*
 * Describes the scalar settings of [General], [Counter], [Advanced], [VLC] and [Remember] as
 * tables of rows, each pairing a key with its default text and an accessor into TOptions.
 * kSections lists every table with its section name in file order, so defaults, default lookup and
 * value-as-text all walk one list. The section readers and writers use the shared row helpers.
 * [General] is handled by hand: ip_pc is resolved against the PC's addresses, mode and kelbo_index
 * are read only on first load, counters go through ReadListCount, and the two preset default
 * indexes sit between the head and tail tables. TidyIniFile evens out the blank lines before
 * section headers.
 */
#include "OptionsSections.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "Host.h"
#include "IniFile.h"
#include "LocalIPs.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "SettingsLists.h"
#include "SettingsRows.h"

namespace {

using Row = TKeyRow<TOptions>;
// Shorthand so each row names only its TOptions field; it is undefined again after the last table.
#define OPT(f) KEY_FIELD(TOptions, f)

// [General] in writing order, up to the two preset links...
const Row kGeneralHead[] = {
    {"mode", "live", OPT(mode), ModeNames},
    {"ip_pc", "", OPT(ip_pc), {}, TKeyKind::Cut255},
    {"broadcastport_udp", "31320", OPT(broadcastport_udp)},
    {"priority", "normal", OPT(priority), PriorityNames},
    {"sleep_mode", "close", OPT(sleep_mode), SleepModeNames},
    {"osdshowtime", "5000", OPT(osdshowtime)},
    {"default_recordtime", "120", OPT(default_recordtime)},
    {"streamport_prov", "31328", OPT(streamport_prov)},
    {"server_port", "31327", OPT(server_port)},
    {"internal_port", "31339", OPT(internal_port)},
    {"server_user", "", OPT(server_user)},
    {"server_pass", "", OPT(server_pass), {}, TKeyKind::Secret},
    {"rememberstate", "1", OPT(rememberstate)},
    {"autospts", "0", OPT(autospts)},
    {"fullscreen", "0", OPT(fullscreen)},
    {"lock_rc", "0", OPT(lock_rc)},
    {"hide_taskbar", "0", OPT(hide_taskbar)},
    {"hide_cursor_on_fs", "0", OPT(hide_cursor_on_fs)},
    {"show_message", "0", OPT(show_message)},
    {"telnet_autologin", "0", OPT(telnet_autologin)},
    {"check_record", "0", OPT(check_record)},
    {"no_logging", "0", OPT(no_logging)},
    {"no_epgdata", "0", OPT(no_epgdata)},
    {"use_recm_on_subchannel", "1", OPT(use_recm_on_subchannel)},
    {"choose_box_on_start", "0", OPT(choose_box_on_start)},
    {"videoonly_noborder", "0", OPT(videoonly_noborder)},
    {"draganddrop", "1", OPT(draganddrop)},
    {"autoradiorestart", "0", OPT(autoradiorestart)},
    {"save_all_data", "1", OPT(save_all_data)},
    {"disable_hotkeys", "0", OPT(disable_hotkeys)},
    {"show_sysbutton", "0", OPT(show_sysbutton)},
};
// ...then comppreset_default_index and recpreset_default_index, then these.
const Row kGeneralTail[] = {
    {"comppreset_index", "0", OPT(comppreset_index)},
    {"recpreset_index", "0", OPT(recpreset_index)},
    {"rectimer_index", "0", OPT(rectimer_index)},
    {"server_index", "0", OPT(server_index)},
    {"kelbo_index", "0", OPT(kelbo_index)},
    {"timerlist_cols",
     "Start Time,End Time,Name,Channel,Bouquet,Box,Typ,Offset Time,Audio,Preset,Repeat,"
     "Repeat Count",
     OPT(timerlist_cols)},
    {"timerlist_colsize", "90,91,143,103,53,48,76,67,40,45,48,79", OPT(timerlist_colsize)},
};

// Read by ReadGeneralOptions through ReadListCount, not ReadRow, and written by no writer in this
// file; kSections still lists the table, so defaults and lookups cover these keys.
const Row kCounter[] = {
    {"kelbo_count", "0", OPT(kelbo_count)},
    {"comppreset_count", "0", OPT(comppreset_count)},
    {"recpreset_count", "0", OPT(recpreset_count)},
    {"rectimer_count", "0", OPT(rectimer_count)},
    {"server_count", "0", OPT(server_count)},
};

// Read and written as one block under [Advanced]; several defaults come from named constants
// through DefaultText rather than literal text.
const Row kAdvanced[] = {
    {"delay_after_zapto", "200", OPT(delay_after_zapto)},
    {"delay_between_epgdata", DefaultText<kDefaultDelayBetweenEpgData>, OPT(delay_between_epgdata)},
    {"delay_after_vlc_play_stop", "300", OPT(delay_after_vlc_play_stop)},
    {"delay_after_vlc_play_start", "300", OPT(delay_after_vlc_play_start)},
    {"delay_after_vlc_base_start", "1000", OPT(delay_after_vlc_base_start)},
    {"delay_after_udp_base_start", "250", OPT(delay_after_udp_base_start)},
    {"delay_before_streaminfo", "200", OPT(delay_before_streaminfo)},
    {"cache_http_stream", "300", OPT(cache_http_stream)},
    {"timeout_http", DefaultText<kDefaultTimeoutHttp>, OPT(timeout_http)},
    {"timeout_telnet", DefaultText<kDefaultTimeoutTelnet>, OPT(timeout_telnet)},
    {"menu_break", "30", OPT(menu_break)},
    {"epg_deletedays", "1", OPT(epg_deletedays)},
    {"epg_refreshhours", "1", OPT(epg_refreshhours)},
    {"log_epg", "0", OPT(log_epg)},
    {"log_vlc", "0", OPT(log_vlc)},
    {"log_timer", "0", OPT(log_timer)},
    {"log_udp", "0", OPT(log_udp)},
    {"log_http_answers", "0", OPT(log_http_answers)},
    {"log_messages", "0", OPT(log_messages)},
};

// Read and written as one block under [VLC]; the timeshift_path row's empty default is replaced by
// DefaultTimeshiftPath() in SetOptionDefaults and in ReadVlcOptions when the key is absent.
const Row kVlc[] = {
    {"libvlcdll", "libvlc.so.5", OPT(libvlcdll)},
    {"cacheonline", DefaultText<kDefaultCacheOnline>, OPT(cacheonline)},
    {"cachelivehttp", DefaultText<kDefaultCacheLiveHttp>, OPT(cachelivehttp)},
    {"cacheliveudp", DefaultText<kDefaultCacheLiveUdp>, OPT(cacheliveudp)},
    {"vlc_deinterlace", "mean", OPT(vlc_deinterlace)},
    {"vlc_output", "default", OPT(vlc_output)},
    {"vlc_visualize", "none", OPT(vlc_visualize)},
    {"vlc_aspectratio", "default", OPT(vlc_aspectratio)},
    {"vlc_cropping", "default", OPT(vlc_cropping)},
    {"vlc_high_prio", "1", OPT(vlc_high_prio)},
    {"vlc_snapshot_jpg", "0", OPT(vlc_snapshot_jpg)},
    {"vlc_wallpaper", "0", OPT(vlc_wallpaper)},
    {"timeshift", "1", OPT(timeshift)},
    {"timeshift_path", "", OPT(timeshift_path)},  // default: the home folder (below)
    {"timeshift_filesize", "50", OPT(timeshift_filesize)},
    {"color", "0", OPT(color)},
    {"contrast", "10", OPT(contrast)},
    {"brightness", "10", OPT(brightness)},
    {"saturation", "10", OPT(saturation)},
    {"gamma", "2", OPT(gamma)},
    {"provide_active", "1", OPT(provide_active)},
    {"custom_active", "0", OPT(custom_active)},
    {"record_active", "1", OPT(record_active)},
    {"custom_mrl", "http:{mux=ts,dst=192.168.0.1:222}", OPT(custom_mrl)},
    {"custom_options", "", OPT(custom_options)},
    {"custom_comppreset_index", "0", OPT(custom_comppreset_index)},
};

// Read and written as one block under [Remember] by ReadRememberOptions and WriteRememberOptions.
const Row kRemember[] = {
    {"monitor", "0", OPT(monitor)},
    {"height", "0", OPT(height)},
    {"width", "0", OPT(width)},
    {"left", "0", OPT(left)},
    {"top", "0", OPT(top)},
    {"alwaysontop", "0", OPT(alwaysontop)},
    {"videoonly", "0", OPT(videoonly)},
    {"volume", "0", OPT(volume)},
    {"last_bouquet", "0", OPT(last_bouquet)},
};

#undef OPT

// One table with the section it belongs to; General appears twice because its rows are split
// around the two preset default indexes, which have no row.
struct TSection {
  std::string_view Name;
  std::span<const Row> Rows;
};
// Every table with its section, in the order of the file.
const TSection kSections[] = {
    {"General", kGeneralHead}, {"General", kGeneralTail}, {"Counter", kCounter},
    {"Advanced", kAdvanced},   {"VLC", kVlc},             {"Remember", kRemember},
};

// The PC's address: the stored one when the PC has it, else the first of
// the PC's addresses (with a message when a stored one was wrong).
void ReadLocalAddress(TIniFile& Ini, TOptions& Opt) {
  // Fills Opt.LocalIPs first, so both the match below and the fallback use the current list.
  GetLocalIPs(Opt.LocalIPs);
  const std::string stored = CutUtf8(Ini.ReadString("General", "ip_pc", ""), 255);
  const auto& ips = Opt.LocalIPs;
  if (!stored.empty()) {
    auto it = std::find(ips.begin(), ips.end(), stored);
    Opt.LocalIPIndex = it == ips.end() ? -1 : static_cast<int32_t>(it - ips.begin());
    // Only with at least one address to offer; with an empty list a stored but unmatched address
    // is kept as it is.
    if (Opt.LocalIPIndex < 0 && !ips.empty()) {
      ShowMessage("IP(PC) is wrong in Lumivo.ini!\r\nLumivo will select: " + ips.front() + "!");
      Opt.LocalIPIndex = 0;
      // Writes the replacement back, so the file now holds an address that matches and the next
      // load finds it.
      Ini.WriteString("General", "ip_pc", ips.front());
    }
  }
  if (ips.empty()) {
    // Without any address (no network yet) the stored address is kept, so
    // that the next save does not lose it.
    Opt.ip_pc = stored;
  } else if (Opt.LocalIPIndex < 0 || Opt.LocalIPIndex >= static_cast<int32_t>(ips.size())) {
    Opt.ip_pc = ips.front();
  } else {
    Opt.ip_pc = ips[static_cast<size_t>(Opt.LocalIPIndex)];
  }
}

}  // namespace

// Reads every table from an ini with no file behind it, so each key is missing and ReadRows takes
// the row's default, exactly as loading a file without these sections would.
void SetOptionDefaults(TOptions& Opt) {
  const TIniFile none{std::string()};
  for (const TSection& section : kSections) ReadRows<TOptions>(none, section.Name, section.Rows, Opt);
  Opt.timeshift_path = DefaultTimeshiftPath();  // as ReadVlcOptions: the row's "" is no folder
}

// Flattens the tables in kSections order: General head, General tail, Counter, Advanced, VLC,
// Remember; the two preset default indexes have no row and are not listed.
std::vector<TOptionDefault> OptionDefaults() {
  std::vector<TOptionDefault> all;
  for (const TSection& section : kSections)
    for (const Row& row : section.Rows) all.push_back({section.Name, row.Key, row.Default});
  return all;
}

// Searches the tables in kSections order and returns the default of the first row whose key
// matches.
std::optional<std::string_view> OptionDefault(std::string_view Key) {
  for (const TSection& section : kSections)
    if (const Row* row = FindRow<TOptions>(section.Rows, Key)) return row->Default;
  return std::nullopt;
}

// Converts the row's default text through settings_rows::IntDefault: "server_port" gives the text
// "31327", which converts to 31327.
int32_t OptionIntegerDefault(std::string_view Key) {
  const std::optional<std::string_view> text = OptionDefault(Key);
  return text ? settings_rows::IntDefault(*text) : 0;
}

// Writes the one row into a scratch ini held only in memory and reads it back, so the text is
// exactly what WriteRow would put in the file, Secret protection included.
std::optional<std::string> OptionValueText(TOptions& Opt, std::string_view Key) {
  for (const TSection& section : kSections)
    if (const Row* row = FindRow<TOptions>(section.Rows, Key)) {
      TIniFile scratch{std::string()};
      settings_rows::WriteRow(scratch, section.Name, *row, Opt);
      return scratch.ReadString(section.Name, Key, "");
    }
  return std::nullopt;
}

void ReadGeneralOptions(TIniFile& Ini, TOptions& Opt, bool FirstLoad) {
  // Resolves ip_pc against the PC's addresses, which is why the loop below skips that row.
  ReadLocalAddress(Ini, Opt);
  for (const auto& row : kGeneralHead) {
    if (row.Key == "ip_pc") continue;
    // Outside first load, Opt keeps its current mode.
    if (row.Key == "mode" && !FirstLoad) continue;
    settings_rows::ReadRow(Ini, "General", row, Opt);
  }
  // As the lists read them: a runaway count never reaches the settings.
  for (const auto& row : kCounter)
    std::get<int32_t& (*)(TOptions&)>(row.Access)(Opt) = ReadListCount(Ini, row.Key);
  for (const auto& row : kGeneralTail) {
    // Read only on first load and outside client mode; mode has already been read above, so on
    // first load this tests the file's mode.
    if (row.Key == "kelbo_index" && !(FirstLoad && Opt.mode != pmClient)) continue;
    settings_rows::ReadRow(Ini, "General", row, Opt);
  }
  // A key present but blank falls back to the default column list; FindRow cannot return null here
  // because the row is in kGeneralTail.
  if (Opt.timerlist_cols.empty())
    Opt.timerlist_cols = FindRow<TOptions>(kGeneralTail, "timerlist_cols")->Default;
  // Looks up the presets by the stored indexes; the next lines treat DefaultRecPreset as possibly
  // null and then store 0 as its index.
  Opt.DefaultCompPreset = Opt.GetCompPreset(Ini.ReadInteger("General", "comppreset_default_index", 0));
  Opt.DefaultRecPreset =
      Opt.Recording.GetRecPreset(Ini.ReadInteger("General", "recpreset_default_index", 0));
  Opt.Recording.DefaultRecPresetIndex = Opt.DefaultRecPreset ? Opt.DefaultRecPreset->Index : 0;
  // A password typed into the file by hand goes out protected at the next
  // write of the file, whichever sections that write takes.
  ProtectPlainSecrets<TOptions>(Ini, "General", kGeneralHead);
}

// Writes in file order: head rows, the two preset default indexes (0 when no preset is set), then
// the tail rows. [Counter] is not written here.
void WriteGeneralOptions(TIniFile& Ini, TOptions& Opt) {
  WriteRows<TOptions>(Ini, "General", kGeneralHead, Opt);
  Ini.WriteInteger("General", "comppreset_default_index",
                   Opt.DefaultCompPreset ? Opt.DefaultCompPreset->Index : 0);
  Ini.WriteInteger("General", "recpreset_default_index",
                   Opt.DefaultRecPreset ? Opt.DefaultRecPreset->Index : 0);
  WriteRows<TOptions>(Ini, "General", kGeneralTail, Opt);
}

void ReadAdvancedOptions(const TIniFile& Ini, TOptions& Opt) {
  ReadRows<TOptions>(Ini, "Advanced", kAdvanced, Opt);
}

void WriteAdvancedOptions(TIniFile& Ini, TOptions& Opt) {
  WriteRows<TOptions>(Ini, "Advanced", kAdvanced, Opt);
}

// Only an absent timeshift_path gets the default folder; a key present but empty stays empty.
void ReadVlcOptions(const TIniFile& Ini, TOptions& Opt) {
  ReadRows<TOptions>(Ini, "VLC", kVlc, Opt);
  if (!Ini.ValueExists("VLC", "timeshift_path")) Opt.timeshift_path = DefaultTimeshiftPath();
  // Visualization counts as active for any value other than "none".
  Opt.VisualizationActive = Opt.vlc_visualize != "none";
}

void WriteVlcOptions(TIniFile& Ini, TOptions& Opt) { WriteRows<TOptions>(Ini, "VLC", kVlc, Opt); }

void ReadRememberOptions(const TIniFile& Ini, TOptions& Opt) {
  ReadRows<TOptions>(Ini, "Remember", kRemember, Opt);
}

void WriteRememberOptions(TIniFile& Ini, TOptions& Opt) {
  WriteRows<TOptions>(Ini, "Remember", kRemember, Opt);
}

// Rewrites the file with LF line ends and one blank line before each header after the first line.
void TidyIniFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  // A missing or unreadable file is left alone.
  if (!in) return;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Strips CR, so a CRLF file is rewritten with LF only.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  in.close();
  // One empty line before every line with a "[" after the first: a run of
  // empty lines before it shrinks to one, none gets one. Built forward in one
  // pass; the result is that of walking from the last line down to the
  // second, inserting and deleting in place, without its quadratic cost.
  std::vector<std::string> tidy;
  // Leaves headroom for the blank lines that get inserted.
  tidy.reserve(lines.size() + lines.size() / 4);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line counts as a header when it holds a '[' anywhere; i > 0 also guarantees tidy is not
    // empty for back().
    if (i > 0 && lines[i].find('[') != std::string::npos) {
      // Example: tidy ending "a=1" gets one "" pushed; ending "a=1", "", "" has one "" popped,
      // leaving a single blank line.
      if (!tidy.back().empty())
        tidy.emplace_back();
      else
        while (tidy.size() >= 2 && tidy[tidy.size() - 2].empty()) tidy.pop_back();
    }
    tidy.push_back(std::move(lines[i]));
  }
  lines = std::move(tidy);
  std::string text;
  for (const auto& line : lines) text.append(line).append("\n");
  // WriteFileAtomic is given mode 0600 for the new file.
  WriteFileAtomic(FileName, text, 0600);
}
