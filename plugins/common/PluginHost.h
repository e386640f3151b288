#pragma once
// What a plug-in holds. The program's callbacks (Host()) are one set for all
// boxes and threads: Init, InitHttp and InitRegEx write them before any other
// call and Close clears them after the last one; calls only read them.
//
// The program calls a plug-in from several threads at once (the GUI thread,
// each box's EPG thread), but never twice on one thread. So every calling
// thread gets objects of its own (Objects()): one HTTP client, whose answer
// texts stay valid until that thread's next request, and three regular
// expressions. A thread's set is made on its first call and handed on to a
// later thread when it ends, so the program's expression pool grows only with
// the number of threads that call at the same time. Nothing of this keeps the
// library loaded: Close frees every set.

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

  // Set only when InitHttp got all three (and Init the ones the client needs).
  THttpGetTextFn HttpGetText = nullptr;
  THttpGetBinaryFn HttpGetBinary = nullptr;
  THttpGetEPGTextFn HttpGetEPGText = nullptr;
  // Set only when InitRegEx got all five.
  TRegExCreateFn RegExCreate = nullptr;
  TRegExSetExpressionFn RegExSetExpression = nullptr;
  TRegExMatchFn RegExMatch = nullptr;
  TRegExExecFn RegExExec = nullptr;
  TRegExExecNextFn RegExExecNext = nullptr;
};

TPluginHost& Host();

// One calling thread's objects.
struct TPluginObjects {
  std::unique_ptr<TPluginHttp> Http;
  // [0] stream info, bouquets, EPG events; [1] a bouquet's channels, an
  // event's fields; [2] the service lookup.
  std::unique_ptr<TRegEx> RegEx[3];
};

// The calling thread's objects, made on its first call; null while InitHttp
// and InitRegEx have not both succeeded, after Close, or when they cannot be
// made. It stays the thread's until the thread ends or the plug-in closes.
TPluginObjects* Objects();

// Makes what ties a set to its thread (Init); false when the system has no
// room for it (the plug-in then stays unusable).
bool PreparePluginHost();
// Forgets the callbacks and frees every thread's objects (Close): after a
// new Init each thread makes or takes a set again.
void ResetPluginHost();
