#pragma once
// What a plug-in holds for all boxes: the program's callbacks, one HTTP
// client and three regular expressions. Calls into a plug-in never overlap
// (the program serialises them), so none of this needs a lock.

#include <memory>

#include "DataDLL.h"

class TPluginHttp;
class TRegEx;

struct TPluginHost {
  TGetBoxDataFn GetBoxData = nullptr;
  TWriteLogFn WriteLog = nullptr;
  TAddBouquetFn AddBouquet = nullptr;
  TAddChannelFn AddChannel = nullptr;
  TAddProgramFn AddProgram = nullptr;
  TTelnetSendFn TelnetSend = nullptr;
  TFreeTextFn FreeText = nullptr;

  std::unique_ptr<TPluginHttp> Http;
  // [0] stream info, bouquets, EPG events; [1] a bouquet's channels, an
  // event's fields; [2] the service lookup.
  std::unique_ptr<TRegEx> RegEx[3];
};

TPluginHost& Host();

// Whether InitHttp and InitRegEx have made the plug-in usable.
bool PluginReady();
