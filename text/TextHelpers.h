#pragma once
// Text helpers shared by the whole program. Texts are UTF-8 std::strings;
// positions start at 1 and, like lengths, count bytes (only ReverseStr and
// CutUtf8 care about characters). Every helper is re-entrant, keeps no state
// and never fails: empty or odd input gives the result stated beside the
// declaration.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The decimal text of Value: no locale, no grouping.
std::string IntText(int64_t Value);

// True for a non-empty text of ASCII digits only (no sign, no blanks; the
// <cctype> tests would follow the locale Qt sets).
bool IsDigits(std::string_view Text);

// A when Condition holds, else B.
std::string IfThenStr(bool Condition, std::string_view A, std::string_view B);

// How often the byte Ch occurs in Text.
int CountChar(std::string_view Text, char Ch);

// Text with every occurrence of Search replaced by Replacement, scanning left
// to right; inserted text is not scanned again ("aaa", "aa", "b" gives "ba").
// An empty Search gives the empty string.
std::string ReplaceAll(std::string_view Text, std::string_view Search,
                       std::string_view Replacement);

// The characters of Text in reverse order. A UTF-8 sequence stays one
// character; a byte that is not part of a valid sequence counts as one.
std::string ReverseStr(std::string_view Text);

// Text from the 1-based position From to the end. From < 1 counts as 1; a
// From past the end gives the empty string.
std::string CopyFrom(std::string_view Text, int From);

// At the first occurrence of Separator: Left = the part before it, Right = the
// part after it, both through TrimSpaces. Without an occurrence (or with an
// empty Separator) Left = TrimSpaces(Text) and Right is empty. Text may be a
// view of Left or Right.
void SplitAt(std::string_view Text, std::string_view Separator, std::string& Left,
             std::string& Right);

// As SplitAt, but both parts lose every byte with code <= 32 at both ends
// (control characters as well as blanks).
void SplitAtTrim(std::string_view Text, std::string_view Separator, std::string& Left,
                 std::string& Right);

// Text read as a decimal number after its first DecimalChar (when that is not
// ".") became ".". Blanks around the number are allowed; anything else that
// is not part of the number, "inf", "nan", hex and values out of the range of
// double give 0. Locale-free.
double StrToFloatDec(std::string_view Text, char DecimalChar);

// 0 when Text or Separator is empty; otherwise 1 + every position where
// Separator starts, overlapping occurrences included ("aaa" with "aa" is 3).
int CountFields(std::string_view Text, std::string_view Separator);

// The N-th field (N from 1): field 1 runs up to the first Separator, each
// further field starts after the next one, the last runs to the end. Empty
// when Text or Separator is empty, N < 1 or there are fewer than N fields.
// Occurrences are found without overlap here, unlike CountFields.
std::string GetField(std::string_view Text, std::string_view Separator, int N);

// GetField read as a decimal int32 (optional sign, digits only); 0 when the
// field is empty, not such a number or out of range.
int GetFieldInt(std::string_view Text, std::string_view Separator, int N);

// Text without the run of Ch at its start (when Left) and at its end (when
// Right).
std::string TrimChar(std::string_view Text, char Ch, bool Left, bool Right);

// TrimChar of the blank (code 32) at both ends; tabs stay.
std::string TrimSpaces(std::string_view Text);

// Whether A and B are equal without regard to ASCII letter case (names of
// settings keys and plug-in files).
bool SameText(std::string_view A, std::string_view B);

// Text without tab, line feed, carriage return and blank at both ends.
std::string TrimWhite(std::string_view Text);

// Appends Text N times to List; nothing for N <= 0.
void AddRepeated(std::vector<std::string>& List, int N, std::string_view Text);

// The longest prefix of Text of at most MaxBytes bytes that does not end
// inside a UTF-8 character (lumivo_abi::Utf8CutLength).
std::string CutUtf8(std::string_view Text, size_t MaxBytes);

// --- Windows-1252 and UTF-8

// True when Text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view Text);

// The length in bytes of the well-formed UTF-8 character that starts at
// Text[At] (1 for ASCII), 0 when none starts there (a stray, overlong or cut
// sequence, a surrogate). At must lie inside Text.
size_t Utf8CharLength(std::string_view Text, size_t At);

// The Unicode code point of the Windows-1252 character Code. The five codes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same value, as every other code below 0x80 and from 0xA0 up
// maps to itself.
char32_t Cp1252ToCodePoint(uint8_t Code);

// The UTF-8 form of the Windows-1252 character Code.
std::string Cp1252ToUtf8(uint8_t Code);

// Bytes that enter the program from outside (settings written on Windows,
// box answers, channel-list files): valid UTF-8 is returned unchanged,
// anything else is read as Windows-1252 and converted to UTF-8.
std::string ToUtf8FromInput(std::string_view Bytes);
