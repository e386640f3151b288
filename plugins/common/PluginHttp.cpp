/*
 * Builds a URL for a box from the host and port the program reports and runs GET requests through
 * the program's callbacks. Host reads the box record on every request. BuildURL can pass the URL
 * through ReplaceText. Fetch copies the program's answer into a member string and hands the
 * program's buffer back to FreeText. Text and EPG answers go into separate members, so a reference
 * to one stays valid while the other kind of request runs.
 */
#include "PluginHttp.h"

#include "TextHelpers.h"

TPluginHttp::TPluginHttp(TGetBoxDataFn GetBoxData, THttpGetTextFn HttpGetText,
                         THttpGetBinaryFn HttpGetBinary, THttpGetEPGTextFn HttpGetEPGText,
                         TFreeTextFn FreeText)
    : FGetBoxData(GetBoxData),
      FHttpGetText(HttpGetText),
      FHttpGetBinary(HttpGetBinary),
      FHttpGetEPGText(HttpGetEPGText),
      FFreeText(FreeText) {}

// The box record is asked for again on each call, so a changed host or port is used from the next
// request on.
std::string TPluginHttp::Host(int32_t Box) const {
  TBoxDataRec rec{};
  FGetBoxData(nullptr, Box, &rec);
  return "http://" + lumivo_abi::ShortStringText(rec.Host) + ":" +
         lumivo_abi::ShortStringText(rec.Port);
}

std::string TPluginHttp::ReplaceText(std::string_view Source, std::string_view Search,
                                     std::string_view Replace) {
  // An empty Search gives "" rather than Source unchanged.
  if (Search.empty()) return {};
  // Each input is cut before ReplaceAll and the result is cut again, so a replacement that
  // lengthens a 250-byte URL by 20 bytes still comes back as at most 255 bytes.
  return CutUtf8(ReplaceAll(CutUtf8(Source, 255), CutUtf8(Search, 255), CutUtf8(Replace, 255)),
                 255);
}

std::string TPluginHttp::BuildURL(int32_t Box, std::string_view Path, std::string_view Search,
                                  std::string_view Replace) const {
  std::string url = Host(Box) + std::string(Path);
  // Without a Search text the URL is returned whole, with no 255-byte cut.
  if (!Search.empty()) url = ReplaceText(CutUtf8(url, 255), Search, Replace);
  return url;
}

const std::string& TPluginHttp::Fetch(THttpGetTextFn Fn, int32_t Box, const std::string& URL,
                                      std::string& Into) {
  char* answer = Fn(nullptr, Box, URL.c_str());
  // The text is copied before the program's buffer is freed on the next line. A null answer is
  // kept as "".
  Into = answer ? answer : "";
  FFreeText(nullptr, answer);
  // The reference points into a member, so it is replaced by the next Fetch that writes the same
  // member.
  return Into;
}

const std::string& TPluginHttp::Get(int32_t Box, std::string_view Path) {
  return Fetch(FHttpGetText, Box, Host(Box) + std::string(Path), FLastText);
}

const std::string& TPluginHttp::GetReplaced(int32_t Box, std::string_view Path,
                                            std::string_view Search, std::string_view Replace) {
  return Fetch(FHttpGetText, Box, BuildURL(Box, Path, Search, Replace), FLastText);
}

const std::string& TPluginHttp::GetEPG(int32_t Box, std::string_view Path) {
  return Fetch(FHttpGetEPGText, Box, Host(Box) + std::string(Path), FLastEPGText);
}

const std::string& TPluginHttp::GetEPGReplaced(int32_t Box, std::string_view Path,
                                               std::string_view Search, std::string_view Replace) {
  return Fetch(FHttpGetEPGText, Box, BuildURL(Box, Path, Search, Replace), FLastEPGText);
}

intptr_t TPluginHttp::GetBinary(int32_t Box, std::string_view Path) {
  // Only the address the program returns is kept. No bytes are copied here.
  FLastBinary = FHttpGetBinary(nullptr, Box, (Host(Box) + std::string(Path)).c_str());
  return FLastBinary;
}
