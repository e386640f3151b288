#pragma once
// TTelnetText: the text a box's telnet session shows, made from the raw
// bytes the box sends. No screen is emulated: lines come one after the
// other, CR LF and LF end a line, a lone CR starts the line over (the next
// text replaces it), BS takes back the last character, and escape sequences
// (CSI, OSC and other string sequences, two-byte ESC x) and other control
// bytes are dropped. A sequence that does not end within kMaxEscapeBytes is
// cut there and the bytes after it count as text again. Bytes that are no
// valid UTF-8 are read as Windows-1252; a character split between two Feed
// calls still decodes. The text is plain: nothing in it is markup.
//
// Bounded: at most MaxLines lines are kept (the oldest go first), and a line
// longer than kMaxLineBytes is wrapped. Not thread-safe: the owner locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class TTelnetText {
 public:
  static constexpr size_t kDefaultMaxLines = 1000;
  static constexpr size_t kMaxEscapeBytes = 32;
  static constexpr size_t kMaxLineBytes = 4096;

  explicit TTelnetText(size_t MaxLines = kDefaultMaxLines);

  // Takes the next bytes the box sent.
  void Feed(std::string_view Bytes);
  // The lines, the unfinished last one included (UTF-8, joined by "\n").
  std::string Text() const;
  // The number of lines, the unfinished last one included (at least 1).
  size_t LineCount() const { return FLines.size() + 1; }
  // Line I of LineCount(), the first (oldest) 0.
  const std::string& Line(size_t I) const;
  void Clear();

 private:
  enum class TState { Text, Esc, EscIntermediate, Csi, String, StringEsc };

  void TakeByte(uint8_t B);
  void TakeControl(uint8_t B);
  void TakeTextByte(uint8_t B);
  // The bytes of an unfinished UTF-8 sequence, each as Windows-1252.
  void FlushPending();
  void Append(std::string_view Utf8);
  void AppendCodePoint(uint32_t CodePoint);
  void EndLine();
  void Backspace();

  size_t FMaxLines;
  std::deque<std::string> FLines;  // finished lines, oldest first
  std::string FCurrent;            // the line being written
  bool FLineStart = false;         // a lone CR: the next text replaces the line
  TState FState = TState::Text;
  size_t FEscapeBytes = 0;         // bytes of the escape sequence so far
  std::string FPending;            // an unfinished UTF-8 sequence
  size_t FPendingLength = 0;       // its full length
};
