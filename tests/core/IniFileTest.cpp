#include "IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "OptionsSections.h"
#include "TempFolder.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(IniFile, ReadsSectionsKeysAndValuesAsStored) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  WriteText(path,
            "orphan=1\r\n"
            "[General]\r\n"
            "; a comment\r\n"
            "\r\n"
            "Server_Port=31327\r\n"
            "custom_mrl=http:{mux=ts,dst=a=b}\r\n"
            "spaced= two words  \r\n"
            "no equals sign\r\n"
            "[general]\n"
            "late=yes\n"
            "[Box_0]\n"
            "name=Wohnzimmer");
  TIniFile ini(path);
  struct Case {
    const char *section, *key, *expected;
  } const kCases[] = {
      {"General", "server_port", "31327"},
      {"GENERAL", "SERVER_PORT", "31327"},
      {"General", "custom_mrl", "http:{mux=ts,dst=a=b}"},
      {"General", "spaced", " two words  "},
      {"General", "late", "yes"},
      {"Box_0", "name", "Wohnzimmer"},
      {"General", "orphan", "<default>"},
      {"General", "; a comment", "<default>"},
      {"Missing", "key", "<default>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected);
  }
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Box_0"}));
}

TEST(IniFile, ReadsIntegersBooleansAndDateTimes) {
  TIniFile ini("/nonexistent/Lumivo.ini");
  struct IntCase {
    const char* value;
    int32_t expected;
  } const kInts[] = {
      {"12", 12},     {"-5", -5},        {" 7", 7},         {"0x1F", 31},
      {"0X10", 16},   {"$FF", 255},      {"$FFFFFFFF", -1}, {"2147483647", 2147483647},
      {"2147483648", -99}, {"abc", -99}, {"1.5", -99},      {"", -99},
      {"0x", -99},    {"12abc", -99},    {"--1", -99},
  };
  for (const auto& c : kInts) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "i", c.value);
    EXPECT_EQ(ini.ReadInteger("S", "i", -99), c.expected);
  }
  struct BoolCase {
    const char* value;
    bool expected;
  } const kBools[] = {{"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"yes", true}};
  for (const auto& c : kBools) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "b", c.value);
    EXPECT_EQ(ini.ReadBool("S", "b", true), c.expected);
  }
  EXPECT_FALSE(ini.ReadBool("S", "absent", false));

  const TDateTime fallback = 1.5;
  struct DateCase {
    const char* value;
    TDateTime expected;
  } const kDates[] = {
      {"24.12.2026 20:15:30", EncodeDateTime(2026, 12, 24, 20, 15, 30)},
      {"24.12.2026 20:15", EncodeDateTime(2026, 12, 24, 20, 15, 0)},
      {"24.12.2026", EncodeDateTime(2026, 12, 24)},
      {"2026-12-24T20:15:30", EncodeDateTime(2026, 12, 24, 20, 15, 30)},
      {"2026-12-24 20:15:30", EncodeDateTime(2026, 12, 24, 20, 15, 30)},
      {"31.02.2026 10:00:00", fallback},
      {"24.12.2026 25:00:00", fallback},
      {"12/24/2026 20:15", fallback},
      {"", fallback},
  };
  for (const auto& c : kDates) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "d", c.value);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", fallback), c.expected);
  }
  TDateTime t = EncodeDateTime(2027, 1, 2, 3, 4, 5);
  ini.WriteDateTime("S", "d", t);
  EXPECT_EQ(ini.ReadString("S", "d", ""), "02.01.2027 03:04:05");
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", 0), t);
}

TEST(IniFile, WritesTheWholeStoreAtomicallyForTheOwnerOnly) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  WriteText(path, "[B]\nx=old\n");
  TIniFile ini(path);
  ini.WriteString("A", "k", "v");
  ini.WriteInteger("B", "x", 42);
  ini.WriteBool("B", "flag", true);
  ini.WriteString("B", "evil", "line\nbreak\rhere");
  ini.WriteString("C", "gone", "1");
  ini.EraseSection("c");
  EXPECT_FALSE(ini.SectionExists("C"));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText(path), "[B]\nx=42\nflag=1\nevil=line break here\n\n[A]\nk=v\n\n");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.Path)) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
  TIniFile missingFolder(folder.File("missing/Lumivo.ini"));
  EXPECT_FALSE(missingFolder.UpdateFile());
}

TEST(IniFile, AFileFromWindowsIsReadAsWindows1252) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  WriteText(path, "[Box_0]\r\nname=Gr\xFC\xDF" "e \x80\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Box_0", "name", ""), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  WriteText(path, "[Box_0]\nname=Gr\xC3\xBC\xC3\x9F" "e\n");
  EXPECT_EQ(TIniFile(path).ReadString("Box_0", "name", ""), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(IniFile, ReadOnlyIsDecidedByTheModeBits) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  EXPECT_FALSE(IsReadOnlyFile(path));
  WriteText(path, "[General]\n");
  EXPECT_FALSE(IsReadOnlyFile(path));
  chmod(path.c_str(), 0444);
  EXPECT_TRUE(IsReadOnlyFile(path));
}

TEST(TidyIniFile, LeavesOneEmptyLineBeforeEachLaterSection) {
  struct Case {
    const char *name, *input, *expected;
  } const kCases[] = {
      {"header glued to the line before", "[A]\nx=1\n[B]\ny=2\n", "[A]\nx=1\n\n[B]\ny=2\n"},
      {"three empty lines shrink to one", "[A]\nx=1\n\n\n\n[B]\n", "[A]\nx=1\n\n[B]\n"},
      {"already tidy", "[A]\nx=1\n\n[B]\ny=2\n\n", "[A]\nx=1\n\n[B]\ny=2\n\n"},
      {"empty first line, header second", "\n[A]\nx=1\n", "\n[A]\nx=1\n"},
      {"the first line is never looked at", "[A]\n[B]\n", "[A]\n\n[B]\n"},
      {"CR LF lines", "[A]\r\nx=1\r\n[B]\r\n", "[A]\nx=1\n\n[B]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string path = folder.File("Lumivo.ini");
    WriteText(path, c.input);
    TidyIniFile(path);
    EXPECT_EQ(ReadText(path), c.expected);
  }
  TidyIniFile("/nonexistent/Lumivo.ini");  // nothing to do, no error
}
