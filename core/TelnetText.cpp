/*
 * Turns raw telnet bytes into plain lines through a byte state machine. TakeByte routes each byte
 * by FState: escape sequences are swallowed, control bytes go to TakeControl, and text bytes go to
 * TakeTextByte. TakeTextByte gathers UTF-8 sequences in FPending, which lives across Feed calls,
 * and falls back to Windows-1252 for bytes that do not fit. All visible text passes through
 * Append, which handles the lone-CR restart and wrapping. EndLine moves the current line into
 * FLines and drops the oldest lines.
 */
#include "TelnetText.h"

namespace {

constexpr uint8_t kBel = 0x07, kBs = 0x08, kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kCan = 0x18,
                  kSub = 0x1A, kEsc = 0x1B, kDel = 0x7F;
constexpr size_t kTabWidth = 8;
// OSC and the other string sequences carry texts (a window title with the
// current folder): they may run longer than a control sequence.
constexpr size_t kMaxStringBytes = 256;
constexpr uint32_t kReplacement = 0xFFFD;

// Windows-1252 at 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t Cp1252(uint8_t B) {
  // Bytes below 0x80 and from 0xA0 up are the same code point (0xE9 is U+00E9). Only 0x80 to 0x9F
  // need the table.
  if (B < 0x80 || B >= 0xA0) return B;
  const uint16_t c = kCp1252High[B - 0x80];
  return c ? c : kReplacement;
}

bool Continuation(uint8_t B) { return (B & 0xC0) == 0x80; }

// The length of the UTF-8 sequence Lead starts; 0 when it starts none.
size_t SequenceLength(uint8_t Lead) {
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  // Continuation bytes, 0xC0, 0xC1 (overlong) and 0xF5 and above start no sequence.
  return 0;
}

// Whether Second may follow Lead (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool SecondFits(uint8_t Lead, uint8_t Second) {
  switch (Lead) {
    // E0 needs A0 or more and F0 needs 90 or more (no overlong forms), ED stops at 9F (no
    // surrogates), F4 stops at 8F (nothing above U+10FFFF).
    case 0xE0: return Second >= 0xA0 && Second <= 0xBF;
    case 0xED: return Second >= 0x80 && Second <= 0x9F;
    case 0xF0: return Second >= 0x90 && Second <= 0xBF;
    case 0xF4: return Second >= 0x80 && Second <= 0x8F;
    default: return Continuation(Second);
  }
}

}  // namespace

// The unfinished line always counts as one line, so 0 becomes 1.
TTelnetText::TTelnetText(size_t MaxLines) : FMaxLines(MaxLines > 0 ? MaxLines : 1) {}

void TTelnetText::Feed(std::string_view Bytes) {
  for (char c : Bytes) TakeByte(static_cast<uint8_t>(c));
}

std::string TTelnetText::Text() const {
  std::string out;
  for (const std::string& line : FLines) {
    out += line;
    out += '\n';
  }
  out += FCurrent;
  return out;
}

const std::string& TTelnetText::Line(size_t I) const {
  return I < FLines.size() ? FLines[I] : FCurrent;
}

void TTelnetText::Clear() {
  FLines.clear();
  FCurrent.clear();
  FLineStart = false;
  FState = TState::Text;
  // The decoder state is reset too, so a half-read sequence cannot swallow the next text.
  FEscapeBytes = 0;
  FPending.clear();
  FPendingLength = 0;
}

void TTelnetText::TakeByte(uint8_t B) {
  if (FState != TState::Text) {
    const size_t limit =
        FState == TState::String || FState == TState::StringEsc ? kMaxStringBytes : kMaxEscapeBytes;
    // FEscapeBytes counts the ESC as 1. After ESC '[' and 30 more bytes the count is 32; the next
    // byte makes 33, ends the sequence and is handled as text below.
    if (++FEscapeBytes > limit) FState = TState::Text;  // cut: this byte is text again
  }
  switch (FState) {
    case TState::Text:
      if (B < 0x20 || B == kDel) {
        TakeControl(B);
      } else {
        TakeTextByte(B);
      }
      return;
    case TState::Esc:
      if (B == '[') {
        FState = TState::Csi;
      } else if (B == ']' || B == 'P' || B == 'X' || B == '^' || B == '_') {
        FState = TState::String;
      } else if (B >= 0x20 && B <= 0x2F) {
        FState = TState::EscIntermediate;
      } else if (B >= 0x30 && B <= 0x7E) {
        FState = TState::Text;
      } else if (B == kEsc) {
        FEscapeBytes = 1;
      } else if (B != kDel) {
        // A control byte is carried out where it stands; any other byte
        // ends the broken sequence and is text.
        FState = TState::Text;
        // The state is now Text, so this recursion goes one level only.
        TakeByte(B);
      }
      return;
    case TState::EscIntermediate:
    case TState::Csi: {
      const bool csi = FState == TState::Csi;
      // Inside CSI, parameter and intermediate bytes (0x20 to 0x3F) are swallowed; after ESC only
      // intermediates (0x20 to 0x2F) are. DEL is ignored in both.
      if ((csi && B >= 0x20 && B <= 0x3F) || (!csi && B >= 0x20 && B <= 0x2F) || B == kDel) return;
      if (B >= 0x30 && B <= 0x7E) {
        FState = TState::Text;
        return;
      }
      // Any other byte (a control or 0x80 and up) breaks the sequence: ESC starts a new one,
      // anything else is taken as text.
      FState = TState::Text;
      if (B == kEsc) {
        FState = TState::Esc;
        FEscapeBytes = 1;
        return;
      }
      TakeByte(B);
      return;
    }
    case TState::String:
      // BEL, CAN and SUB end the string sequence; its content is dropped.
      if (B == kBel || B == kCan || B == kSub) {
        FState = TState::Text;
      } else if (B == kEsc) {
        FState = TState::StringEsc;
      }
      return;
    case TState::StringEsc:
      if (B == '\\') {
        FState = TState::Text;
        return;
      }
      // No string terminator: the ESC starts a sequence of its own.
      FState = TState::Esc;
      FEscapeBytes = 1;
      TakeByte(B);
      return;
  }
}

void TTelnetText::TakeControl(uint8_t B) {
  // A control byte ends an unfinished UTF-8 sequence, whose bytes then show as Windows-1252.
  FlushPending();
  switch (B) {
    case kCr:
      // For CR LF the line is not cleared: EndLine keeps FCurrent and resets the flag.
      FLineStart = true;
      return;
    case kLf:
      EndLine();
      return;
    case kBs:
      // After a lone CR the cursor stands at the start: nothing to take back.
      if (!FLineStart) Backspace();
      return;
    case kTab: {
      size_t column = 0;
      if (!FLineStart)
        for (char c : FCurrent) column += Continuation(static_cast<uint8_t>(c)) ? 0 : 1;
      // The column counts characters, not bytes. After "abc" the tab adds 5 spaces; at column 8 it
      // adds a full 8.
      Append(std::string(kTabWidth - column % kTabWidth, ' '));
      return;
    }
    case kEsc:
      FState = TState::Esc;
      FEscapeBytes = 1;
      return;
    default:
      return;  // NUL, BEL, DEL and the other controls show nothing
  }
}

void TTelnetText::TakeTextByte(uint8_t B) {
  if (!FPending.empty()) {
    const uint8_t lead = static_cast<uint8_t>(FPending[0]);
    const bool fits = FPending.size() == 1 ? SecondFits(lead, B) : Continuation(B);
    if (fits) {
      FPending += static_cast<char>(B);
      // The sequence is complete at its length from SequenceLength and is appended whole.
      if (FPending.size() == FPendingLength) {
        const std::string done = std::move(FPending);
        FPending.clear();
        Append(done);
      }
      return;
    }
    // A byte that does not fit flushes the pending bytes and is then read on its own: C3 followed
    // by 'A' gives "Ã" and then "A".
    FlushPending();
  }
  if (B < 0x80) {
    Append(std::string_view(reinterpret_cast<const char*>(&B), 1));
    return;
  }
  if (const size_t length = SequenceLength(B)) {
    FPending.assign(1, static_cast<char>(B));
    FPendingLength = length;
    return;
  }
  AppendCodePoint(Cp1252(B));
}

void TTelnetText::FlushPending() {
  const std::string pending = std::move(FPending);
  FPending.clear();
  for (char c : pending) AppendCodePoint(Cp1252(static_cast<uint8_t>(c)));
}

void TTelnetText::AppendCodePoint(uint32_t C) {
  char out[4];
  size_t n = 0;
  // Cp1252 never returns more than 0xFFFF, so three bytes is the longest form needed here.
  if (C < 0x80) {
    out[n++] = static_cast<char>(C);
  } else if (C < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (C >> 6));
    out[n++] = static_cast<char>(0x80 | (C & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xE0 | (C >> 12));
    out[n++] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (C & 0x3F));
  }
  Append(std::string_view(out, n));
}

void TTelnetText::Append(std::string_view Utf8) {
  if (FLineStart) {
    FCurrent.clear();
    FLineStart = false;
  }
  // The line wraps before the character, so a multi-byte character is never split: 4095 bytes plus
  // a 2-byte character makes 4097, which is over the limit, so EndLine runs first.
  if (FCurrent.size() + Utf8.size() > kMaxLineBytes) EndLine();
  FCurrent += Utf8;
}

void TTelnetText::EndLine() {
  FLines.push_back(std::move(FCurrent));
  FCurrent.clear();
  FLineStart = false;
  while (FLines.size() + 1 > FMaxLines) FLines.pop_front();
}

void TTelnetText::Backspace() {
  // Continuation bytes go first and then their lead, so a whole character is removed. A tab's
  // spaces are taken back one at a time.
  while (!FCurrent.empty() && Continuation(static_cast<uint8_t>(FCurrent.back())))
    FCurrent.pop_back();
  if (!FCurrent.empty()) FCurrent.pop_back();
}
