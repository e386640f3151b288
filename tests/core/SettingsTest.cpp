/*
 * Tests the settings object through the fixture's Load, ReadIni, WriteIni and IniPath helpers:
 * loading from the INI store, filling TOptions, and writing it back with SaveSettings. A load with
 * no file builds the built-in lists (three compression presets, one recording preset, one box, one
 * server) and writes them to disk at once. [General] appears only after a save, and its presence
 * is what ends the first-run state. The remaining tests cover full round trips, protected
 * passwords, tolerant parsing of bad words and numbers, correction of the PC address, the
 * remembered window state, read-only files, preset links past the list, and the global log
 * switches.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "IniFile.h"
#include "LocalIPs.h"
#include "OptionsSections.h"
#include "ProtectedText.h"
#include "SettingsFixture.h"
#include "SettingsLists.h"

namespace {

// The sections of a file text, sorted: a save re-creates the list sections
// at the end of the store, so the order of sections may change.
std::vector<std::string> SortedSections(const std::string& text) {
  // Blocks are cut at each blank line; the "\n\n" itself belongs to no block. For
  // "[A]\nx=1\n\n[B]\ny=2\n\n" the loop yields "[A]\nx=1" and "[B]\ny=2" and then stops with pos
  // equal to the size, so no empty block is added.
  std::vector<std::string> blocks;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\n\n", pos);
    // Text without a closing blank line still gives its last block; pos then passes the size by 2
    // and the loop ends.
    if (end == std::string::npos) end = text.size();
    blocks.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  // Once sorted, two texts with the same sections in different orders compare equal.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// Sets a non-default value in every section and list, so that a round trip
// cannot pass by defaults alone.
void FillEverything(TOptions& o) {
  // Several values differ from what a load falls back to elsewhere in these tests (priority 1,
  // sleep_mode 1), so reading them back proves they came from the file.
  o.priority = 2;
  o.sleep_mode = 0;
  o.osdshowtime = "3000";
  o.server_user = "admin";
  o.server_pass = "s3cret";
  // Chained assignment sets all three flags to true.
  o.fullscreen = o.lock_rc = o.no_epgdata = true;
  o.draganddrop = false;
  // The trailing comma is kept as part of the stored string.
  o.timerlist_cols = "A,B,";
  o.delay_after_zapto = 350;
  o.delay_between_epgdata = 1500;
  o.epg_refreshhours = 4;
  o.log_epg = true;
  o.log_http_answers = true;
  o.libvlcdll = "/opt/vlc/libvlc.so.5";
  o.vlc_deinterlace = "bob";
  o.cacheonline = "2500";
  o.timeshift_path = "/var/tmp/";
  o.contrast = 12;
  o.custom_active = true;
  o.custom_comppreset_index = 2;
  o.left = 424;
  o.top = 207;
  o.volume = 80;
  o.videoonly = true;
  o.last_bouquet = 3;

  // Get(0) is the box from the built-in lists of the first load.
  auto box = o.Boxes.Get(0);
  box->name = "Wohnzimmer";
  box->ip = "127.0.0.2";
  box->port = "8081";
  box->user = "root";
  box->pass = "dreambox";
  box->telnet_pass = "tpass";
  box->isonline = true;
  box->stream_type = 1;
  box->VLC->vlcip = "127.0.0.3";
  box->VLC->vlcpass = "vpass";
  box->VLC->comppreset_online = 1;
  // A second box with Index 1 is added, so the reload must rebuild a list of two boxes.
  auto second = std::make_shared<TKelbo>();
  second->name = "Kinderzimmer";
  second->Index = 1;
  AddKelbo(o, second);

  auto server = o.Servers.Get(0);
  server->ip = "127.0.0.4";
  server->pass = "serverpass";
  // The server holds a pointer into CompPresets; after the reload it must point at the entry at
  // the same position, not at a copy.
  server->comppreset = o.GetCompPreset(2);

  auto preset = o.Recording.RecPresets.Get(0);
  preset->path = "/srv/rec";
  preset->comp_preset_radio = o.GetCompPreset(1);
  preset->with_playback = false;

  auto comp = o.GetCompPreset(1);
  // Comma decimals are kept as text and must come back unchanged.
  comp->vscale = "0,45";
  comp->vfps = "25,00";
  comp->aallchannels = false;

  auto timer = std::make_shared<TRecTimer>();
  timer->name = "Tatort";
  // kelbo 1 names the second box added above.
  timer->kelbo = 1;
  timer->event_typ = 1;
  timer->repeat = 2;
  timer->repeat_weekdays = "65";
  timer->channel_id = "S19.2E-1-1019-28106";
  timer->channel_name = "Das Erste HD";
  // TDateTime is a floating day count, so the reload is compared with EXPECT_DOUBLE_EQ.
  timer->start_datetime = EncodeDateTime(2026, 12, 20, 20, 15);
  timer->stopp_datetime = EncodeDateTime(2026, 12, 20, 21, 45);
  timer->recpreset = o.Recording.GetRecPreset(0);
  AddRecTimer(o, nullptr, timer);
}

}  // namespace

using Settings = SettingsFixture;

TEST_F(Settings, AFirstRunCreatesTheBuiltInLists) {
  // There is no file yet, so this load creates the built-in defaults.
  auto s = Load();
  EXPECT_TRUE(s->IsFirstRun());
  TOptions& o = s->Opt();
  EXPECT_TRUE(o.rememberstate);
  // ASSERT stops the test before the Get calls below could index past the list.
  ASSERT_EQ(o.CompPresets.Count(), 3);
  EXPECT_EQ(o.GetCompPreset(0)->name, "no compression");
  EXPECT_EQ(o.GetCompPreset(1)->name, "H264_500_0.45_64_2");
  EXPECT_EQ(o.GetCompPreset(2)->vcodec, "DIVX 3");
  // The built-in preset uses a comma decimal; a point would fail here.
  EXPECT_EQ(o.GetCompPreset(2)->vscale, "0,45");
  EXPECT_EQ(o.GetCompPreset(0)->mux_radio, "MP3");
  ASSERT_EQ(o.Recording.RecPresets.Count(), 1);
  EXPECT_EQ(o.Recording.RecPresets.Get(0)->filesyntax, "%T_%C_%P_-_%I");
  // The recording preset and server link to the first compression preset by pointer identity.
  EXPECT_EQ(o.Recording.RecPresets.Get(0)->comp_preset_tv, o.GetCompPreset(0));
  ASSERT_EQ(o.Boxes.Count(), 1);
  auto box = o.Boxes.Get(0);
  EXPECT_EQ(box->name, "My Box");
  EXPECT_EQ(box->interface, "");
  EXPECT_EQ(box->telnet_user, "root");
  EXPECT_EQ(box->VLC->comppreset_online, 2);
  ASSERT_EQ(o.Servers.Count(), 1);
  EXPECT_EQ(o.Servers.Get(0)->name, "Server");
  EXPECT_EQ(o.Servers.Get(0)->comppreset, o.GetCompPreset(0));
  EXPECT_EQ(o.Recording.Timers.Count(), 0);

  ASSERT_TRUE(s->SaveSettings());
  std::string text = ReadIni();
  // The leading "\n" forces kelbo_count to match a whole key name, not the tail of a longer one.
  for (const char* part : {"\nkelbo_count=1\n", "comppreset_count=3\n", "[Box_0]\nname=My Box\n",
                           "[CompPreset_2]\nname=DIVX_500_0.45_64_2\n", "[Server_0]\nname=Server\n",
                           "[General]\nmode=live\n", "[RecPreset_0]\nname=default\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // The save wrote [General], so a fresh load of the same file is no longer a first run.
  EXPECT_FALSE(Load()->IsFirstRun());
}

// The lists are in the file as soon as the settings exist, not only after
// the dialog's OK or the close; [General] is not, so a run that ends before
// either is a first run again. A read-only file is left alone.
TEST_F(Settings, AFirstRunWritesTheBuiltInListsAtOnce) {
  {
    auto s = Load();
    struct stat st {};
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    // A newly created file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file on disk matches the store's in-memory text byte for byte.
    EXPECT_EQ(ReadIni(), s->IniFile().Text());
    const TIniFile written(IniPath());
    // Only the lists are written at creation; [General] waits for an explicit save.
    EXPECT_FALSE(written.SectionExists("General"));
    for (const char* section : {"CompPreset_0", "CompPreset_2", "RecPreset_0", "Box_0", "Server_0"})
      EXPECT_TRUE(written.SectionExists(section)) << section;
    EXPECT_EQ(written.ReadInteger("Counter", "comppreset_count", 0), 3);
  }
  // The first object has gone out of scope without saving, so the next load sees no [General] and
  // is a first run again.
  EXPECT_TRUE(Load()->IsFirstRun());

  WriteIni("[Remember]\nleft=5\n\n");
  // With the file read-only, the load can't add the lists; the file must keep exactly its one
  // section.
  chmod(IniPath().c_str(), 0444);
  EXPECT_TRUE(Load()->IsFirstRun());
  EXPECT_EQ(ReadIni(), "[Remember]\nleft=5\n\n");
}

TEST_F(Settings, EverySectionAndListRoundTrips) {
  auto first = Load();
  FillEverything(first->Opt());
  // Every value set by FillEverything goes to disk here; saved keeps that text for comparison
  // after the second save.
  ASSERT_TRUE(first->SaveSettings());
  const std::string saved = ReadIni();

  // A second object reads only what the first one wrote.
  auto second = Load();
  TOptions& o = second->Opt();
  EXPECT_EQ(o.priority, 2);
  EXPECT_EQ(o.sleep_mode, 0);
  EXPECT_EQ(o.server_pass, "s3cret");
  EXPECT_TRUE(o.fullscreen && o.lock_rc && o.no_epgdata);
  EXPECT_FALSE(o.draganddrop);
  EXPECT_EQ(o.delay_between_epgdata, 1500);
  EXPECT_EQ(o.epg_refreshhours, 4);
  EXPECT_TRUE(o.log_epg && o.log_http_answers);
  EXPECT_EQ(o.timeshift_path, "/var/tmp/");
  EXPECT_EQ(o.custom_comppreset_index, 2);
  EXPECT_EQ(o.left, 424);
  EXPECT_TRUE(o.videoonly);
  EXPECT_EQ(o.last_bouquet, 3);
  // Checked with ASSERT because Get(1) below needs the second box.
  ASSERT_EQ(o.Boxes.Count(), 2);
  auto box = o.Boxes.Get(0);
  EXPECT_EQ(box->name, "Wohnzimmer");
  EXPECT_EQ(box->pass, "dreambox");
  EXPECT_EQ(box->telnet_pass, "tpass");
  EXPECT_EQ(box->VLC->vlcpass, "vpass");
  EXPECT_EQ(box->stream_type, 1);
  EXPECT_EQ(box->VLC->comppreset_online, 1);
  EXPECT_EQ(o.Boxes.Get(1)->name, "Kinderzimmer");
  EXPECT_EQ(o.Boxes.Get(1)->Index, 1);
  EXPECT_EQ(o.Servers.Get(0)->pass, "serverpass");
  // Pointer equality shows the link was resolved to the reloaded list entry.
  EXPECT_EQ(o.Servers.Get(0)->comppreset, o.GetCompPreset(2));
  EXPECT_EQ(o.Recording.RecPresets.Get(0)->comp_preset_radio, o.GetCompPreset(1));
  EXPECT_FALSE(o.Recording.RecPresets.Get(0)->with_playback);
  EXPECT_EQ(o.GetCompPreset(1)->vscale, "0,45");
  EXPECT_FALSE(o.GetCompPreset(1)->aallchannels);
  ASSERT_EQ(o.Recording.Timers.Count(), 1);
  auto timer = o.Recording.Timers.Get(0);
  EXPECT_EQ(timer->name, "Tatort");
  EXPECT_EQ(timer->kelbo, 1);
  EXPECT_EQ(timer->repeat_weekdays, "65");
  EXPECT_DOUBLE_EQ(timer->start_datetime, EncodeDateTime(2026, 12, 20, 20, 15));
  EXPECT_EQ(timer->recpreset, o.Recording.GetRecPreset(0));

  // Written again, the file holds the same but for fresh encryption nonces.
  ASSERT_TRUE(second->SaveSettings());
  // MaskProtected hides the parts that legitimately change between saves; SortedSections hides the
  // reordering of sections.
  EXPECT_EQ(SortedSections(MaskProtected(ReadIni())), SortedSections(MaskProtected(saved)));
}

TEST_F(Settings, PasswordsAreStoredProtectedAndPlainOnesStillRead) {
  auto s = Load();
  s->Opt().Boxes.Get(0)->pass = "dreambox";
  s->Opt().server_pass = "s3cret";
  ASSERT_TRUE(s->SaveSettings());
  std::string text = ReadIni();
  // Neither secret may appear in the file as plain text.
  EXPECT_EQ(text.find("dreambox"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // Both protected values start with the "enc:" mark; the "\n" anchors the match to the start of a
  // key.
  EXPECT_NE(text.find("\npass=enc:"), std::string::npos);
  EXPECT_NE(text.find("\nserver_pass=enc:"), std::string::npos);

  // A value that cannot be read is no password, never the empty one (the
  // server would let anyone in with it): it reads as unreadable and keeps
  // what was stored.
  struct Case {
    const char *name, *stored, *expected;
    bool unreadable;
  } const kCases[] = {
      {"plain text of an older file", "oldpass", "oldpass", false},
      {"empty", "", "", false},
      {"damaged protected value", "enc:AAAA", "", true},
      {"not base64", "enc:%%%", "", true},
      {"the mark alone", "enc:", "", true},
  };
  // Each case writes Box_0's pass straight into the file, then reloads from scratch.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TIniFile ini(IniPath());
    ini.WriteString("Box_0", "pass", c.stored);
    ASSERT_TRUE(ini.UpdateFile());
    const std::string pass = Load()->Opt().Boxes.Get(0)->pass;
    // For unreadable cases the loaded value is a marker; UnreadableSecretStored gives back the
    // stored text, so "enc:AAAA" must come back as "enc:AAAA".
    EXPECT_EQ(IsUnreadableSecret(pass), c.unreadable);
    EXPECT_EQ(c.unreadable ? std::string(UnreadableSecretStored(pass)) : pass,
              c.unreadable ? c.stored : c.expected);
  }
}

TEST_F(Settings, WithoutProtectionTheOldStoredPasswordIsKept) {
  {
    TIniFile ini(IniPath());
    // A [General] section makes the later load a normal load rather than a first run.
    ini.WriteString("General", "mode", "live");
    ini.WriteString("General", "server_pass", "enc:previous");
    ASSERT_TRUE(ini.UpdateFile());
  }
  // A plain file where the key's folder should be: no key can be made.
  std::ofstream(Folder.File("share")) << "x";
  auto s = Load();
  s->Opt().server_pass = "new secret";
  // The save still succeeds even though no key exists to protect the new password.
  ASSERT_TRUE(s->SaveSettings());
  std::string text = ReadIni();
  // The earlier protected value stays in place, and the new password is never written as plain
  // text.
  EXPECT_NE(text.find("server_pass=enc:previous\n"), std::string::npos);
  EXPECT_EQ(text.find("new secret"), std::string::npos);
}

TEST_F(Settings, UnknownWordsAndBadNumbersKeepTheirValues) {
  // Each value is malformed or an unknown word, so each check shows which fallback the reader
  // takes.
  WriteIni(
      "[General]\nmode=client\npriority=NORMAL\nsleep_mode=power off\nkelbo_index=1\n"
      "server_index=7\ntimerlist_cols=\n[Advanced]\ndelay_after_zapto=abc\n"
      "timeout_http=0x2710\n[Counter]\nkelbo_count=1\n[Box_0]\nstream_type=UDP\n"
      "interface=Lumivo_neutrinohd.DLL\n");
  auto s = Load();
  TOptions& o = s->Opt();
  EXPECT_EQ(o.mode, pmClient);
  // Words are matched case-sensitively, so NORMAL leaves the default 1.
  EXPECT_EQ(o.priority, 1) << "NORMAL is not the word normal";
  EXPECT_EQ(o.sleep_mode, 1);
  // kelbo_index=1 is ignored because the mode read just before it is client.
  EXPECT_EQ(o.kelbo_index, 0) << "not read in client mode";
  EXPECT_EQ(o.server_index, 7);
  // "abc" isn't a number, so the default 200 stays.
  EXPECT_EQ(o.delay_after_zapto, 200);
  // Hexadecimal isn't accepted; the default 10000 stays.
  EXPECT_EQ(o.timeout_http, 10000);
  // An empty column list is replaced by the full default list.
  EXPECT_EQ(o.timerlist_cols,
            "Start Time,End Time,Name,Channel,Bouquet,Box,Typ,Offset Time,Audio,Preset,Repeat,"
            "Repeat Count");
  ASSERT_EQ(o.Boxes.Count(), 1) << "boxes are read at the first load, while mode is live";
  // "UDP" is no known stream type, so the box keeps type 0.
  EXPECT_EQ(o.Boxes.Get(0)->stream_type, 0);
  // The stored library name's ".DLL" ending is read as ".so".
  EXPECT_EQ(o.Boxes.Get(0)->interface, "Lumivo_neutrinohd.so");
  EXPECT_EQ(o.CurrentBox(), o.Boxes.Get(0));

  // A later load in client mode leaves the boxes and mode alone.
  s->IniFile().WriteString("General", "mode", "server");
  s->IniFile().WriteString("Box_0", "name", "changed");
  // On this reload, mode stays client and the boxes keep their loaded values.
  s->LoadSettings(false);
  EXPECT_EQ(o.mode, pmClient);
  EXPECT_EQ(o.Boxes.Get(0)->name, "My Box");
}

TEST_F(Settings, AWrongPcAddressIsReplacedByTheFirstAddress) {
  std::vector<std::string> ips;
  ASSERT_TRUE(GetLocalIPs(ips));
  ASSERT_FALSE(ips.empty());
  // This address is expected not to belong to any local interface.
  WriteIni("[General]\nip_pc=10.255.255.254\n");
  auto s = Load();
  // The load replaces it with the first address GetLocalIPs reports.
  EXPECT_EQ(s->Opt().ip_pc, ips.front());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "IP(PC) is wrong in Lumivo.ini!\r\nLumivo will select: " + ips.front() + "!");
  // The replacement is also written into the in-memory store.
  EXPECT_EQ(s->IniFile().ReadString("General", "ip_pc", ""), ips.front());

  Messages.clear();
  WriteIni("[General]\nip_pc=127.0.0.1\n");
  EXPECT_EQ(Load()->Opt().ip_pc, "127.0.0.1");
  // An address the check accepts is kept as written, and no message is shown.
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Settings, ARememberedStateIsReadOnlyWhenWanted) {
  WriteIni("[General]\nrememberstate=0\n[Remember]\nleft=100\nvolume=50\n");
  // With rememberstate off, [Remember] is ignored and left keeps its default 0.
  EXPECT_EQ(Load()->Opt().left, 0);
  WriteIni("[General]\nrememberstate=1\n[Remember]\nleft=100\nvolume=50\n");
  auto s = Load();
  EXPECT_EQ(s->Opt().left, 100);
  EXPECT_EQ(s->Opt().volume, 50);
  // SaveSettings calls this hook to pick up the window state, so the 7 ends up on disk.
  s->TakeWindowState = [](TOptions& o) { o.left = 7; };
  ASSERT_TRUE(s->SaveSettings());
  EXPECT_EQ(TIniFile(IniPath()).ReadInteger("Remember", "left", 0), 7);
}

TEST_F(Settings, AReadOnlyFileIsNeitherWrittenNorTidied) {
  auto s = Load();
  // The first save creates the file, so chmod has something to act on.
  ASSERT_TRUE(s->SaveSettings());
  chmod(IniPath().c_str(), 0444);
  const std::string before = ReadIni();
  s->Opt().osdshowtime = "1";
  // The save reports failure, and the file stays byte-identical even though a value changed in
  // memory.
  EXPECT_FALSE(s->SaveSettings());
  EXPECT_EQ(ReadIni(), before);
}

TEST_F(Settings, ADefaultPresetLinkPastTheListIsNoLink) {
  auto s = Load();
  ASSERT_TRUE(s->SaveSettings());
  // Index 9 lies past the three compression presets.
  s->IniFile().WriteInteger("General", "comppreset_default_index", 9);
  s->IniFile().WriteInteger("General", "recpreset_default_index", 0);
  s->LoadSettings(false);
  // An index past the list gives no link, while index 0 of the recording presets still resolves.
  EXPECT_EQ(s->Opt().DefaultCompPreset, nullptr);
  EXPECT_EQ(s->Opt().DefaultRecPreset, s->Opt().Recording.GetRecPreset(0));
  // A missing link is written back as index 0, not left at 9 and not removed.
  WriteGeneralOptions(s->IniFile(), s->Opt());
  EXPECT_EQ(s->IniFile().ReadInteger("General", "comppreset_default_index", -1), 0);
}

TEST_F(Settings, TheLogSwitchesFollowTheSettings) {
  WriteIni("[General]\nno_logging=1\n[Advanced]\nlog_epg=1\nlog_udp=0\n");
  auto s = Load();
  // The load publishes no_logging, log_epg and log_udp into the global LogSwitches.
  EXPECT_TRUE(LogSwitches.SettingsReady);
  EXPECT_TRUE(LogSwitches.NoLogging);
  EXPECT_TRUE(LogSwitches.LogEpg);
  EXPECT_FALSE(LogSwitches.LogUdp);
  // Destroying the settings object clears SettingsReady and resets the global Options pointer.
  s.reset();
  EXPECT_FALSE(LogSwitches.SettingsReady);
  EXPECT_EQ(Options, nullptr);
}
