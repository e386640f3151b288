// Settings files that were damaged, hand-edited or made to hurt: what the
// program reads from them at start, what it writes back, and the settings
// around them that must come through untouched.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "Log.h"
#include "ProtectedText.h"
#include "SettingsFixture.h"
#include "SettingsLists.h"

namespace {

using namespace std::chrono_literals;

// Settings that every hostile file below also holds, and that must read and
// write back as they stand whatever else the file does.
const char kKept[] =
    "[General]\nmode=live\nserver_port=31400\nserver_user=peer\nosdshowtime=4321\n"
    "[Advanced]\ntimeout_http=7000\n"
    "[Counter]\nkelbo_count=1\nserver_count=1\ncomppreset_count=1\n"
    "[Box_0]\nname=Keep\nip=127.0.0.2\nport=8081\n"
    "[Server_0]\nname=Peer server\nip=127.0.0.3\n"
    "[CompPreset_0]\nname=Keep preset\n";

void ExpectKept(const TOptions& o) {
  EXPECT_EQ(o.server_port, "31400");
  EXPECT_EQ(o.server_user, "peer");
  EXPECT_EQ(o.osdshowtime, "4321");
  EXPECT_EQ(o.timeout_http, 7000);
  ASSERT_GE(o.Boxes.Count(), 1);
  EXPECT_EQ(o.Boxes.Get(0)->name, "Keep");
  EXPECT_EQ(o.Boxes.Get(0)->ip, "127.0.0.2");
  EXPECT_EQ(o.Boxes.Get(0)->port, "8081");
  ASSERT_GE(o.Servers.Count(), 1);
  EXPECT_EQ(o.Servers.Get(0)->ip, "127.0.0.3");
  ASSERT_GE(o.CompPresets.Count(), 1);
  EXPECT_EQ(o.CompPresets.Get(0)->name, "Keep preset");
}

// One item in each of the five lists, the box with its login.
void OneOfEachListKept(TSettings& s) {
  const TOptions& o = s.Opt();
  EXPECT_EQ(o.Boxes.Count(), 1);
  EXPECT_EQ(o.Servers.Count(), 1);
  EXPECT_EQ(o.CompPresets.Count(), 1);
  ASSERT_EQ(o.Recording.RecPresets.Count(), 1);
  EXPECT_EQ(o.Recording.RecPresets.Get(0)->name, "r");
  ASSERT_EQ(o.Recording.Timers.Count(), 1);
  EXPECT_EQ(o.Recording.Timers.Get(0)->name, "t");
  for (int32_t count : {o.kelbo_count, o.server_count, o.comppreset_count, o.recpreset_count,
                        o.rectimer_count})
    EXPECT_EQ(count, 1);
  ASSERT_GE(o.Boxes.Count(), 1);
  EXPECT_EQ(o.Boxes.Get(0)->user, "keeper");
  EXPECT_EQ(o.Boxes.Get(0)->pass, "box secret");
}

// The written file counts one item of each list and holds its sections.
void OneOfEachListCounted(const std::string& File) {
  const TIniFile ini(File);
  for (const char* key :
       {"kelbo_count", "server_count", "comppreset_count", "recpreset_count", "rectimer_count"})
    EXPECT_EQ(ini.ReadString("Counter", key, "?"), "1") << key;
  for (const char* section : {"Box_0", "Server_0", "CompPreset_0", "RecPreset_0", "RecordTimer_0"})
    EXPECT_TRUE(ini.SectionExists(section)) << section;
  EXPECT_EQ(ini.ReadString("Box_0", "user", ""), "keeper");
}

// Replaces the first From in File by To.
void EditFile(const std::string& File, const std::string& From, const std::string& To) {
  std::string text = ReadFile(File);
  const size_t at = text.find(From);
  ASSERT_NE(at, std::string::npos) << From;
  text.replace(at, From.size(), To);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << text;
}

// The written file counts the kept box and holds it whole.
void BoxKeptAndCounted(const std::string& File) {
  const TIniFile ini(File);
  EXPECT_EQ(ini.ReadString("Counter", "kelbo_count", "?"), "1");
  EXPECT_EQ(ini.ReadString("Box_0", "name", ""), "Keep");
  EXPECT_EQ(ini.ReadString("Box_0", "ip", ""), "127.0.0.2");
  EXPECT_EQ(ini.ReadString("Box_0", "port", ""), "8081");
}

class HostileSettings : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
  }
  void TearDown() override {
    CloseLog();
    SettingsFixture::TearDown();
  }
  std::string Logged() const { return ReadFile(Folder.File("Lumivo.log")); }
  static size_t Count(const std::string& Text, const std::string& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
  }
};

// Point the settings file at another one, through a link.
void LinkSettings(const std::string& IniPath) {
  const std::string target = IniPath + ".real";
  std::filesystem::rename(IniPath, target);
  std::filesystem::create_symlink(target, IniPath);
}

std::string ManyKeys(const char* Section, int Count) {
  std::string text = std::string("[") + Section + "]\n";
  for (int i = 0; i < Count; ++i) text += "junk" + std::to_string(i) + "=x\n";
  return text;
}

// Each file: kKept plus the hostile part. After the load (as at start, in
// well under the bound even under sanitizers on a busy machine: the former
// reader took 21 s and gigabytes on a runaway count, minutes on the keys) and again after the settings
// were saved and loaded anew, Check holds and kKept's settings are there.
TEST_F(HostileSettings, DamagedFilesLoadFastAndWriteBackWhole) {
  struct Case {
    const char* Name;
    std::string Text;                             // after kKept
    std::function<void(const std::string&)> Prepare;  // the file's path
    std::function<void(TSettings&)> Check;        // after load and after reload
    std::function<void(const std::string&)> CheckFile;  // the written file
    const char* Logs;  // a line the load logs; null: none expected
    std::chrono::seconds Bound = 2s;  // for the load
  };
  const Case kCases[] = {
      {"runaway counts with one section of each list",
       "[Counter]\nkelbo_count=2147483647\nrectimer_count=2147483647\nserver_count=99999999\n"
       "comppreset_count=2147483647\nrecpreset_count=100000\n"
       "[RecPreset_0]\nname=r\n[RecordTimer_0]\nname=t\n",
       nullptr,
       [](TSettings& s) {
         const TOptions& o = s.Opt();
         EXPECT_EQ(o.Boxes.Count(), 1);
         EXPECT_EQ(o.Servers.Count(), 1);
         EXPECT_EQ(o.CompPresets.Count(), 1);
         EXPECT_EQ(o.Recording.RecPresets.Count(), 1);
         EXPECT_EQ(o.Recording.Timers.Count(), 1);
         for (int32_t count : {o.kelbo_count, o.server_count, o.comppreset_count,
                               o.recpreset_count, o.rectimer_count})
           EXPECT_EQ(count, 1);
       },
       [](const std::string& File) {
         const TIniFile ini(File);
         for (const char* key : {"kelbo_count", "server_count", "comppreset_count",
                                 "recpreset_count", "rectimer_count"})
           EXPECT_EQ(ini.ReadInteger("Counter", key, -1), 1) << key;
       },
       "[Counter] kelbo_count=2147483647 is more than the file holds: 1 read"},
      {"negative counts with one section of each list",
       "[Counter]\nkelbo_count=-5\nrectimer_count=-1\nserver_count=-2147483648\n"
       "comppreset_count=-7\nrecpreset_count=-1\n"
       "[Box_0]\nuser=keeper\npass=box secret\n[RecPreset_0]\nname=r\n[RecordTimer_0]\nname=t\n",
       nullptr, OneOfEachListKept, OneOfEachListCounted,
       "[Counter] kelbo_count=-5 is no count: the 1 [Box_<n>] sections the file holds are read"},
      {"counts that are no number with one section of each list",
       "[Counter]\nkelbo_count=many\nrectimer_count=\nserver_count=1.5\ncomppreset_count=0x\n"
       "recpreset_count=2 boxes\n"
       "[Box_0]\nuser=keeper\npass=box secret\n[RecPreset_0]\nname=r\n[RecordTimer_0]\nname=t\n",
       nullptr, OneOfEachListKept, OneOfEachListCounted,
       "[Counter] server_count=1.5 is no count: the 1 [Server_<n>] sections the file holds are read"},
      {"the box count's line removed", "",
       [](const std::string& File) { EditFile(File, "kelbo_count=1\n", ""); }, nullptr, BoxKeptAndCounted,
       "[Counter] kelbo_count is missing: the 1 [Box_<n>] sections the file holds are read"},
      {"junk bytes in the box count's key", "",
       [](const std::string& File) { EditFile(File, "kelbo_count=", "kel\x01\xff" "bo_count="); },
       nullptr, BoxKeptAndCounted,
       "[Counter] kelbo_count is missing: the 1 [Box_<n>] sections the file holds are read"},
      {"counts that are missing, with sections of their lists",
       "[RecPreset_0]\nname=r\n[RecordTimer_0]\nname=t\n", nullptr,
       [](TSettings& s) {
         const TOptions& o = s.Opt();
         ASSERT_EQ(o.Recording.RecPresets.Count(), 1);
         EXPECT_EQ(o.Recording.RecPresets.Get(0)->name, "r");
         ASSERT_EQ(o.Recording.Timers.Count(), 1);
         EXPECT_EQ(o.Recording.Timers.Get(0)->name, "t");
       },
       [](const std::string& File) {
         const TIniFile ini(File);
         EXPECT_EQ(ini.ReadString("Counter", "recpreset_count", "?"), "1");
         EXPECT_EQ(ini.ReadString("Counter", "rectimer_count", "?"), "1");
         EXPECT_EQ(ini.ReadString("RecPreset_0", "name", ""), "r") << "nothing stored is deleted";
         EXPECT_EQ(ini.ReadString("RecordTimer_0", "name", ""), "t");
       },
       "[Counter] recpreset_count is missing: the 1 [RecPreset_<n>] sections the file holds are "
       "read"},
      {"more boxes and servers than any list holds",
       [] {
         std::string text = "[Counter]\nkelbo_count=1500\nserver_count=2000\n";
         for (int i = 1; i < 1500; ++i) text += "[Box_" + std::to_string(i) + "]\nname=b\n";
         for (int i = 1; i < 1001; ++i) text += "[Server_" + std::to_string(i) + "]\nname=s\n";
         return text;
       }(),
       nullptr,
       [](TSettings& s) {
         const TOptions& o = s.Opt();
         EXPECT_EQ(o.Boxes.Count(), kMaxBoxes);
         EXPECT_EQ(o.Servers.Count(), kMaxServers);
       },
       [](const std::string& File) {
         const TIniFile ini(File);
         EXPECT_EQ(ini.ReadInteger("Counter", "kelbo_count", -1), kMaxBoxes);
         EXPECT_FALSE(ini.SectionExists("Box_1000")) << "no section past the count lingers";
         EXPECT_FALSE(ini.SectionExists("Server_1000"));
       },
       "[Counter] kelbo_count=1500 is past the limit of 1000: 1000 read", 5s},
      {"200,000 keys in one section", ManyKeys("General", 200000), nullptr,
       [](TSettings& s) {
         const std::vector<std::string> keys = s.IniFile().ReadSection("General");
         ASSERT_GE(keys.size(), 200004u);
         EXPECT_EQ(keys[4], "junk0") << "keys keep their order";
       },
       [](const std::string& File) {
         const TIniFile ini(File);
         EXPECT_EQ(ini.ReadString("General", "junk199999", ""), "x") << "unknown keys survive";
       },
       nullptr, 20s},
      {"settings file linked from elsewhere", "", LinkSettings, nullptr,
       [](const std::string& File) {
         EXPECT_TRUE(std::filesystem::is_symlink(File));
         const TIniFile ini(File + ".real");
         EXPECT_EQ(ini.ReadString("General", "server_port", ""), "31400");
         EXPECT_TRUE(ini.SectionExists("Remember"));
       },
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(IniPath());
    std::filesystem::remove(IniPath() + ".real");
    WriteIni(std::string(kKept) + c.Text);
    if (c.Prepare) c.Prepare(IniPath());

    const auto start = std::chrono::steady_clock::now();
    auto s = Load();
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.Bound);
    ExpectKept(s->Opt());
    if (c.Check) c.Check(*s);
    if (c.Logs) {
      EXPECT_NE(Logged().find(c.Logs), std::string::npos) << Logged().substr(0, 2000);
    }

    ASSERT_TRUE(s->SaveSettings());
    if (c.CheckFile) c.CheckFile(IniPath());
    auto again = Load();
    ExpectKept(again->Opt());
    if (c.Check) c.Check(*again);
  }
}

// Stored password values that cannot be read: a damaged one, the mark
// alone, and good ones whose key is gone or cut short. Each is no password:
// it never reads as empty, the log says so once, and every way the program
// writes the file keeps the stored value until the user sets a new one.
TEST_F(HostileSettings, AnUnreadablePasswordIsNoneAndIsKeptAsStored) {
  const std::string key = ProtectionKeyFile();
  struct Case {
    const char* Name;
    const char* Stored;  // null: a good value made with the key now
    std::function<void()> Damage;
  } const kCases[] = {
      {"damaged value", "enc:AAAAgarbage==", nullptr},
      {"the mark alone", "enc:", nullptr},
      {"key file gone", nullptr, [&] { std::filesystem::remove(key); }},
      {"key file cut short", nullptr, [&] { std::filesystem::resize_file(key, 16); }},
  };
  const char kLine[] = "ERROR: server password cannot be read, set it again in Options";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string v = c.Stored ? c.Stored : *ProtectText("real password");
    const std::string keyBytes = ReadFile(key);
    WriteIni(std::string(kKept) + "[General]\nserver_pass=" + v + "\n[Box_0]\npass=" + v +
             "\ntelnet_pass=" + v + "\nvlcpass=" + v + "\n[Server_0]\npass=" + v + "\n");
    if (c.Damage) c.Damage();
    const size_t linesBefore = Count(Logged(), kLine);

    auto s = Load();
    auto check = [&](const TOptions& o) {
      const auto& box = *o.Boxes.Get(0);
      for (const std::string& pass : {o.server_pass, box.pass, box.telnet_pass,
                                      box.VLC->vlcpass, o.Servers.Get(0)->pass}) {
        EXPECT_TRUE(IsUnreadableSecret(pass));
        EXPECT_EQ(UnreadableSecretStored(pass), v);
      }
      ExpectKept(o);
    };
    check(s->Opt());
    Load();  // the options dialog's re-read, say
    EXPECT_EQ(Count(Logged(), kLine), linesBefore + 1) << "said once";
    EXPECT_NE(Logged().find("ERROR: [Box_0] telnet_pass cannot be read"), std::string::npos);

    // The close writes the store as it stands; the dialog's OK all sections.
    ASSERT_TRUE(s->IniFile().UpdateFile());
    check(Load()->Opt());
    ASSERT_TRUE(s->SaveSettings());
    const TIniFile written(IniPath());
    EXPECT_EQ(written.ReadString("General", "server_pass", "?"), v);
    EXPECT_EQ(written.ReadString("Box_0", "pass", "?"), v);
    EXPECT_EQ(written.ReadString("Server_0", "pass", "?"), v);
    check(Load()->Opt());

    // A password the user sets again is stored protected and reads back.
    s->Opt().server_pass = "set again";
    ASSERT_TRUE(s->SaveSettings());
    auto after = Load();
    EXPECT_EQ(after->Opt().server_pass, "set again");
    EXPECT_TRUE(IsUnreadableSecret(after->Opt().Boxes.Get(0)->pass)) << "the others still wait";

    // The next case starts from the test's own key again.
    std::filesystem::create_directories(std::filesystem::path(key).parent_path());
    std::ofstream(key, std::ios::binary | std::ios::trunc) << keyBytes;
  }
}

// A password typed into the file by hand reads as it stands and goes out
// protected the next time the program writes the file, also when that
// write is only the store at close.
TEST_F(HostileSettings, APlainPasswordInTheFileIsStoredProtectedAtTheNextWrite) {
  WriteIni(std::string(kKept) + "[General]\nserver_pass=hand typed 1\n[Box_0]\npass=hand typed 2\n"
                                "[Server_0]\npass=hand typed 3\n");
  auto s = Load();
  EXPECT_EQ(s->Opt().server_pass, "hand typed 1");
  EXPECT_EQ(s->Opt().Boxes.Get(0)->pass, "hand typed 2");
  EXPECT_EQ(s->Opt().Servers.Get(0)->pass, "hand typed 3");
  ASSERT_TRUE(s->IniFile().UpdateFile());
  const std::string text = ReadIni();
  EXPECT_EQ(text.find("hand typed"), std::string::npos) << text;
  EXPECT_NE(text.find("\nserver_pass=enc:"), std::string::npos);
  auto again = Load();
  EXPECT_EQ(again->Opt().server_pass, "hand typed 1");
  EXPECT_EQ(again->Opt().Boxes.Get(0)->pass, "hand typed 2");
  EXPECT_EQ(again->Opt().Servers.Get(0)->pass, "hand typed 3");
  ExpectKept(again->Opt());
}

}  // namespace
