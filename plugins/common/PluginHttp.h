#pragma once
// TPluginHttp: turns a path on the box into a URL and runs the request
// through the program's HTTP callbacks. The answer texts are copies kept
// here until the next request of the same kind, for whichever box. One
// client serves one thread (PluginHost.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "DataDLL.h"

class TPluginHttp {
 public:
  TPluginHttp(TGetBoxDataFn GetBoxData, THttpGetTextFn HttpGetText,
              THttpGetBinaryFn HttpGetBinary, THttpGetEPGTextFn HttpGetEPGText,
              TFreeTextFn FreeText);

  // "http://" + Host + ":" + Port + Path; with a Search text the first 255
  // bytes of that pass through ReplaceText, so the URL stays within 255.
  std::string BuildURL(int32_t Box, std::string_view Path, std::string_view Search = {},
                       std::string_view Replace = {}) const;
  // ReplaceAll on short strings: every intermediate and the result are cut
  // to 255 bytes (on a character boundary); an empty Search gives "".
  static std::string ReplaceText(std::string_view Source, std::string_view Search,
                                 std::string_view Replace);

  // GETs on the box's first connection; the answer (trimmed and decoded by
  // the program). The reference stays valid until the next Get.
  const std::string& Get(int32_t Box, std::string_view Path);
  const std::string& GetReplaced(int32_t Box, std::string_view Path, std::string_view Search,
                                 std::string_view Replace);
  // The same on the box's EPG connection.
  const std::string& GetEPG(int32_t Box, std::string_view Path);
  const std::string& GetEPGReplaced(int32_t Box, std::string_view Path, std::string_view Search,
                                    std::string_view Replace);
  // GET on the first connection; the address of the program's answer bytes.
  intptr_t GetBinary(int32_t Box, std::string_view Path);

  const std::string& LastText() const { return FLastText; }
  const std::string& LastEPGText() const { return FLastEPGText; }

 private:
  std::string Host(int32_t Box) const;
  const std::string& Fetch(THttpGetTextFn Fn, int32_t Box, const std::string& URL,
                           std::string& Into);

  std::string FLastText, FLastEPGText;
  intptr_t FLastBinary = 0;
  TGetBoxDataFn FGetBoxData;
  THttpGetTextFn FHttpGetText;
  THttpGetBinaryFn FHttpGetBinary;
  THttpGetEPGTextFn FHttpGetEPGText;
  TFreeTextFn FFreeText;
};
