/*
 * Tests TIniFile, an in-memory store of sections, keys and string values loaded from an ini file,
 * along with the helpers TidyIniFile, IsReadOnlyFile and WriteFileAtomic. Each test writes its
 * input bytes into a TempFolder with WriteText and then constructs the TIniFile that reads them.
 * It then drives the typed Read and Write accessors, whose changes stay in memory until UpdateFile
 * writes the whole store back. ReadText or stat then checks the exact bytes, the mode bits and
 * that no extra file is left. Section and key names match without regard to case throughout, and
 * order of first appearance is kept.
 */
#include "IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "OptionsSections.h"
#include "TempFolder.h"

namespace {

// Binary mode writes every byte as given, so CR LF pairs and bytes that are not UTF-8 reach the
// file unchanged.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the whole file as raw bytes, so expected strings must spell out each line end exactly.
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
  // The input mixes CR LF and LF line ends and ends without a line break. It contains a key before
  // any header, a comment, an empty line, a line without '=', and a second header spelled
  // "[general]".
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
  // Each case is one lookup; "<default>" marks a key the reader must not have stored.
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
    // The first two cases differ only in case, so both section and key lookup ignore case.
    // custom_mrl keeps every '=' after the first, which shows the line is split at the first '='
    // only. "spaced" keeps its leading and trailing blanks, so values are not trimmed.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected);
  }
  // "[general]" merges into the section first seen as "General", so each section is listed once,
  // in first-seen order and spelling.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Box_0"}));
}

TEST(IniFile, ReadsIntegersBooleansAndDateTimes) {
  // The path does not exist, so the store starts empty and holds only what this test writes.
  // UpdateFile is never called, so nothing touches the disk.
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
  // A leading blank is accepted, and hex is read after 0x, 0X or $. "$FFFFFFFF" is taken as a
  // 32-bit pattern and gives -1, while decimal "2147483648" exceeds INT32_MAX and yields the
  // default. Fractions, trailing letters, an empty value, a bare "0x" and "--1" also fall back to
  // -99.
  for (const auto& c : kInts) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "i", c.value);
    EXPECT_EQ(ini.ReadInteger("S", "i", -99), c.expected);
  }
  struct BoolCase {
    const char* value;
    bool expected;
  } const kBools[] = {{"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"yes", true}};
  // Any nonzero integer counts as true and only "0" as false. "yes" yields true, which here equals
  // the default passed in, so the case does not tell parsing from falling back.
  for (const auto& c : kBools) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "b", c.value);
    EXPECT_EQ(ini.ReadBool("S", "b", true), c.expected);
  }
  EXPECT_FALSE(ini.ReadBool("S", "absent", false));

  // This fallback differs from every valid parse below, so a wrongly accepted date shows up as a
  // mismatch.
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
  // Day-first dotted dates are accepted with hh:mm:ss, hh:mm or no time, and so are ISO dates with
  // 'T' or a space. A 31st of February, hour 25, a slash format and an empty value all return the
  // fallback.
  for (const auto& c : kDates) {
    SCOPED_TRACE(c.value);
    ini.WriteString("S", "d", c.value);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", fallback), c.expected);
  }
  TDateTime t = EncodeDateTime(2027, 1, 2, 3, 4, 5);
  ini.WriteDateTime("S", "d", t);
  // WriteDateTime zero-pads every field in dd.mm.yyyy hh:nn:ss order, so 2 January 2027 03:04:05
  // is stored as "02.01.2027 03:04:05".
  EXPECT_EQ(ini.ReadString("S", "d", ""), "02.01.2027 03:04:05");
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "d", 0), t);
}

TEST(IniFile, WritesTheWholeStoreAtomicallyForTheOwnerOnly) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  WriteText(path, "[B]\nx=old\n");
  TIniFile ini(path);
  // Expected result: section B from the file keeps first place and x is replaced in place. New
  // keys go to the end of B, and section A follows as new. Each CR and each LF inside a value
  // becomes one space, so "line\nbreak\rhere" is written as "line break here".
  ini.WriteString("A", "k", "v");
  ini.WriteInteger("B", "x", 42);
  ini.WriteBool("B", "flag", true);
  ini.WriteString("B", "evil", "line\nbreak\rhere");
  ini.WriteString("C", "gone", "1");
  // Erasing "c" removes "C", so EraseSection matches case-blind, and C never reaches the file.
  ini.EraseSection("c");
  EXPECT_FALSE(ini.SectionExists("C"));
  ASSERT_TRUE(ini.UpdateFile());
  // Every section is followed by one empty line, including the last.
  EXPECT_EQ(ReadText(path), "[B]\nx=42\nflag=1\nevil=line break here\n\n[A]\nk=v\n\n");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mode is 0600 after the write, whatever mode WriteText gave the file before.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.Path)) ++files;
  // Only the ini file remains in the folder, so the temporary file used for the atomic write is
  // gone after UpdateFile.
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
  TIniFile missingFolder(folder.File("missing/Lumivo.ini"));
  // The parent folder is missing, so the write cannot happen and UpdateFile reports false.
  EXPECT_FALSE(missingFolder.UpdateFile());
}

TEST(IniFile, AFileFromWindowsIsReadAsWindows1252) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  WriteText(path, "[Box_0]\r\nname=Gr\xFC\xDF" "e \x80\r\n");
  TIniFile ini(path);
  // Bytes that are not valid UTF-8 are read as Windows-1252 and converted to the UTF-8 bytes
  // expected here.
  EXPECT_EQ(ini.ReadString("Box_0", "name", ""), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  WriteText(path, "[Box_0]\nname=Gr\xC3\xBC\xC3\x9F" "e\n");
  // A fresh TIniFile reads the rewritten file; text that is already UTF-8 is taken as is and not
  // converted a second time.
  EXPECT_EQ(TIniFile(path).ReadString("Box_0", "name", ""), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(IniFile, ReadOnlyIsDecidedByTheModeBits) {
  TempFolder folder;
  std::string path = folder.File("Lumivo.ini");
  // A file that does not exist counts as writable.
  EXPECT_FALSE(IsReadOnlyFile(path));
  WriteText(path, "[General]\n");
  EXPECT_FALSE(IsReadOnlyFile(path));
  // Removing every write bit makes IsReadOnlyFile report true.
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
    // A fresh folder per case keeps one case's output from becoming the next one's input.
    TempFolder folder;
    std::string path = folder.File("Lumivo.ini");
    WriteText(path, c.input);
    TidyIniFile(path);
    EXPECT_EQ(ReadText(path), c.expected);
  }
  // A missing file is left alone and the call returns without throwing.
  TidyIniFile("/nonexistent/Lumivo.ini");  // nothing to do, no error
}

// A settings file kept elsewhere and linked into the data folder stays
// linked when the program writes it: the file at the end of the link takes
// the new text, the temporary file lies beside it.
TEST(IniFile, ALinkedFileStaysALinkAndItsTargetTakesTheText) {
  struct Case {
    const char* name;
    const char* link;    // the link's text, Lumivo.ini -> link
    const char* target;  // the file the text ends in, under the folder
    const char* chain;   // a second link "real/hop -> Lumivo.ini" when set
  } const kCases[] = {
      {"relative link", "real/Lumivo.ini", "real/Lumivo.ini", nullptr},
      {"absolute link", "", "real/Lumivo.ini", nullptr},  // "" : the target's full path
      {"link to a link", "real/hop", "real/Lumivo.ini", "Lumivo.ini"},
      {"link to a file not there yet", "real/new.ini", "real/new.ini", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::filesystem::create_directories(folder / "real");
    const std::string target = folder.File(c.target);
    // In the "not there yet" case the target stays absent, so the write must create it through the
    // link.
    if (std::string(c.target) != "real/new.ini") WriteText(target, "[A]\nold=1\n");
    // The text "Lumivo.ini" of real/hop resolves relative to real/, so the chain ends at
    // real/Lumivo.ini.
    if (c.chain) std::filesystem::create_symlink(c.chain, folder / "real/hop");
    const std::string link = folder.File("Lumivo.ini");
    // Relative link text resolves from the folder holding the link, so "real/Lumivo.ini" points
    // into the subfolder.
    std::filesystem::create_symlink(*c.link ? std::string(c.link) : target, link);

    TIniFile ini(link);
    ini.WriteString("A", "new", "2");
    ASSERT_TRUE(ini.UpdateFile());
    // The write went through the link rather than replacing the link with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    if (c.chain) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder / "real/hop"));
    }
    const std::string expected = std::string(c.target) == "real/new.ini"
                                     ? "[A]\nnew=2\n\n"
                                     : "[A]\nold=1\nnew=2\n\n";
    EXPECT_EQ(ReadText(target), expected);
    struct stat st{};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::recursive_directory_iterator(folder.Path))
      ++files;
    // Entries counted are the link, real/ and the target, plus real/hop in the chain case; any
    // extra entry would be a leftover temporary file.
    EXPECT_EQ(files, c.chain ? 4u : 3u) << "no temporary file is left behind";
  }
}

TEST(IniFile, AFolderInTheFilesPlaceIsNotReplaced) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.dat");
  std::filesystem::create_directories(folder / "Lumivo.dat/inside");
  // errno is cleared so the check below sees only a value set by WriteFileAtomic.
  errno = 0;
  EXPECT_FALSE(WriteFileAtomic(path, "data", 0600));
  EXPECT_EQ(errno, EISDIR);
  // The existing folder and its content survive the refused write.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Lumivo.dat/inside"));
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.Path)) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// Reading and looking up cost the same per key however large a section or
// the file grows: a file of 200,000 keys in one section and 20,000 small
// sections reads in well under the bound (the former reader did not finish
// 200,000 keys in 41 s; the bound is generous for sanitizer builds on a busy
// machine). Order, case-blind matching and repeated keys stay as they were.
TEST(IniFile, ALargeFileReadsInLinearTime) {
  TempFolder folder;
  const std::string path = folder.File("Lumivo.ini");
  constexpr int kKeys = 200000, kSections = 20000;
  std::string text = "[General]\n";
  for (int i = 0; i < kKeys; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  // A second "K7" differs only in case; it changes the value but not the key's place or name. The
  // later "[general]" merges into General and overwrites k8.
  text += "K7=repeated\n[general]\nk8=merged\n";
  for (int i = 0; i < kSections; ++i) text += "[S_" + std::to_string(i) + "]\nname=n" + std::to_string(i) + "\n";
  WriteText(path, text);

  const auto start = std::chrono::steady_clock::now();
  const TIniFile ini(path);
  for (int i = 0; i < kKeys; i += 7)
    ASSERT_EQ(ini.ReadString("General", "k" + std::to_string(i), ""),
              i == 7 ? "repeated" : "v" + std::to_string(i));
  for (int i = 0; i < kSections; i += 3)
    ASSERT_EQ(ini.ReadString("s_" + std::to_string(i), "NAME", ""), "n" + std::to_string(i));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  EXPECT_EQ(ini.ReadString("General", "k8", ""), "merged");
  const std::vector<std::string> keys = ini.ReadSection("General");
  ASSERT_EQ(keys.size(), static_cast<size_t>(kKeys));
  EXPECT_EQ(keys[7], "k7") << "a repeated key keeps its first place and name";
  EXPECT_EQ(keys.back(), "k" + std::to_string(kKeys - 1));
  // General plus S_0 through S_19999 gives 20,001; "[general]" added no entry.
  EXPECT_EQ(ini.ReadSections().size(), static_cast<size_t>(kSections + 1));

  // Erasing sections one by one, as the list writers do, stays cheap too.
  TIniFile copy = ini;
  const auto erase = std::chrono::steady_clock::now();
  for (int i = 0; i < kSections; ++i) copy.EraseSection("S_" + std::to_string(i));
  EXPECT_LT(std::chrono::steady_clock::now() - erase, std::chrono::seconds(20));
  EXPECT_EQ(copy.ReadSections(), std::vector<std::string>{"General"});
  EXPECT_TRUE(ini.SectionExists("S_5")) << "the copy is a store of its own";
  // "K3" deletes "k3", and k4 right after it is still found.
  copy.DeleteKey("General", "K3");
  EXPECT_EQ(copy.ReadString("General", "k4", ""), "v4");
  EXPECT_FALSE(copy.ValueExists("General", "k3"));
  // A deleted key written again is appended at the end of its section rather than restored to its
  // old place.
  copy.WriteString("GENERAL", "k3", "back");
  EXPECT_EQ(copy.ReadSection("General").back(), "k3");
}
