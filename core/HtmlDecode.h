#pragma once
// Decoding of the HTML character references in texts the plug-ins fetch from
// a box (EPG titles and descriptions, channel and bouquet names). Re-entrant;
// the text is expected as UTF-8 already (see ToUtf8FromInput).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One replacement pass: every occurrence of Search becomes the Windows-1252
// character Code, written as UTF-8 (Cp1252ToUtf8).
struct THtmlEntityPass {
  std::string_view Search;
  uint8_t Code;
};

// The passes in the order HtmlDecode applies them, each on the result of the
// one before. Static data, valid for the life of the program.
std::span<const THtmlEntityPass> HtmlEntityPasses();

// Text after every pass of HtmlEntityPasses, each as ReplaceAll. References
// not in the list stay as they are. "&amp;" is decoded early, so a reference
// whose ampersand was escaped is decoded twice: "&amp;lt;" gives "<".
std::string HtmlDecode(std::string_view Text);
