/*
 * Implements the callbacks that plug-ins call. Each one turns the plug-in's box index into a box
 * through Options->Boxes, and then does one of four things: reads or fills the box's model under
 * its model lock, talks to the box over HTTP or telnet, or passes the call to the regex pool owned
 * by the global FktDLL. Texts handed to a plug-in are malloc'd copies, which come back through
 * FreeText. While a TEPGTarget object exists on a thread, a thread-local record tells AddProgram
 * which channel the running guide request meant. Binary answers point into the box's HttpClient
 * buffer, and BinaryAnswerOf copies them only when the address still matches.
 */
#include "FktDLL.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "HtmlDecode.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "ProtectedText.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "TextHelpers.h"

// Null until created; while it is null, Pool() is null and every regex callback gives its failure
// value.
std::unique_ptr<TFktDLL> FktDLL;

namespace {

using lumivo_abi::SetShortString;
using lumivo_abi::ShortStringText;

// The box a plug-in means by its index; null (and an error line) for an
// index the box list does not have.
std::shared_ptr<TKelbo> BoxOf(int32_t Box, const char* Callback) {
  // Without settings there is no box list, so every index fails and is logged.
  std::shared_ptr<TKelbo> box = Options ? Options->Boxes.GetKelboObject(Box) : nullptr;
  if (!box) Log(lcDLL, std::string("ERROR: ") + Callback + ": no box with index " + std::to_string(Box));
  return box;
}

// A text for the plug-in, handed back through FreeText.
char* NewText(std::string_view Text) {
  // malloc pairs with std::free in FreeTextCb. An empty text still gets one byte for its
  // terminator, and an allocation failure reaches the plug-in as null.
  char* p = static_cast<char*>(std::malloc(Text.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, Text.data(), Text.size());
  p[Text.size()] = '\0';
  return p;
}

// False before the settings exist, so no answer is logged then.
bool AnswerLogs() { return Options && Options->log_http_answers; }

// The answer as the plug-ins read it: UTF-8, its lines joined with CR LF,
// trimmed, HTML entities decoded.
std::string AnswerText(const TIEHTTP& Http) {
  // A view of the connection's last answer, not a copy; it stays valid only until the next request
  // on that client.
  const std::string_view raw(reinterpret_cast<const char*>(Http.AnswerData()), Http.AnswerSize());
  std::string converted;
  std::string_view text = raw;
  // converted must outlive text, which views it until joined is built.
  if (!IsValidUtf8(raw)) {
    converted = ToUtf8FromInput(raw);
    text = converted;
  }
  // Trimmed first: the line breaks at the ends go anyway.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  // A CR LF pair, a lone CR and a lone LF each become one CR LF: "a\rb\nc\r\nd" gives
  // "a\r\nb\r\nc\r\nd", and "a\n\nb" keeps its empty line as "a\r\n\r\nb".
  std::string joined;
  // The extra sixteenth leaves room for lines that gain a CR.
  joined.reserve(text.size() + text.size() / 16);
  size_t run = 0;  // start of the line being copied
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    joined.append(text, run, i - run).append("\r\n");
    // Skips the LF of a CR LF pair so the pair yields one break, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    run = i + 1;
  }
  // The last line has no break after it, since trailing breaks were trimmed.
  joined.append(text, run);
  return HtmlDecode(joined);
}

// The channel a running GetEPGChannel call asked for, on this thread.
struct TEPGTargetState {
  // Active is true only between TEPGTarget's constructor and destructor. Target may be null when
  // the box, bouquet or channel was not found.
  bool Active = false;
  int32_t Box = -1, Bouquet = -1, Channel = -1;
  std::shared_ptr<TChannel> Target;
};
// thread_local, so each EPG thread has its own target and AddProgram calls on other threads go by
// list position.
thread_local TEPGTargetState EPGTarget;

void GetBoxDataCb(void*, int32_t Box, TBoxDataRec* Result) {
  if (!Result) return;
  // Zeroed first, so an unknown box leaves the plug-in with empty fields.
  std::memset(Result, 0, sizeof *Result);
  auto box = BoxOf(Box, "GetBoxData");
  if (!box) return;
  // An online box is reached at ip_inet, any other at ip.
  SetShortString(Result->Host, box->isonline ? box->ip_inet : box->ip);
  SetShortString(Result->Port, box->port);
  SetShortString(Result->User, box->user);
  // A password that could not be read is no password for a plug-in either.
  SetShortString(Result->Password, IsUnreadableSecret(box->pass) ? std::string() : box->pass);
}

void WriteLogCb(void*, const char* Text, int32_t Level) {
  // A null text is dropped; the plug-in's level goes through unchanged.
  if (Text) Log(lcDLL, Text, Level);
}

int32_t AddBouquetCb(void*, int32_t Box, const TBouquetRec* Rec) {
  auto box = BoxOf(Box, "AddBouquet");
  // 0 for an unknown box or a null record; otherwise AddBouquetRec's count is returned as is.
  if (!box || !Rec) return 0;
  int32_t count = box->AddBouquetRec(*Rec);
  if (AnswerLogs())
    Log(lcDLL, "Bouquet: " + ShortStringText(Rec->Name) + ", Index: " + std::to_string(Rec->BouquetIndex));
  return count;
}

int32_t AddChannelCb(void*, int32_t Box, int32_t BouquetIndex, const TChannelRec* Rec) {
  auto box = BoxOf(Box, "AddChannel");
  if (!box || !Rec) return 0;
  int32_t count = box->AddChannelRec(BouquetIndex, *Rec);
  // A negative count means AddChannelRec found no bouquet with that index; the plug-in gets 0.
  if (count < 0) {
    Log(lcDLL, "ERROR: AddChannel: no bouquet with index " + std::to_string(BouquetIndex));
    return 0;
  }
  if (AnswerLogs())
    Log(lcDLL, "Channel: " + ShortStringText(Rec->Name) + "(" + ShortStringText(Rec->ChannelID) +
                   "), Index: " + std::to_string(Rec->ChannelIndex) +
                   ", Global Index: " + std::to_string(Rec->GlobalIndex) +
                   ", Bouquet Index: " + std::to_string(BouquetIndex) +
                   ", Mode: " + (Rec->IsTV ? "tv" : "radio"));
  return count;
}

int32_t AddProgramCb(void*, int32_t Box, int32_t BouquetIndex, int32_t ChannelIndex,
                     const TProgramRec* Rec) {
  auto box = BoxOf(Box, "AddProgram");
  if (!box || !Rec) return 0;
  std::shared_ptr<TChannel> channel;
  std::string bouquetName;
  {
    // This lock only resolves the channel and the bouquet name. The shared_ptr keeps the channel
    // alive until the second lock, even if it leaves the bouquet meanwhile.
    auto lock = box->LockModel();
    auto bouquet = box->GetBouquet(BouquetIndex);
    if (bouquet) bouquetName = bouquet->Data.Name;
    // The channel the running guide request asked for, even when another
    // channel now stands at its position (sub-channels come and go).
    const TEPGTargetState& t = EPGTarget;
    // A matching target with a null Target gives no channel and an error; there is no fallback to
    // the list position.
    if (t.Active && t.Box == Box && t.Bouquet == BouquetIndex && t.Channel == ChannelIndex)
      channel = t.Target;
    else if (bouquet)
      channel = bouquet->GetChannel(ChannelIndex);
  }
  if (!channel) {
    Log(lcDLL, "ERROR: AddProgram: no channel " + std::to_string(ChannelIndex) + " in bouquet " +
                   std::to_string(BouquetIndex));
    return 0;
  }
  bool added;
  std::string channelName, channelId;
  {
    auto lock = box->LockModel();
    added = channel->AddProgramRec(*Rec);
    channelName = channel->Name;
    channelId = channel->ChannelID;
  }
  // Options is non-null here because AnswerLogs() returned true.
  if (added && AnswerLogs() && Options->log_epg)
    Log(lcDLL, "Bouquet: " + bouquetName + ", Channel: " + channelName + "(" + channelId +
                   "), Program: " + ShortStringText(Rec->Title) +
                   ", eventid: " + ShortStringText(Rec->EventID) +
                   ", duration: " + ShortStringText(Rec->DurationMin) +
                   ", startsec: " + ShortStringText(Rec->StartSec) +
                   ", starttime: " + ShortStringText(Rec->StartTime) +
                   ", info1: " + ShortStringText(Rec->Info1) +
                   ", info2: " + (Rec->Info2 ? Rec->Info2 : ""));
  return added ? 1 : 0;
}

uint8_t TelnetSendCb(void*, int32_t Box, const ShortString* Command, int32_t TimeoutMs) {
  auto box = BoxOf(Box, "TelnetSend");
  // Every path answers true, including an unknown box, a null command and a box that is not logged
  // in. The answer is only logged.
  if (!box || !Command) return lumivo_abi::kTrue;
  if (!box->TelnetLoggedIn) Log(lcDLL, "Telnet: not logged in!");
  const std::string command = ShortStringText(*Command);
  Log(lcDLL, "Telnet Send: " + command);
  std::string answer;
  // A TimeoutMs of 0 means the setting timeout_telnet, or kDefaultTimeoutTelnet without settings.
  int waitMs = TimeoutMs != 0 ? TimeoutMs : (Options ? Options->timeout_telnet : kDefaultTimeoutTelnet);
  box->TelnetCommand(command, waitMs, answer, true);
  Log(lcDLL, "Telnet Recv: " + answer);
  return lumivo_abi::kTrue;
}

uint8_t FreeTextCb(void*, char* P) {
  // Meant for texts from NewText; std::free accepts null.
  std::free(P);
  return lumivo_abi::kTrue;
}

char* HttpGetTextCb(void*, int32_t Box, const char* URL) {
  if (!URL) return nullptr;
  auto box = BoxOf(Box, "HttpGetText");
  if (!box) return nullptr;
  std::string url = URL;
  // For an online box, "ip:port" in the URL becomes "ip_inet:port"; a URL naming the box another
  // way stays as it is.
  if (box->isonline)
    url = ReplaceAll(url, box->ip + ":" + box->port, box->ip_inet + ":" + box->port);
  // The credentials are set again on each call from the box's current user and pass.
  box->HttpClient->SetCredentials(box->user, box->pass);
  Log(lcDLL, url);
  box->HttpClient->Get(url);
  const std::string answer = AnswerText(*box->HttpClient);
  if (AnswerLogs()) Log(lcDLL, answer);
  return NewText(answer);
}

char* HttpGetEPGTextCb(void*, int32_t Box, const char* URL) {
  if (!URL) return nullptr;
  auto box = BoxOf(Box, "HttpGetEPGText");
  if (!box) return nullptr;
  const bool logEpg = Options && Options->log_epg;
  if (logEpg) Log(lcDLL, URL);
  // Guide requests use the separate EPGHttpClient, so they leave the HttpClient answer that
  // HttpGetBinary pointed into untouched. The URL is used as given.
  box->EPGHttpClient->Get(URL);
  const std::string answer = AnswerText(*box->EPGHttpClient);
  if (logEpg && AnswerLogs()) Log(lcDLL, answer);
  return NewText(answer);
}

intptr_t HttpGetBinaryCb(void*, int32_t Box, const char* URL) {
  if (!URL) return 0;
  auto box = BoxOf(Box, "HttpGetBinary");
  if (!box) return 0;
  Log(lcDLL, URL);
  box->HttpClient->Get(URL);
  if (AnswerLogs()) Log(lcDLL, "BIN_DATA_SIZE=" + std::to_string(box->HttpClient->AnswerSize()));
  // An address inside HttpClient's answer, valid until its next request; 0 for an empty answer.
  return box->HttpClient->AnswerSize() ? reinterpret_cast<intptr_t>(box->HttpClient->AnswerData()) : 0;
}

// Null until FktDLL exists, so the callbacks below then answer -1, nothing, null, 0 or false.
TRegExPool* Pool() { return FktDLL ? &FktDLL->RegExPool() : nullptr; }

int32_t RegExCreateCb(void*) { return Pool() ? Pool()->Create() : -1; }

void RegExSetExpressionCb(void*, int32_t Handle, const char* Expression, uint32_t DotAll) {
  // A null expression is set as an empty one.
  if (Pool()) Pool()->SetExpression(Handle, Expression ? Expression : "", lumivo_abi::BoolParam(DotAll));
}

char* RegExMatchCb(void*, int32_t Handle, int32_t Group) {
  if (!Pool()) return nullptr;
  auto text = Pool()->Match(Handle, Group);
  // A match comes back as a malloc'd copy, which the plug-in frees through FreeText; no match
  // gives null.
  return text ? NewText(*text) : nullptr;
}

int32_t RegExExecCb(void*, int32_t Handle, const char* Input) {
  if (!Pool() || !Input) return 0;
  return Pool()->Exec(Handle, Input);
}

uint8_t RegExExecNextCb(void*, int32_t Handle) {
  return Pool() && Pool()->ExecNext(Handle) ? lumivo_abi::kTrue : lumivo_abi::kFalse;
}

}  // namespace

// Plain function pointers, bound once, so a plug-in needs no TFktDLL instance to call them.
const TGetBoxDataFn TFktDLL::GetBoxData = GetBoxDataCb;
const TWriteLogFn TFktDLL::WriteLog = WriteLogCb;
const TAddBouquetFn TFktDLL::AddBouquet = AddBouquetCb;
const TAddChannelFn TFktDLL::AddChannel = AddChannelCb;
const TAddProgramFn TFktDLL::AddProgram = AddProgramCb;
const TTelnetSendFn TFktDLL::TelnetSend = TelnetSendCb;
const TFreeTextFn TFktDLL::FreeText = FreeTextCb;
const THttpGetTextFn TFktDLL::HttpGetText = HttpGetTextCb;
const THttpGetBinaryFn TFktDLL::HttpGetBinary = HttpGetBinaryCb;
const THttpGetEPGTextFn TFktDLL::HttpGetEPGText = HttpGetEPGTextCb;
const TRegExCreateFn TFktDLL::RegExCreate = RegExCreateCb;
const TRegExSetExpressionFn TFktDLL::RegExSetExpression = RegExSetExpressionCb;
const TRegExMatchFn TFktDLL::RegExMatch = RegExMatchCb;
const TRegExExecFn TFktDLL::RegExExec = RegExExecCb;
const TRegExExecNextFn TFktDLL::RegExExecNext = RegExExecNextCb;

TFktDLL::TFktDLL() = default;
TFktDLL::~TFktDLL() = default;

std::vector<uint8_t> BinaryAnswerOf(int32_t Box, intptr_t Address) {
  auto box = Options ? Options->Boxes.GetKelboObject(Box) : nullptr;
  // 0 is what HttpGetBinary returns for no data.
  if (!box || Address == 0) return {};
  const TIEHTTP& http = *box->HttpClient;
  // Only the connection's own answer has a known length.
  if (Address != reinterpret_cast<intptr_t>(http.AnswerData())) {
    Log(lcDLL, "ERROR: GetOSDShot: the answer is not the box's download");
    return {};
  }
  // A copy of the whole current answer.
  return http.Answer();
}

TEPGTarget::TEPGTarget(int32_t Box, int32_t BouquetIndex, int32_t ChannelIndex) {
  TEPGTargetState& t = EPGTarget;
  // Active is set with a null Target before the lookup. If the box or channel is unknown,
  // AddProgram for this triple finds no channel rather than whatever stands at that position.
  t = TEPGTargetState{true, Box, BouquetIndex, ChannelIndex, nullptr};
  auto box = Options ? Options->Boxes.GetKelboObject(Box) : nullptr;
  if (!box) return;
  auto lock = box->LockModel();
  auto bouquet = box->GetBouquet(BouquetIndex);
  // Resolved once, under the model lock, at the start of the call.
  t.Target = bouquet ? bouquet->GetChannel(ChannelIndex) : nullptr;
}

// Back to the default (inactive), so later AddProgram calls on this thread go by position again.
TEPGTarget::~TEPGTarget() { EPGTarget = TEPGTargetState{}; }
