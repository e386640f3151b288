#pragma once
// The pool of regular expressions that the plug-ins use through their
// callbacks. A handle is an index into the pool; entries are only added
// (three per plug-in and thread calling it at the same time) and live until
// the pool is destroyed.
//
// PCRE2, 8-bit, UTF mode, case-sensitive; "." matches CR and LF only with
// DotAll (newline convention ANYCRLF); no multi-line mode. A pattern is
// compiled once and kept until it changes.
//
// Thread use: the pool may grow while other threads use their entries; each
// entry serialises its own use. A plug-in's handles belong to one calling
// thread at a time, and plug-ins do not share handles.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

class TRegExPool {
 public:
  TRegExPool();
  ~TRegExPool();
  TRegExPool(const TRegExPool&) = delete;
  TRegExPool& operator=(const TRegExPool&) = delete;

  // Adds an expression; its handle.
  int32_t Create();
  int32_t Count() const;
  bool ValidHandle(int32_t Handle) const;

  // Sets the pattern and whether "." also matches line breaks. An invalid
  // handle does nothing (logged).
  void SetExpression(int32_t Handle, std::string_view Pattern, bool DotAll);

  // Searches Input from its start. One more than the highest group that took
  // part in the match: 1 when nothing matched (or the pattern is invalid), 0
  // for empty input or an invalid handle.
  int32_t Exec(int32_t Handle, std::string_view Input);
  // Searches the next match behind the current one (one character further
  // after an empty match). False without a current match; after false no
  // group is available until the next Exec.
  bool ExecNext(int32_t Handle);
  // The text of Group of the current match with tab, CR, LF and blank
  // trimmed; empty for a group that did not take part; nothing above the
  // highest group that took part or without a current match.
  std::optional<std::string> Match(int32_t Handle, int32_t Group);

 private:
  struct Entry;
  Entry* Get(int32_t Handle);

  mutable std::shared_mutex FLock;  // guards the growth of FEntries
  std::deque<std::unique_ptr<Entry>> FEntries;
};
