#pragma once
// TFktDLL: the program's side of the 15 callbacks that the plug-ins call
// (global FktDLL). It resolves every box index, bouquet index, channel index
// and expression handle a plug-in passes in, and answers an unknown one with
// false, 0 or null and an "ERROR: " log line.
//
// Callbacks run on the thread that called into the plug-in: the GUI thread,
// or a box's EPG thread for the EPG operations.

#include <cstdint>
#include <memory>
#include <vector>

#include "DataDLL.h"
#include "RegExPool.h"

class TKelbo;

class TFktDLL {
 public:
  TFktDLL();
  ~TFktDLL();
  TFktDLL(const TFktDLL&) = delete;
  TFktDLL& operator=(const TFktDLL&) = delete;

  TRegExPool& RegExPool() { return FRegExPool; }

  // The callbacks handed to every plug-in (Init, InitHttp, InitRegEx).
  static const TGetBoxDataFn GetBoxData;
  static const TWriteLogFn WriteLog;
  static const TAddBouquetFn AddBouquet;
  static const TAddChannelFn AddChannel;
  static const TAddProgramFn AddProgram;
  static const TTelnetSendFn TelnetSend;
  static const TFreeTextFn FreeText;
  static const THttpGetTextFn HttpGetText;
  static const THttpGetBinaryFn HttpGetBinary;
  static const THttpGetEPGTextFn HttpGetEPGText;
  static const TRegExCreateFn RegExCreate;
  static const TRegExSetExpressionFn RegExSetExpression;
  static const TRegExMatchFn RegExMatch;
  static const TRegExExecFn RegExExec;
  static const TRegExExecNextFn RegExExecNext;

 private:
  TRegExPool FRegExPool;
};

// The bridge of the run; made before the first plug-in is loaded and freed
// after the last one is closed.
extern std::unique_ptr<TFktDLL> FktDLL;

// The bytes of a binary answer a plug-in handed back (GetOSDShot): those of
// the box's first connection when Address is that connection's answer, else
// none.
std::vector<uint8_t> BinaryAnswerOf(int32_t Box, intptr_t Address);

// Files the events of one GetEPGChannel call under the channel that call
// asked for, whatever stands at its list position meanwhile. Held on the
// calling thread for the duration of the call.
class TEPGTarget {
 public:
  TEPGTarget(int32_t Box, int32_t BouquetIndex, int32_t ChannelIndex);
  ~TEPGTarget();
};
