#include "Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>

#include "TextHelpers.h"

TLogSwitches LogSwitches;

namespace {

// LogStream: the open file, or -1. LogSize: its length as this program
// made it (the length at opening plus every byte written since), so the cap
// is checked without asking the file system. LogBusy: held while one caller
// writes a line, and while the file is opened or closed. A plain lock:
// waiting here never runs other code of the caller's thread.
int LogStream = -1;
off_t LogSize = 0;
std::mutex LogBusy;

// The log's cap: a longer file is emptied when it is opened, and a line that
// would take the open file past it empties the file first.
constexpr off_t kLogCap = 500000;

struct TagRow {
  int Category;
  std::string_view Tag;
  std::atomic<bool> TLogSwitches::*Switch;  // null: always written
};

constexpr std::array<TagRow, 13> kTags{{
    {lcFunc, "FUNC  ", nullptr},
    {lcVLC, "VLC   ", nullptr},
    {lcVLCThread, "VLCTRD", &TLogSwitches::LogVlc},
    {lcHTTP, "HTTP  ", nullptr},
    {lcEPG, "EPG   ", &TLogSwitches::LogEpg},
    {lcMsg, "MSG   ", &TLogSwitches::LogMessages},
    {lcMsgDet, "MSGDET", &TLogSwitches::LogMessages},
    {lcTimer, "TIMER ", &TLogSwitches::LogTimer},
    {lcTCP, "TCP   ", nullptr},
    {lcRC, "RC    ", nullptr},
    {lcState, "STATE ", nullptr},
    {lcUDP, "UDP   ", &TLogSwitches::LogUdp},
    {lcDLL, "DLL   ", nullptr},
}};

const TagRow* FindTag(int Category) {
  for (const auto& row : kTags)
    if (row.Category == Category) return &row;
  return nullptr;
}

// "hh:nn:ss:zzz" of the local time now.
std::string TimeStamp() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  char buf[16];
  int ms = static_cast<int>(ts.tv_nsec / 1000000);
  buf[0] = static_cast<char>('0' + local.tm_hour / 10);
  buf[1] = static_cast<char>('0' + local.tm_hour % 10);
  buf[2] = ':';
  buf[3] = static_cast<char>('0' + local.tm_min / 10);
  buf[4] = static_cast<char>('0' + local.tm_min % 10);
  buf[5] = ':';
  buf[6] = static_cast<char>('0' + local.tm_sec / 10 % 10);  // a leap second shows as 60
  buf[7] = static_cast<char>('0' + local.tm_sec % 10);
  buf[8] = ':';
  buf[9] = static_cast<char>('0' + ms / 100);
  buf[10] = static_cast<char>('0' + ms / 10 % 10);
  buf[11] = static_cast<char>('0' + ms % 10);
  return std::string(buf, 12);
}

// Text with its control characters written out, so that one call is one
// line: texts from outside (a peer's request or datagram, a box's answer, a
// file name) cannot end an entry and start one of their own. CR and LF read
// "\r" and "\n", every other control character and DEL "\xNN"; the tab
// stays, it breaks no line. Bytes that are no UTF-8 (a peer's raw request,
// Latin-1 from a box) are written out as "\xNN" too, so the log stays a
// UTF-8 text; well-formed characters (umlauts) stay as they are.
void AppendEscaped(std::string& Line, std::string_view Text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < Text.size();) {
    const char c = Text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const size_t length = Utf8CharLength(Text, i);
      if (length > 0) {
        Line.append(Text.substr(i, length));
        i += length;
        continue;
      }
    }
    ++i;
    if ((byte >= 0x20 && byte < 0x7F) || c == '\t') {
      Line.push_back(c);
    } else if (c == '\r') {
      Line.append("\\r");
    } else if (c == '\n') {
      Line.append("\\n");
    } else {
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      Line.append(escape, sizeof escape);
    }
  }
}

// The bytes written (fewer when the line is lost part-way).
size_t WriteAll(int fd, const std::string& line) {
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the line is lost
    p += n;
    left -= static_cast<size_t>(n);
  }
  return line.size() - left;
}

// Empties the open log, as its opening does with a long file. A file that
// cannot be emptied is written on (a long log is better than none); the next
// try comes after another full cap. O_APPEND puts the next line at the start.
void EmptyLog() {
  (void)!::ftruncate(LogStream, 0);
  LogSize = 0;
}

}  // namespace

std::string_view LogTag(int Category) {
  const TagRow* row = FindTag(Category);
  return row ? row->Tag : std::string_view();
}

void Log(int Category, std::string_view Text, int /*Level*/) {
  if (!LogSwitches.SettingsReady.load() || Text.empty() || LogSwitches.NoLogging.load()) return;
  try {
    std::string line;
    if (Category == lcRaw) {
      line.reserve(Text.size() + 2);
      AppendEscaped(line, Text);
    } else {
      const TagRow* row = FindTag(Category);
      if (row && row->Switch && !(LogSwitches.*(row->Switch)).load()) return;
      std::string_view tag = row ? row->Tag : std::string_view();
      line.reserve(Text.size() + 30);
      line.append(TimeStamp()).append(", ").append(tag).append(", ");
      AppendEscaped(line, Text);
    }
    line.append("\r\n");
    std::lock_guard lock(LogBusy);
    // Before the log file opens (or when it cannot be opened) the line still
    // reaches the terminal, so start-up errors are not lost. Written straight
    // to the descriptor: stdio's buffer could mix lines of two threads.
    if (LogStream < 0) {
      WriteAll(STDERR_FILENO, line);
      return;
    }
    if (LogSize + static_cast<off_t>(line.size()) > kLogCap) EmptyLog();
    LogSize += static_cast<off_t>(WriteAll(LogStream, line));
  } catch (...) {
    // A line that cannot be built is lost; logging never fails its caller.
  }
}

bool OpenLog(const std::string& Path) {
  std::lock_guard lock(LogBusy);
  if (LogStream >= 0) return true;
  int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st{};
  LogSize = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  LogStream = fd;
  if (LogSize > kLogCap) EmptyLog();
  return true;
}

void CloseLog() {
  std::lock_guard lock(LogBusy);
  if (LogStream >= 0) ::close(LogStream);
  LogStream = -1;
}

bool LogIsOpen() {
  std::lock_guard lock(LogBusy);
  return LogStream >= 0;
}
