#include "HtmlDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TextHelpers.h"

namespace {

// The plain definition: every pass as ReplaceAll over the whole text, in order.
std::string DecodeByPasses(std::string text) {
  for (const THtmlEntityPass& pass : HtmlEntityPasses())
    text = ReplaceAll(text, pass.Search, Cp1252ToUtf8(pass.Code));
  return text;
}

struct Case {
  const char* name;
  std::string text, expected;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(HtmlDecode(c.text), c.expected);
  EXPECT_EQ(DecodeByPasses(c.text), c.expected);
}

TEST(HtmlDecode, Basics) {
  const Case kCases[] = {
      {"empty", "", ""},
      {"no ampersand", "F\xC3\xBC" "r Sie; 20:15 Uhr", "F\xC3\xBC" "r Sie; 20:15 Uhr"},
      {"bold tag", "&lt;b&gt;Neu&lt;/b&gt;", "<b>Neu</b>"},
      {"bold tag by number", "&#60;b&#62;", "<b>"},
      {"quotes", "&quot;Heute&#34;", "\"Heute\""},
      {"ampersand", "Tom &amp; Jerry, A&#38;B", "Tom & Jerry, A&B"},
      {"nbsp is a plain blank", "a&nbsp;b&#160;c", "a b c"},
      {"iacute", "&iacute;", "\xC3\xAD"},
      {"by number", "&#237;&#161;&#255;", "\xC3\xAD\xC2\xA1\xC3\xBF"},
      {"capital and small differ", "&Uuml;&uuml;", "\xC3\x9C\xC3\xBC"},
      {"names are case-sensitive", "&AMP;&Lt;&UACUTE;", "&AMP;&Lt;&UACUTE;"},
      {"neighbours", "&lt;&gt;&amp;", "<>&"},
      {"stray ampersands", "& &&lt; AT&T", "& &< AT&T"},
      {"no semicolon", "&amp &lt", "&amp &lt"},
      {"empty name", "&;", "&;"},
      {"ampersand inside a would-be name", "&l&lt;t;", "&l<t;"},
      {"text around multibyte", "\xC3\xA4&auml;\xC3\xA4", "\xC3\xA4\xC3\xA4\xC3\xA4"},
  };
  for (const auto& c : kCases) Check(c);
}

TEST(HtmlDecode, UnknownReferencesStay) {
  const Case kCases[] = {
      {"per mille by number", "&#8240;", "&#8240;"},
      {"hellip", "&hellip;", "&hellip;"},
      {"hellip by number", "&#8230;", "&#8230;"},
      {"hex reference", "&#xE9;", "&#xE9;"},
      {"leading zero is another reference", "&#0160;", "&#0160;"},
      {"below the table", "&#159;&#127;", "&#159;&#127;"},
  };
  for (const auto& c : kCases) Check(c);
}

TEST(HtmlDecode, TheFirmwaresApostropheDecodes) {
  const Case kCases[] = {
      {"by name", "Grey&apos;s Anatomy", "Grey's Anatomy"},
      {"by number", "Grey&#39;s Anatomy", "Grey's Anatomy"},
      {"escaped before the ampersand pass stays once decoded", "&amp;apos;", "&apos;"},
  };
  for (const auto& c : kCases) Check(c);
}

// "&amp;" runs early, so an escaped reference decodes once more, but only if
// its own pass comes later.
TEST(HtmlDecode, EscapedAmpersandDecodesTwice) {
  const Case kCases[] = {
      {"lt", "&amp;lt;", "<"},
      {"escaped bold tag", "&amp;lt;b&amp;gt;", "<b>"},
      {"numeric ampersand then lt", "&#38;lt;", "<"},
      {"escaped numeric ampersand", "&amp;#38;", "&"},
      {"escaped uacute", "&amp;uacute;", "\xC3\xBA"},
      {"quot ran before amp", "&amp;quot;", "&quot;"},
      {"#34 ran before amp", "&amp;#34;", "&#34;"},
      {"amp ran before #38", "&#38;amp;", "&amp;"},
      {"escaped twice decodes once", "&amp;amp;", "&amp;"},
      {"numeric escaped twice", "&#38;#38;", "&#38;"},
      {"escaped twice, lt", "&amp;amp;lt;", "&amp;lt;"},
  };
  for (const auto& c : kCases) Check(c);
}

TEST(HtmlDecode, BeyondLatin1) {
  const Case kCases[] = {
      {"euro", "&euro;&#8364;", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"trade", "&trade;&#8482;", "\xE2\x84\xA2\xE2\x84\xA2"},
      {"fnof", "&fnof;&#402;", "\xC6\x92\xC6\x92"},
      {"lsquo", "&lsquo;&#8216;", "\xE2\x80\x98\xE2\x80\x98"},
      {"rsquo", "&rsquo;&#8217;", "\xE2\x80\x99\xE2\x80\x99"},
      {"ldquo", "&ldquo;&#8220;", "\xE2\x80\x9C\xE2\x80\x9C"},
      {"rdquo", "&rdquo;&#8221;", "\xE2\x80\x9D\xE2\x80\x9D"},
      {"permil", "&permil;", "\xE2\x80\xB0"},
      {"8250 gives per mille", "&#8250;", "\xE2\x80\xB0"},
      {"ndash", "&ndash;&#8211;", "\xE2\x80\x93\xE2\x80\x93"},
      {"frasl gives a backslash", "&frasl;&#8260;", "\\\\"},
  };
  for (const auto& c : kCases) Check(c);
}

// Eight codes long had a misspelled name; both spellings decode.
TEST(HtmlDecode, MisspelledAndHtml4Names) {
  struct NameCase {
    const char* misspelled;
    const char* html4;
    int code;
    const char* utf8;
  };
  const NameCase kCases[] = {
      {"&iexl;", "&iexcl;", 161, "\xC2\xA1"},    {"&brkbar;", "&brvbar;", 166, "\xC2\xA6"},
      {"&hibar;", "&macr;", 175, "\xC2\xAF"},    {"&AEling;", "&AElig;", 198, "\xC3\x86"},
      {"&Ecirce;", "&Ecirc;", 202, "\xC3\x8A"},  {"&Icirce;", "&Icirc;", 206, "\xC3\x8E"},
      {"&aeling;", "&aelig;", 230, "\xC3\xA6"},  {"&uacude;", "&uacute;", 250, "\xC3\xBA"},
  };
  const auto passes = HtmlEntityPasses();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html4);
    EXPECT_EQ(HtmlDecode(c.misspelled), c.utf8);
    EXPECT_EQ(HtmlDecode(c.html4), c.utf8);
    EXPECT_EQ(HtmlDecode(std::string("x") + c.misspelled + c.html4 + "y"),
              std::string("x") + c.utf8 + c.utf8 + "y");
    // Same place in the order: misspelled name, HTML 4 name, number.
    size_t at = 0;
    while (at < passes.size() && passes[at].Search != c.misspelled) ++at;
    ASSERT_LT(at + 2, passes.size());
    EXPECT_EQ(passes[at + 1].Search, c.html4);
    EXPECT_EQ(passes[at + 2].Search, "&#" + std::to_string(c.code) + ";");
  }
}

// Codes 161 to 255 by their HTML 4 names, in code order.
TEST(HtmlDecode, Latin1ByNameAndNumber) {
  std::istringstream names(
      "iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr deg "
      "plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 "
      "iquest Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml "
      "Igrave Iacute Icirc Iuml ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash "
      "Ugrave Uacute Ucirc Uuml Yacute THORN szlig agrave aacute acirc atilde auml aring "
      "aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve "
      "oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml");
  int code = 161;
  for (std::string name; names >> name; ++code) {
    SCOPED_TRACE(name);
    const std::string utf8{static_cast<char>(0xC0 | (code >> 6)),
                           static_cast<char>(0x80 | (code & 0x3F))};
    EXPECT_EQ(HtmlDecode("&" + name + ";"), utf8);
    EXPECT_EQ(HtmlDecode("&#" + std::to_string(code) + ";"), utf8);
  }
  EXPECT_EQ(code, 256);
}

// The merged scans are only equal to the plain passes while every pattern
// has the shape "&" + letters, digits or "#" + ";" and appears once.
TEST(HtmlDecode, PassTableShape) {
  std::set<std::string_view> seen;
  for (const THtmlEntityPass& pass : HtmlEntityPasses()) {
    SCOPED_TRACE(pass.Search);
    EXPECT_TRUE(seen.insert(pass.Search).second) << "duplicate";
    ASSERT_GE(pass.Search.size(), 3u);
    EXPECT_EQ(pass.Search.front(), '&');
    EXPECT_EQ(pass.Search.back(), ';');
    for (char ch : pass.Search.substr(1, pass.Search.size() - 2)) {
      const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
                         (ch >= 'a' && ch <= 'z');
      EXPECT_TRUE(alnum || ch == '#') << ch;
    }
    EXPECT_EQ(HtmlDecode(pass.Search), Cp1252ToUtf8(pass.Code));
  }
}

// Texts built from pieces that form, break and escape references; the fast
// decoder must give the bytes of the plain passes for every one.
TEST(HtmlDecode, SameAsPlainPasses) {
  const std::vector<std::string> pieces = {
      "&",    ";",      "#",     "amp",   "amp;", "&amp;", "&#38;", "lt",      "lt;",
      "&lt;", "quot;",  "#34;",  "38",    "#38;", "a",     " ",     "uacude;", "uacute;",
      "Ecirc", "e;",    "&#",    "8250;", "160;", "nbsp;", "\xC3\xA4", "\x80", "frasl;",
      "Auml;", "AElig;", "&&",   ";;",
  };
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const unsigned n = next() % 12;
    for (unsigned k = 0; k < n; ++k) text += pieces[next() % pieces.size()];
    SCOPED_TRACE(text);
    ASSERT_EQ(HtmlDecode(text), DecodeByPasses(text));
  }
}

}  // namespace
