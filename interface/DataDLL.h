#pragma once
// The box interface plug-in ABI, shared byte for byte by the program and the
// plug-ins. Frozen: never reorder or resize a field; the static_asserts below
// each record pin the layout.
//
// Conventions (x86-64 System V, plain C calls for exports and callbacks):
// - Texts are UTF-8. A short string is 256 bytes: byte 0 the length, bytes
//   1..255 the characters; bytes past the length are never read or written.
// - Integers are int32_t, little-endian. A Boolean result and a Boolean record
//   field are one byte (plug-ins write 0 or 0xFF; any non-zero is true). A
//   Boolean parameter is a uint32_t of which only the low byte counts.
// - An operation with a short-string or record result takes the caller's
//   result buffer as its first parameter and returns void; a short-string
//   result writes only the length byte and the characters.
// - Short-string parameters are passed by address and copied by the callee
//   before use. GetStreamURL's Info record is passed by address.
// - Every callback takes an unused context pointer first (plug-ins pass null).
// - "Box" is the box's index in the program's box list; a plug-in passes it
//   back unchanged in every callback and never stores it.
//
// Threads: the program calls a plug-in from several threads at once (the GUI
// thread, each box's EPG thread), so a plug-in keeps what one call works with
// (HTTP client, regular expressions, answer texts) per calling thread. On one
// thread, calls into one plug-in never nest: what the program would do from
// a message-pumping wait inside a call waits until that call has returned,
// and a call made while another call of the same plug-in runs on that thread
// all the same (from a callback, say) is refused. Init, InitHttp, InitRegEx
// and Close run while no other call runs. Callbacks run on the calling
// thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" {

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// Short string
// ---------------------------------------------------------------------------
struct ShortString {
  uint8_t Len;
  char Chars[255];
};
static_assert(sizeof(ShortString) == 256);

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The box's connection data, filled by the program for GetBoxData.
struct TBoxDataRec {
  ShortString Host;      // ip_inet when the box is used online, else ip
  ShortString Port;      // web-interface port as text
  ShortString User;      // web-interface user name
  ShortString Password;  // web-interface password
};

// One bouquet, handed to AddBouquet (valid in that callback only).
struct TBouquetRec {
  ShortString Name;      // "01. Name": 1-based number in at least two digits
  int32_t BouquetIndex;  // 0-based among the bouquets announced
};

// One channel, handed to AddChannel (valid in that callback only).
struct TChannelRec {
  int32_t ChannelIndex;  // 0-based position in its bouquet
  int32_t GlobalIndex;   // 0-based over all bouquets of the box
  ShortString ChannelID; // the box's channel id
  ShortString Name;      // "01. Name" for TV, "01. Radio: Name" for radio
  uint8_t IsTV;          // Boolean
  uint8_t Padding[3];    // not read
  int32_t BouquetIndex;  // ignored by the program: AddChannel's argument counts
};

// One EPG event, handed to AddProgram (valid in that callback only).
struct TProgramRec {
  ShortString ChannelID;
  ShortString EventID;     // an id the channel already holds is ignored
  ShortString DurationMin; // decimal minutes
  ShortString StartSec;    // decimal Unix seconds
  ShortString StartTime;   // start time text as the box gives it
  ShortString Title;
  ShortString Info1;       // short description, "-" when none
  // Long description: owned by the plug-in, valid during AddProgram only,
  // freed by the plug-in after AddProgram returns; the program copies it.
  const char* Info2;
};

// The current channel's stream information: result of GetStreamInfo,
// argument of GetStreamURL.
struct TStreamInfoRec {
  ShortString Resolution;   // "720x576"
  ShortString AspectRatio;  // as the box gives it
  ShortString Bitrate;      // "4500kbit", or empty or "-"
  ShortString Framerate;    // "25fps"
  ShortString AudioMode;    // as the box gives it
  ShortString VideoPID;     // "0x" + at least four upper-case hex digits
  int32_t AudioPIDCount;
  ShortString AudioPIDs;    // "0x00C8,0x00C9"
  ShortString AudioNames;   // names in the same order, separated by ","
  ShortString PMTPID;       // "0x" + hex digits
};

#pragma pack(pop)

static_assert(sizeof(TBoxDataRec) == 1024);
static_assert(offsetof(TBoxDataRec, Host) == 0);
static_assert(offsetof(TBoxDataRec, Port) == 256);
static_assert(offsetof(TBoxDataRec, User) == 512);
static_assert(offsetof(TBoxDataRec, Password) == 768);

static_assert(sizeof(TBouquetRec) == 260);
static_assert(offsetof(TBouquetRec, Name) == 0);
static_assert(offsetof(TBouquetRec, BouquetIndex) == 256);

static_assert(sizeof(TChannelRec) == 528);
static_assert(offsetof(TChannelRec, ChannelIndex) == 0);
static_assert(offsetof(TChannelRec, GlobalIndex) == 4);
static_assert(offsetof(TChannelRec, ChannelID) == 8);
static_assert(offsetof(TChannelRec, Name) == 264);
static_assert(offsetof(TChannelRec, IsTV) == 520);
static_assert(offsetof(TChannelRec, Padding) == 521);
static_assert(offsetof(TChannelRec, BouquetIndex) == 524);

// 1800 bytes: Info2 is an 8-byte pointer on x86-64 (4 bytes in the 32-bit
// layout); every other offset is unchanged.
static_assert(sizeof(TProgramRec) == 1800);
static_assert(offsetof(TProgramRec, ChannelID) == 0);
static_assert(offsetof(TProgramRec, EventID) == 256);
static_assert(offsetof(TProgramRec, DurationMin) == 512);
static_assert(offsetof(TProgramRec, StartSec) == 768);
static_assert(offsetof(TProgramRec, StartTime) == 1024);
static_assert(offsetof(TProgramRec, Title) == 1280);
static_assert(offsetof(TProgramRec, Info1) == 1536);
static_assert(offsetof(TProgramRec, Info2) == 1792);

static_assert(sizeof(TStreamInfoRec) == 2308);
static_assert(offsetof(TStreamInfoRec, Resolution) == 0);
static_assert(offsetof(TStreamInfoRec, AspectRatio) == 256);
static_assert(offsetof(TStreamInfoRec, Bitrate) == 512);
static_assert(offsetof(TStreamInfoRec, Framerate) == 768);
static_assert(offsetof(TStreamInfoRec, AudioMode) == 1024);
static_assert(offsetof(TStreamInfoRec, VideoPID) == 1280);
static_assert(offsetof(TStreamInfoRec, AudioPIDCount) == 1536);
static_assert(offsetof(TStreamInfoRec, AudioPIDs) == 1540);
static_assert(offsetof(TStreamInfoRec, AudioNames) == 1796);
static_assert(offsetof(TStreamInfoRec, PMTPID) == 2052);

// ---------------------------------------------------------------------------
// Callbacks (program side). The first parameter is an unused context.
// ---------------------------------------------------------------------------

// Writes the box's connection data into *Result (caller's buffer).
typedef void (*TGetBoxDataFn)(void* Context, int32_t Box, TBoxDataRec* Result);
// Logs Text under the DLL tag; Level has no effect (plug-ins pass 0).
typedef void (*TWriteLogFn)(void* Context, const char* Text, int32_t Level);
// Appends a bouquet to the box; returns the box's bouquet count.
typedef int32_t (*TAddBouquetFn)(void* Context, int32_t Box, const TBouquetRec* Rec);
// Appends a channel to bouquet BouquetIndex; returns its channel count.
typedef int32_t (*TAddChannelFn)(void* Context, int32_t Box, int32_t BouquetIndex,
                                 const TChannelRec* Rec);
// Adds an event to a channel; 1 when added, 0 when its event id is known.
typedef int32_t (*TAddProgramFn)(void* Context, int32_t Box, int32_t BouquetIndex,
                                 int32_t ChannelIndex, const TProgramRec* Rec);
// Sends one command line over the box's telnet session and waits
// (TimeoutMs 0: the configured telnet time-out); always true.
typedef uint8_t (*TTelnetSendFn)(void* Context, int32_t Box, const ShortString* Command,
                                 int32_t TimeoutMs);
// Releases a text a callback returned; null is allowed; true.
typedef uint8_t (*TFreeTextFn)(void* Context, char* P);

// GET on the box's first connection. The answer text, trimmed and
// entity-decoded; allocated by the program, hand it back through FreeText.
typedef char* (*THttpGetTextFn)(void* Context, int32_t Box, const char* URL);
// GET on the box's first connection; the address of the received bytes,
// owned by the program and valid until that connection's next request.
typedef intptr_t (*THttpGetBinaryFn)(void* Context, int32_t Box, const char* URL);
// As THttpGetTextFn, on the box's second (EPG) connection.
typedef char* (*THttpGetEPGTextFn)(void* Context, int32_t Box, const char* URL);

// Creates a regular expression in the program; returns its handle.
typedef int32_t (*TRegExCreateFn)(void* Context);
// Sets the pattern; DotAll: whether "." also matches line breaks.
typedef void (*TRegExSetExpressionFn)(void* Context, int32_t Handle, const char* Expression,
                                      uint32_t DotAll);
// Text of group Group of the current match, trimmed; empty for a group that
// did not take part; null above the highest group that took part. Allocated
// by the program, hand it back through FreeText.
typedef char* (*TRegExMatchFn)(void* Context, int32_t Handle, int32_t Group);
// Searches Input from its start; one more than the highest group that took
// part: 1 when nothing matched, 0 for empty or null input.
typedef int32_t (*TRegExExecFn)(void* Context, int32_t Handle, const char* Input);
// Searches the next match in the same input; whether one was found.
typedef uint8_t (*TRegExExecNextFn)(void* Context, int32_t Handle);

// ---------------------------------------------------------------------------
// The 32 exported operations (plug-in side).
// ---------------------------------------------------------------------------

typedef uint8_t (*TInitFn)(TGetBoxDataFn GetBoxData, TWriteLogFn WriteLog,
                           TAddBouquetFn AddBouquet, TAddChannelFn AddChannel,
                           TAddProgramFn AddProgram, TTelnetSendFn TelnetSend,
                           TFreeTextFn FreeText);
typedef uint8_t (*TInitHttpFn)(THttpGetTextFn HttpGetText, THttpGetBinaryFn HttpGetBinary,
                               THttpGetEPGTextFn HttpGetEPGText);
typedef uint8_t (*TInitRegExFn)(TRegExCreateFn RegExCreate,
                                TRegExSetExpressionFn RegExSetExpression,
                                TRegExMatchFn RegExMatch, TRegExExecFn RegExExec,
                                TRegExExecNextFn RegExExecNext);
typedef uint8_t (*TCloseFn)(void);
typedef uint8_t (*TCheckFn)(int32_t Box);
typedef void (*TGetBoxNameFn)(ShortString* Result);
typedef void (*TGetDLLAuthorFn)(ShortString* Result);
typedef void (*TGetDLLVersionFn)(ShortString* Result);
typedef void (*TGetTimeFn)(ShortString* Result, int32_t Box);
typedef uint8_t (*TGetRecordModeFn)(int32_t Box);
typedef uint8_t (*TGetSPTSModeFn)(int32_t Box);
typedef uint8_t (*TSetSPTSModeFn)(int32_t Box, uint32_t Spts);
typedef uint8_t (*TSetMessageOnTvFn)(int32_t Box, const ShortString* Message);
typedef uint8_t (*TSetRCLockFn)(int32_t Box);
typedef uint8_t (*TSetRCUnlockFn)(int32_t Box);
typedef void (*TGetBoxModeFn)(ShortString* Result, int32_t Box);
typedef uint8_t (*TSetBoxModeFn)(int32_t Box, const ShortString* Mode);
typedef void (*TGetStreamInfoFn)(TStreamInfoRec* Result, int32_t Box);
typedef void (*TGetStreamURLFn)(ShortString* Result, int32_t Box, const TStreamInfoRec* Info,
                                uint32_t UseUDP, uint32_t IsTV,
                                const ShortString* TargetAddress,
                                const ShortString* TargetPort);
typedef uint8_t (*TSetUDPStreamStopFn)(int32_t Box);
typedef uint8_t (*TSetZapChannelFn)(int32_t Box, const ShortString* ChannelID,
                                    uint32_t IsSubChannel, uint32_t UseKeys,
                                    int32_t SubChannelIndex, int32_t SubChannelCount);
// The result points into the plug-in's copy of the calling thread's last
// first-connection answer: valid until that thread's next such request, for
// any box; copy it at once.
typedef const char* (*TGetSubChannelsFn)(int32_t Box, const ShortString* ChannelID);
typedef uint8_t (*TSetRCEMKeyFn)(int32_t Box, const ShortString* Key);
typedef void (*TGetCurrentChannelIDFn)(ShortString* Result, int32_t Box);
typedef uint8_t (*TSetShutdownFn)(int32_t Box);
typedef uint8_t (*TSetStandbyFn)(int32_t Box);
typedef uint8_t (*TSetWakeUpFn)(int32_t Box);
typedef uint8_t (*TSetRebootFn)(int32_t Box);
// The program's answer buffer of the box's first connection (see
// THttpGetBinaryFn); its length is that connection's answer size.
typedef intptr_t (*TGetOSDShotFn)(int32_t Box);
// Announces bouquets and channels; returns the number of bouquets announced.
typedef int32_t (*TGetBouquetsFn)(int32_t Box);
// Points into the plug-in's copy of the calling thread's last EPG-connection
// answer: valid until that thread's next EPG request, for any box; copy it at
// once.
typedef const char* (*TGetEPGCurrentChannelsFn)(int32_t Box);
// Hands each event to AddProgram; returns the number the program accepted.
typedef int32_t (*TGetEPGChannelFn)(int32_t Box, const ShortString* ChannelID,
                                    int32_t BouquetIndex, int32_t ChannelIndex);

}  // extern "C"

// The X-macro of the 32 exports, in ordinal order 1..32 (ordinals have no
// meaning on ELF; the program binds by name).
#define LUMIVO_EXPORTS(X)                                                   \
  X(GetEPGChannel) X(GetEPGCurrentChannels) X(GetBouquets) X(GetOSDShot)    \
  X(SetReboot) X(SetWakeUp) X(SetStandby) X(SetShutdown)                   \
  X(GetCurrentChannelID) X(SetRCEMKey) X(GetSubChannels) X(SetZapChannel)  \
  X(SetUDPStreamStop) X(GetStreamURL) X(GetStreamInfo) X(SetBoxMode)       \
  X(GetBoxMode) X(SetRCUnlock) X(SetRCLock) X(SetMessageOnTv)              \
  X(SetSPTSMode) X(GetSPTSMode) X(GetRecordMode) X(GetTime)                \
  X(GetDLLVersion) X(GetDLLAuthor) X(GetBoxName) X(Check) X(Close)         \
  X(InitRegEx) X(InitHttp) X(Init)

namespace lumivo_abi {

inline constexpr uint8_t kTrue = 0xFF;
inline constexpr uint8_t kFalse = 0;
inline constexpr uint32_t kTrueParam = 0xFFFFFFFFu;

// Boolean parameter: only the low byte counts.
inline constexpr bool BoolParam(uint32_t v) { return (v & 0xFFu) != 0; }
inline constexpr uint32_t ToBoolParam(bool b) { return b ? kTrueParam : 0u; }
inline constexpr uint8_t ToBool(bool b) { return b ? kTrue : kFalse; }

inline constexpr const char* kExportNames[] = {
#define LUMIVO_EXPORT_NAME(name) #name,
    LUMIVO_EXPORTS(LUMIVO_EXPORT_NAME)
#undef LUMIVO_EXPORT_NAME
};
static_assert(sizeof(kExportNames) / sizeof(kExportNames[0]) == 32);

// Length of the longest prefix of Text of at most MaxBytes bytes that does not
// end inside a UTF-8 sequence. Invalid bytes count as single characters.
inline size_t Utf8CutLength(std::string_view Text, size_t MaxBytes) {
  if (Text.size() <= MaxBytes) return Text.size();
  size_t n = MaxBytes;
  // Step back over continuation bytes (10xxxxxx) to the lead byte at n...
  size_t lead = n;
  while (lead > 0 && (static_cast<uint8_t>(Text[lead]) & 0xC0) == 0x80 && n - lead < 3) --lead;
  if (lead == n) return n;  // Text[n] starts a character: the cut is clean
  // ...and drop that character when it is a valid lead that reaches past n.
  uint8_t c = static_cast<uint8_t>(Text[lead]);
  size_t len = (c >= 0xF0 && c < 0xF8) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
  if (len > 1 && lead + len > n) return lead;
  return n;
}

// Writes Text into S, cut to 255 bytes on a character boundary. Only the
// length byte and the characters are written.
inline void SetShortString(ShortString& S, std::string_view Text) {
  size_t n = Utf8CutLength(Text, 255);
  S.Len = static_cast<uint8_t>(n);
  if (n) std::memcpy(S.Chars, Text.data(), n);
}

inline std::string ShortStringText(const ShortString& S) {
  return std::string(S.Chars, S.Len);
}

}  // namespace lumivo_abi

// Plug-in side: the export prototypes, visible from a hidden-by-default build.
#ifdef LUMIVO_PLUGIN_BUILD
#define LUMIVO_API extern "C" __attribute__((visibility("default")))
LUMIVO_API uint8_t Init(TGetBoxDataFn, TWriteLogFn, TAddBouquetFn, TAddChannelFn,
                        TAddProgramFn, TTelnetSendFn, TFreeTextFn);
LUMIVO_API uint8_t InitHttp(THttpGetTextFn, THttpGetBinaryFn, THttpGetEPGTextFn);
LUMIVO_API uint8_t InitRegEx(TRegExCreateFn, TRegExSetExpressionFn, TRegExMatchFn,
                             TRegExExecFn, TRegExExecNextFn);
LUMIVO_API uint8_t Close(void);
LUMIVO_API uint8_t Check(int32_t Box);
LUMIVO_API void GetBoxName(ShortString* Result);
LUMIVO_API void GetDLLAuthor(ShortString* Result);
LUMIVO_API void GetDLLVersion(ShortString* Result);
LUMIVO_API void GetTime(ShortString* Result, int32_t Box);
LUMIVO_API uint8_t GetRecordMode(int32_t Box);
LUMIVO_API uint8_t GetSPTSMode(int32_t Box);
LUMIVO_API uint8_t SetSPTSMode(int32_t Box, uint32_t Spts);
LUMIVO_API uint8_t SetMessageOnTv(int32_t Box, const ShortString* Message);
LUMIVO_API uint8_t SetRCLock(int32_t Box);
LUMIVO_API uint8_t SetRCUnlock(int32_t Box);
LUMIVO_API void GetBoxMode(ShortString* Result, int32_t Box);
LUMIVO_API uint8_t SetBoxMode(int32_t Box, const ShortString* Mode);
LUMIVO_API void GetStreamInfo(TStreamInfoRec* Result, int32_t Box);
LUMIVO_API void GetStreamURL(ShortString* Result, int32_t Box, const TStreamInfoRec* Info,
                             uint32_t UseUDP, uint32_t IsTV, const ShortString* TargetAddress,
                             const ShortString* TargetPort);
LUMIVO_API uint8_t SetUDPStreamStop(int32_t Box);
LUMIVO_API uint8_t SetZapChannel(int32_t Box, const ShortString* ChannelID,
                                 uint32_t IsSubChannel, uint32_t UseKeys,
                                 int32_t SubChannelIndex, int32_t SubChannelCount);
LUMIVO_API const char* GetSubChannels(int32_t Box, const ShortString* ChannelID);
LUMIVO_API uint8_t SetRCEMKey(int32_t Box, const ShortString* Key);
LUMIVO_API void GetCurrentChannelID(ShortString* Result, int32_t Box);
LUMIVO_API uint8_t SetShutdown(int32_t Box);
LUMIVO_API uint8_t SetStandby(int32_t Box);
LUMIVO_API uint8_t SetWakeUp(int32_t Box);
LUMIVO_API uint8_t SetReboot(int32_t Box);
LUMIVO_API intptr_t GetOSDShot(int32_t Box);
LUMIVO_API int32_t GetBouquets(int32_t Box);
LUMIVO_API const char* GetEPGCurrentChannels(int32_t Box);
LUMIVO_API int32_t GetEPGChannel(int32_t Box, const ShortString* ChannelID,
                                 int32_t BouquetIndex, int32_t ChannelIndex);

// Each prototype has exactly the type the program binds it as.
#define LUMIVO_CHECK_EXPORT_TYPE(name) \
  static_assert(std::is_same_v<decltype(&::name), T##name##Fn>, #name);
LUMIVO_EXPORTS(LUMIVO_CHECK_EXPORT_TYPE)
#undef LUMIVO_CHECK_EXPORT_TYPE
#endif
