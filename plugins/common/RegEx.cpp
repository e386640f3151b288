/*
 * Wraps an expression held by the program under an integer handle. Exec runs it and copies every
 * group text it reports into FGroups. ExecNext moves to the next match and fetches the same number
 * of groups again. Match only reads that cache. EscapeRegEx prepares literal text for a pattern.
 */
#include "RegEx.h"

TRegEx::TRegEx(TRegExCreateFn Create, TRegExSetExpressionFn SetExpression, TRegExMatchFn Match,
               TRegExExecFn Exec, TRegExExecNextFn ExecNext, TFreeTextFn FreeText)
    : FHandle(Create(nullptr)),
      FSetExpression(SetExpression),
      FMatch(Match),
      FExec(Exec),
      FExecNext(ExecNext),
      FFreeText(FreeText) {}

void TRegEx::SetExpression(const std::string& Pattern, bool DotAll) {
  FSetExpression(nullptr, FHandle, Pattern.c_str(), lumivo_abi::ToBoolParam(DotAll));
}

void TRegEx::FetchGroups(size_t Count) {
  FGroups.clear();
  for (size_t i = 0; i < Count; ++i) {
    char* text = FMatch(nullptr, FHandle, static_cast<int32_t>(i));
    FGroups.emplace_back(text ? text : "");
    FFreeText(nullptr, text);
  }
}

int32_t TRegEx::Exec(const std::string& Input) {
  int32_t n = FExec(nullptr, FHandle, Input.c_str());
  // A zero or negative count from the program leaves the cache empty.
  FetchGroups(n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

bool TRegEx::ExecNext() {
  bool found = FExecNext(nullptr, FHandle) != 0;
  // The count comes from the previous Exec, because ExecNext reports only whether a match was
  // found.
  FetchGroups(FGroups.size());
  return found;
}

const std::string& TRegEx::Match(size_t I) const {
  static const std::string kEmpty;
  return I < FGroups.size() ? FGroups[I] : kEmpty;
}

std::string EscapeRegEx(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() * 2);
  for (char c : Text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay as they are, so UTF-8 sequences pass through whole. For example,
    // "a.b" becomes "a\.b".
    bool plain = u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z') || c == '_';
    if (!plain) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}
