#include "RecordInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Channel.h"
#include "ChannelProgram.h"
#include "Numbers.h"
#include "SettingsItems.h"
#include "TextHelpers.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMaxDenominator = 1000000000000000000;  // 10^18

// A preset size that stands for "the source's": "0", or nothing at all.
bool IsZeroSize(std::string_view Text) {
  int64_t value = 0;
  return TrimWhite(Text).empty() || (ParseWhole(Text, value, 0, 0, kTypedCount));
}

// A scale as the user typed it ("0,5", "0.75", "1"): Digits / 10^Decimals,
// read exactly, without the locale. False for anything else.
bool ParseScale(std::string_view Text, int64_t& Digits, int64_t& Denominator) {
  const std::string t = TrimWhite(Text);
  Digits = 0;
  Denominator = 1;
  bool anyDigit = false, separator = false;
  int significant = 0;
  for (char c : t) {
    if (c == ',' || c == '.') {
      if (separator) return false;
      separator = true;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (Digits > 0 || c != '0') ++significant;
      if (significant > 12) return false;  // keeps the products below in range
      // Zeros after the separator count nowhere else: 10^18 is int64_t's last.
      if (separator && Denominator > kMaxDenominator / 10) return false;
      Digits = Digits * 10 + (c - '0');
      if (separator) Denominator *= 10;
    } else {
      return false;
    }
  }
  return anyDigit;
}

// Size times the scale, rounded to the nearest whole number, a half to the
// even one; the size itself when the scale is no number; 0 for a size the
// box did not give as a number.
int64_t ScaledSize(std::string_view Size, std::string_view Scale) {
  int64_t size = 0, digits = 0, denominator = 1;
  if (!ParseWhole(Size, size, 0, 999999, kTypedCount)) return 0;
  if (!ParseScale(Scale, digits, denominator)) return size;
  const int64_t product = size * digits;
  int64_t result = product / denominator;
  const int64_t twice = 2 * (product % denominator);
  if (twice > denominator || (twice == denominator && result % 2 != 0)) ++result;
  return result;
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A line as it goes into the file: a line break inside it (a programme's
// long description may hold some) becomes CR LF like every other.
void AppendLine(std::string& Out, const std::string& Line) {
  for (size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Line.size() && Line[i + 1] == '\n') ++i;
      Out += "\r\n";
    } else {
      Out += c;
    }
  }
  Out += "\r\n";
}

}  // namespace

std::string InfoSpanText(TDateTime Span) {
  if (!std::isfinite(Span) || Span <= 0) return "00:00:00";
  // Only the time of day counts; rounded to the millisecond, then cut to
  // the second, as a clock shows it.
  const double fraction = Span - std::floor(Span);
  const int64_t ms = std::llround(fraction * kMsPerDay) % kMsPerDay;
  const int64_t secs = ms / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return text;
}

void AppendCompressionBlock(std::vector<std::string>& Lines, const TChannel& Channel,
                            const TCompPreset* Preset) {
  Lines.emplace_back("[Compression]");
  if (Preset && Channel.TV() && !Preset->vcodec.empty()) {
    const TCompPreset& p = *Preset;
    Lines.push_back("Mux: " + p.mux_tv);
    Lines.push_back("VCodec: " + p.vcodec);
    Lines.push_back("VBitrate: " + p.vbitrate);
    if (!IsZeroSize(p.vwidth) && !IsZeroSize(p.vheight)) {
      Lines.push_back("VResolution: " + p.vwidth + "x" + p.vheight);
    } else {
      const TStreamInfo& info = Channel.StreamInfo;
      Lines.push_back("VScale: " + p.vscale);
      Lines.push_back("VResolution: " + IntText(ScaledSize(info.VideoWidth, p.vscale)) + "x" +
                      IntText(ScaledSize(info.VideoHeight, p.vscale)));
    }
    Lines.push_back("ACodec: " + p.acodec);
    Lines.push_back("ABitrate: " + p.abitrate);
    Lines.push_back("AChannels: " + p.achannels);
    Lines.emplace_back(" ");
  } else if (Preset && !Channel.TV() && !Preset->acodec.empty()) {
    const TCompPreset& p = *Preset;
    Lines.push_back("Mux: " + p.mux_radio);
    Lines.push_back("ACodec: " + p.acodec);
    Lines.push_back("ABitrate: " + p.abitrate);
    Lines.push_back("AChannels: " + p.achannels);
    Lines.emplace_back(" ");
  } else {
    Lines.emplace_back("No Compression (Raw Format)");
    Lines.emplace_back("");
  }
}

void AppendStoppLines(std::vector<std::string>& Lines, TDateTime Elapsed, TDateTime Duration) {
  Lines.insert(Lines.end(), {"[Stopp] ", InfoSpanText(Elapsed), " ", "[Duration] ",
                             InfoSpanText(Duration), " ", " "});
}

void AppendProgramBlock(std::vector<std::string>& Lines, const std::string& TimerName,
                        const TChannelProgram& Program, TDateTime Elapsed) {
  Lines.insert(Lines.end(), {"[Title]", TimerName.empty() ? Program.Title : TimerName, " ",
                             "[Info]", Program.Info1, " ", Program.Info2, " ", "[Start] ",
                             InfoSpanText(Elapsed), " "});
}

void AppendDurationLines(std::vector<std::string>& Lines, TDateTime Duration) {
  Lines.insert(Lines.end(), {"[Duration] ", InfoSpanText(Duration), " ", " "});
}

bool SaveInfoFile(const std::string& Path, const std::vector<std::string>& Lines) {
  if (Path.empty()) return false;
  std::string data;
  for (const auto& line : Lines) AppendLine(data, line);

  // A reader never sees half a file: the text goes to a file beside it
  // that then takes its name.
  const std::string temp = Path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), Path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
