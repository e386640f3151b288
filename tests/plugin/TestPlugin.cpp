// A box plug-in for the loader's tests: every operation drives one or more
// of the program's callbacks, so a test sees exactly what crosses the
// boundary. Built twice: complete, and without GetEPGChannel.
#include <cstdlib>
#include <cstring>
#include <string>

#include "DataDLL.h"

using namespace lumivo_abi;

namespace {

TGetBoxDataFn GetBoxDataCb;
TWriteLogFn WriteLogCb;
TAddBouquetFn AddBouquetCb;
TAddChannelFn AddChannelCb;
TAddProgramFn AddProgramCb;
TTelnetSendFn TelnetSendCb;
TFreeTextFn FreeTextCb;
THttpGetTextFn HttpGetTextCb;
THttpGetBinaryFn HttpGetBinaryCb;
THttpGetEPGTextFn HttpGetEPGTextCb;
TRegExCreateFn RegExCreateCb;
TRegExSetExpressionFn RegExSetExpressionCb;
TRegExMatchFn RegExMatchCb;
TRegExExecFn RegExExecCb;
TRegExExecNextFn RegExExecNextCb;

int InitCalls = 0, InitHttpCalls = 0, InitRegExCalls = 0, CloseCalls = 0;
int32_t Handles[3] = {-1, -1, -1};
std::string LastText;  // what GetSubChannels and GetEPGCurrentChannels point into

std::string Url(int32_t Box, const char* Path) {
  TBoxDataRec rec;
  GetBoxDataCb(nullptr, Box, &rec);
  return "http://" + ShortStringText(rec.Host) + ":" + ShortStringText(rec.Port) + Path;
}

std::string Take(char* Text) {
  std::string copy = Text ? Text : "";
  FreeTextCb(nullptr, Text);
  return copy;
}

}  // namespace

// Counters for the tests, beside the 32 operations.
extern "C" __attribute__((visibility("default"))) int TestPluginCalls(const char* What) {
  std::string w = What;
  if (w == "Init") return InitCalls;
  if (w == "InitHttp") return InitHttpCalls;
  if (w == "InitRegEx") return InitRegExCalls;
  if (w == "Close") return CloseCalls;
  if (w == "Handle0") return Handles[0];
  return -1;
}

LUMIVO_API uint8_t Init(TGetBoxDataFn a, TWriteLogFn b, TAddBouquetFn c, TAddChannelFn d,
                        TAddProgramFn e, TTelnetSendFn f, TFreeTextFn g) {
  GetBoxDataCb = a, WriteLogCb = b, AddBouquetCb = c, AddChannelCb = d, AddProgramCb = e,
  TelnetSendCb = f, FreeTextCb = g;
  ++InitCalls;
  return kTrue;
}

LUMIVO_API uint8_t InitHttp(THttpGetTextFn a, THttpGetBinaryFn b, THttpGetEPGTextFn c) {
  HttpGetTextCb = a, HttpGetBinaryCb = b, HttpGetEPGTextCb = c;
  ++InitHttpCalls;
  return kTrue;
}

LUMIVO_API uint8_t InitRegEx(TRegExCreateFn a, TRegExSetExpressionFn b, TRegExMatchFn c,
                             TRegExExecFn d, TRegExExecNextFn e) {
  RegExCreateCb = a, RegExSetExpressionCb = b, RegExMatchCb = c, RegExExecCb = d,
  RegExExecNextCb = e;
  for (auto& h : Handles)
    if (h < 0) h = RegExCreateCb(nullptr);
  ++InitRegExCalls;
  return kTrue;
}

// Frees what InitRegEx made, as the real plug-ins do.
LUMIVO_API uint8_t Close() {
  ++CloseCalls;
  for (auto& h : Handles) h = -1;
  return kTrue;
}

// Check: the box time over the first connection must be a number.
LUMIVO_API uint8_t Check(int32_t Box) {
  WriteLogCb(nullptr, "TestPlugin: Checking...", 0);
  std::string answer = Take(HttpGetTextCb(nullptr, Box, Url(Box, "/control/gettime?rawtime").c_str()));
  return ToBool(!answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos);
}

LUMIVO_API void GetBoxName(ShortString* r) { SetShortString(*r, "Test Box"); }
LUMIVO_API void GetDLLAuthor(ShortString* r) { SetShortString(*r, "Lumivo tests"); }
LUMIVO_API void GetDLLVersion(ShortString* r) { SetShortString(*r, "v2.0"); }

LUMIVO_API void GetTime(ShortString* r, int32_t Box) {
  SetShortString(*r, Take(HttpGetTextCb(nullptr, Box, Url(Box, "/control/gettime?rawtime").c_str())));
}

LUMIVO_API uint8_t GetRecordMode(int32_t) { return kFalse; }
LUMIVO_API uint8_t GetSPTSMode(int32_t) { return kTrue; }
// Echoes the Boolean it got, so a test sees the low-byte rule.
LUMIVO_API uint8_t SetSPTSMode(int32_t, uint32_t Spts) { return ToBool(BoolParam(Spts)); }

// The message goes out with raw blanks, as the real plug-ins send it.
LUMIVO_API uint8_t SetMessageOnTv(int32_t Box, const ShortString* Message) {
  std::string path = "/control/message?nmsg=" + ShortStringText(*Message);
  return ToBool(Take(HttpGetTextCb(nullptr, Box, Url(Box, path.c_str()).c_str())) == "ok");
}

LUMIVO_API uint8_t SetRCLock(int32_t) { return kTrue; }
LUMIVO_API uint8_t SetRCUnlock(int32_t) { return kTrue; }
LUMIVO_API void GetBoxMode(ShortString* r, int32_t) { SetShortString(*r, "tv"); }
LUMIVO_API uint8_t SetBoxMode(int32_t, const ShortString*) { return kTrue; }

// Stream info from a regular expression over a fixed text: exercises the
// regex callbacks, group by group.
LUMIVO_API void GetStreamInfo(TStreamInfoRec* r, int32_t) {
  RegExSetExpressionCb(nullptr, Handles[0], "(\\d+)x(\\d+)", 0);
  int32_t n = RegExExecCb(nullptr, Handles[0], "size 720x576 and 1280x720");
  std::string sizes;
  if (n >= 3) {
    do {
      sizes += Take(RegExMatchCb(nullptr, Handles[0], 1)) + "x" +
               Take(RegExMatchCb(nullptr, Handles[0], 2)) + ";";
    } while (RegExExecNextCb(nullptr, Handles[0]));
  }
  std::memset(r, 0, sizeof *r);
  SetShortString(r->Resolution, sizes);
}

LUMIVO_API void GetStreamURL(ShortString* r, int32_t Box, const TStreamInfoRec* Info, uint32_t UseUDP,
                             uint32_t IsTV, const ShortString* Address, const ShortString* Port) {
  std::string url = Url(Box, "/") + ShortStringText(Info->VideoPID) + (BoolParam(UseUDP) ? ",udp" : "") +
                    (BoolParam(IsTV) ? ",tv," : ",radio,") + ShortStringText(*Address) + ":" +
                    ShortStringText(*Port);
  SetShortString(*r, url);
}

LUMIVO_API uint8_t SetUDPStreamStop(int32_t) { return kTrue; }
LUMIVO_API uint8_t SetZapChannel(int32_t, const ShortString*, uint32_t, uint32_t, int32_t, int32_t) {
  return kTrue;
}

// Sub-channels: one telnet command, its answer kept as the plug-in's text.
LUMIVO_API const char* GetSubChannels(int32_t Box, const ShortString* ChannelID) {
  ShortString command;
  SetShortString(command, "echo " + ShortStringText(*ChannelID));
  TelnetSendCb(nullptr, Box, &command, 100);
  LastText = "sub of " + ShortStringText(*ChannelID);
  return LastText.c_str();
}

LUMIVO_API uint8_t SetRCEMKey(int32_t, const ShortString*) { return kTrue; }
LUMIVO_API void GetCurrentChannelID(ShortString* r, int32_t) { SetShortString(*r, "1001"); }
LUMIVO_API uint8_t SetShutdown(int32_t) { return kTrue; }
LUMIVO_API uint8_t SetStandby(int32_t) { return kTrue; }
LUMIVO_API uint8_t SetWakeUp(int32_t) { return kTrue; }
LUMIVO_API uint8_t SetReboot(int32_t) { return kTrue; }

LUMIVO_API intptr_t GetOSDShot(int32_t Box) {
  return HttpGetBinaryCb(nullptr, Box, Url(Box, "/control/osdshot").c_str());
}

// Two bouquets; the second channel's record names the wrong bouquet, which
// the program must ignore in favour of the argument.
LUMIVO_API int32_t GetBouquets(int32_t Box) {
  int32_t count = 0;
  for (int32_t b = 0; b < 2; ++b) {
    TBouquetRec bouquet{};
    SetShortString(bouquet.Name, "0" + std::to_string(b + 1) + ". Bouquet " + std::to_string(b + 1));
    bouquet.BouquetIndex = b;
    count = AddBouquetCb(nullptr, Box, &bouquet);
    for (int32_t c = 0; c < 2; ++c) {
      TChannelRec ch{};
      ch.ChannelIndex = c;
      ch.GlobalIndex = b * 2 + c;
      SetShortString(ch.ChannelID, std::to_string(1000 + b * 2 + c + 1));
      SetShortString(ch.Name, "0" + std::to_string(b * 2 + c + 1) + ". Channel");
      ch.IsTV = c == 0 ? kTrue : kFalse;
      ch.BouquetIndex = 99;
      AddChannelCb(nullptr, Box, b, &ch);
    }
  }
  return count;
}

LUMIVO_API const char* GetEPGCurrentChannels(int32_t Box) {
  LastText = Take(HttpGetEPGTextCb(nullptr, Box, Url(Box, "/control/epg").c_str()));
  return LastText.c_str();
}

#ifndef TEST_PLUGIN_WITHOUT_EPG
// Two events, the second one twice: the program keeps one of each id.
LUMIVO_API int32_t GetEPGChannel(int32_t Box, const ShortString* ChannelID, int32_t BouquetIndex,
                                 int32_t ChannelIndex) {
  int32_t added = 0;
  const char* ids[] = {"1", "2", "2"};
  for (const char* id : ids) {
    TProgramRec p{};
    SetShortString(p.ChannelID, ShortStringText(*ChannelID));
    SetShortString(p.EventID, id);
    SetShortString(p.DurationMin, "30");
    SetShortString(p.StartSec, "1800000000");
    SetShortString(p.StartTime, "20:15");
    SetShortString(p.Title, std::string("Event ") + id);
    SetShortString(p.Info1, "-");
    char* info2 = static_cast<char*>(std::malloc(32));
    std::strcpy(info2, "long text");
    p.Info2 = info2;
    added += AddProgramCb(nullptr, Box, BouquetIndex, ChannelIndex, &p);
    std::free(info2);
  }
  return added;
}
#endif
