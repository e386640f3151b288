/*
 * Keeps a growing pool of PCRE2 expressions, each entry holding its pattern, its compiled code and
 * the state of its current search. SetExpression stores a pattern and drops any compiled code. The
 * first search compiles it. Exec copies the subject and searches from its start, ExecNext
 * continues behind the last match, and Match reads a group of that match. The pool's shared mutex
 * guards only the growth of the entry list; each entry's own mutex serialises the calls on it.
 */
#include "RegExPool.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Log.h"
#include "TextHelpers.h"

struct TRegExPool::Entry {
  std::mutex Lock;
  std::string Pattern;
  bool DotAll = false;
  pcre2_code* Code = nullptr;  // null until compiled, or when the pattern is invalid
  bool Compiled = false;
  pcre2_match_data* MatchData = nullptr;
  std::string Input;       // the subject of the current search
  int32_t Groups = 0;      // groups available: 0 none, else one more than the highest
  bool HasMatch = false;   // a real match stands (ExecNext may continue)
  size_t MatchStart = 0, MatchEnd = 0;

  ~Entry() { Reset(); }

  // Frees the compiled code and match data and marks the pattern as not compiled, so the next
  // Search compiles anew; the subject and the match state are left as they are.
  void Reset() {
    if (MatchData) pcre2_match_data_free(MatchData);
    if (Code) pcre2_code_free(Code);
    MatchData = nullptr;
    Code = nullptr;
    Compiled = false;
  }

  bool Compile() {
    if (Compiled) return Code != nullptr;
    // Set before trying, so an invalid pattern is compiled and logged only once; Compile then
    // keeps returning false until Reset.
    Compiled = true;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // PCRE2_MATCH_INVALID_UTF lets a subject with broken UTF-8 be searched instead of failing the
    // match.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (DotAll ? PCRE2_DOTALL : 0);
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(), options,
                         &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!Code) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      Log(lcDLL, "ERROR: regular expression at " + std::to_string(offset) + ": " +
                     reinterpret_cast<const char*>(message) + " (" + Pattern + ")");
      return false;
    }
    // Guides are large texts walked with lazy patterns: compiled matching
    // pays for itself at once. Without JIT support matching simply interprets.
    pcre2_jit_compile(Code, PCRE2_JIT_COMPLETE);
    MatchData = pcre2_match_data_create_from_pattern(Code, nullptr);
    return true;
  }

  // Searches from Start; sets the match state. Whether a match was found.
  bool Search(size_t Start) {
    HasMatch = false;
    Groups = 0;
    // A start past the subject's end finds nothing; a start equal to it may still give an empty
    // match.
    if (!Compile() || Start > Input.size()) return false;
    int rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Input.data()), Input.size(), Start, 0,
                         MatchData, nullptr);
    if (rc <= 0) {
      if (rc != PCRE2_ERROR_NOMATCH && rc != 0) Log(lcDLL, "ERROR: regular expression match " + std::to_string(rc));
      return false;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(MatchData);
    MatchStart = ov[0];
    MatchEnd = ov[1];
    // rc is one more than the highest group that was set, e.g. 3 when groups 0 to 2 took part.
    Groups = rc;
    HasMatch = true;
    return true;
  }
};

TRegExPool::TRegExPool() = default;
TRegExPool::~TRegExPool() = default;

int32_t TRegExPool::Create() {
  // Taken exclusively, so Get, Count and ValidHandle never see the deque while it grows; the new
  // handle is the last position.
  std::unique_lock lock(FLock);
  FEntries.push_back(std::make_unique<Entry>());
  return static_cast<int32_t>(FEntries.size() - 1);
}

int32_t TRegExPool::Count() const {
  std::shared_lock lock(FLock);
  return static_cast<int32_t>(FEntries.size());
}

bool TRegExPool::ValidHandle(int32_t Handle) const {
  std::shared_lock lock(FLock);
  return Handle >= 0 && static_cast<size_t>(Handle) < FEntries.size();
}

TRegExPool::Entry* TRegExPool::Get(int32_t Handle) {
  std::shared_lock lock(FLock);
  if (Handle < 0 || static_cast<size_t>(Handle) >= FEntries.size()) {
    Log(lcDLL, "ERROR: unknown regular expression handle " + std::to_string(Handle));
    return nullptr;
  }
  // A deque keeps its elements in place while it grows.
  return FEntries[static_cast<size_t>(Handle)].get();
}

void TRegExPool::SetExpression(int32_t Handle, std::string_view Pattern, bool DotAll) {
  Entry* e = Get(Handle);
  if (!e) return;
  std::lock_guard lock(e->Lock);
  if (e->Pattern == Pattern && e->DotAll == DotAll && e->Compiled) return;
  e->Reset();
  e->Pattern = std::string(Pattern);
  e->DotAll = DotAll;
}

int32_t TRegExPool::Exec(int32_t Handle, std::string_view Input) {
  Entry* e = Get(Handle);
  if (!e) return 0;
  std::lock_guard lock(e->Lock);
  e->Input = std::string(Input);
  if (Input.empty()) {
    e->HasMatch = false;
    e->Groups = 0;
    return 0;
  }
  // A failed search still reports one group, so Match on group 0 gives an empty string rather than
  // nothing.
  if (!e->Search(0)) {
    e->Groups = 1;  // nothing matched: group 0 reads as empty
    return 1;
  }
  return e->Groups;
}

bool TRegExPool::ExecNext(int32_t Handle) {
  Entry* e = Get(Handle);
  if (!e) return false;
  std::lock_guard lock(e->Lock);
  if (!e->HasMatch) {
    e->Groups = 0;
    return false;
  }
  size_t start = e->MatchEnd;
  // Example: in "é" (bytes C3 A9) an empty match at 0 moves the start to 2, past the continuation
  // byte, instead of into the middle of the character.
  if (e->MatchEnd == e->MatchStart) {
    // After an empty match, one character further (a whole UTF-8 sequence).
    if (start >= e->Input.size()) {
      e->HasMatch = false;
      e->Groups = 0;
      return false;
    }
    ++start;
    while (start < e->Input.size() && (static_cast<unsigned char>(e->Input[start]) & 0xC0) == 0x80)
      ++start;
  }
  return e->Search(start);
}

std::optional<std::string> TRegExPool::Match(int32_t Handle, int32_t Group) {
  Entry* e = Get(Handle);
  if (!e) return std::nullopt;
  std::lock_guard lock(e->Lock);
  // Checked before HasMatch: after a failed Exec, Groups is 1, so group 0 reads as empty text and
  // group 1 as nothing.
  if (Group < 0 || Group >= e->Groups) return std::nullopt;
  if (!e->HasMatch) return std::string();
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(e->MatchData);
  PCRE2_SIZE from = ov[2 * Group], to = ov[2 * Group + 1];
  // PCRE2_UNSET marks a group below the highest that did not take part; an end before its start
  // also reads as empty.
  if (from == PCRE2_UNSET || to < from) return std::string();
  return TrimWhite(std::string_view(e->Input).substr(from, to - from));
}
