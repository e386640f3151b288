/*
 * Dialect.cpp holds the text helpers that both firmware dialects use to read bouquet and service
 * XML and hexadecimal numbers. It is free functions only, with no shared state.
 */
#include "Dialect.h"

#include <charconv>

// It looks for Name where it stands alone and is followed directly by =". In ` name="A"
// hidden="1"` the name "name" gives A. A value with no closing quote gives Default.
std::string XmlAttribute(std::string_view Attributes, std::string_view Name,
                         std::string_view Default) {
  size_t pos = 0;
  while ((pos = Attributes.find(Name, pos)) != std::string_view::npos) {
    // The name must stand alone: "n" is not the end of "on".
    bool starts = pos == 0 || Attributes[pos - 1] == ' ' || Attributes[pos - 1] == '\t' ||
                  Attributes[pos - 1] == '<';
    size_t after = pos + Name.size();
    if (starts && Attributes.substr(after, 2) == "=\"") {
      size_t begin = after + 2;
      size_t end = Attributes.find('"', begin);
      if (end == std::string_view::npos) return std::string(Default);
      return std::string(Attributes.substr(begin, end - begin));
    }
    pos = after;
  }
  return std::string(Default);
}

// Value is changed only on success. The text must be 1 to 16 hex digits and from_chars must use
// all of it, so "0x1F" fails at the 'x'.
bool ReadHex(std::string_view Text, uint64_t& Value) {
  if (Text.empty() || Text.size() > 16) return false;
  uint64_t v = 0;
  auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size()) return false;
  Value = v;
  return true;
}

// to_chars writes lower-case digits. For example, WriteHex(0x1F, 4) gives "001f".
std::string WriteHex(uint64_t Value, int Digits) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
  std::string s(buf, r.ptr);
  if (static_cast<int>(s.size()) < Digits) s.insert(0, static_cast<size_t>(Digits) - s.size(), '0');
  return s;
}

bool IsRadioServiceType(std::string_view Text, bool& Known) {
  uint64_t type = 0;
  Known = ReadHex(Text, type);
  // Digital radio sound services: 0x02, and 0x0A with advanced codecs.
  return Known && (type == 0x02 || type == 0x0A);
}
