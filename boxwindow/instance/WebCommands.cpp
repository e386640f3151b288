#include "WebCommands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "BinaryStream.h"
#include "BoxCommands.h"
#include "BoxInterface.h"
#include "BoxWindow.h"
#include "BoxWindowGlobals.h"
#include "CodecTables.h"
#include "CompPresetStream.h"
#include "DateTime.h"
#include "Kelbo.h"
#include "Log.h"
#include "Numbers.h"
#include "Options.h"
#include "TextHelpers.h"
#include "WordTables.h"

namespace web_commands {

// --- Texts

namespace {

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

int ParseIndex(std::string_view Text) {
  int64_t value = -1;
  ParseWhole(Text, value, 0, 999999999, {TBlanks::None, false, 9});
  return static_cast<int>(value);
}

std::string PercentDecode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    int high = 0, low = 0;
    if (Text[i] == '%' && i + 2 < Text.size() && (high = HexValue(Text[i + 1])) >= 0 &&
        (low = HexValue(Text[i + 2])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

namespace {

// A number field of a compression preset: empty (the source's value) or at
// most nine digits.
bool IsCountField(std::string_view Text) {
  return Text.empty() || (Text.size() <= 9 && IsDigits(Text));
}

// A decimal field as the options dialog stores it ("0,45", "25", "29.97").
bool IsDecimalField(std::string_view Text) {
  if (Text.empty()) return true;
  if (Text.size() > 16) return false;
  const size_t sep = Text.find_first_of(",.");
  if (sep == std::string_view::npos) return IsDigits(Text);
  return IsDigits(Text.substr(0, sep)) && IsDigits(Text.substr(sep + 1));
}

std::vector<std::string> SplitAll(std::string_view Text, char Separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find(Separator, start);
    fields.emplace_back(Text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

// --- Commands (GUI thread)

struct TContext {
  TBoxWindow* Window;  // the main form; may be null
  const TReload& Reload;
  const std::string& Param;
  TReply& Reply;  // Body "error" until a command replaces it
};

using TCommandFn = void (*)(TContext&);
struct TCommand {
  std::string_view Name;
  TCommandFn Run;
};

void Answer(TContext& C, std::string Text) { C.Reply.Body = std::move(Text); }
void AnswerBool(TContext& C, bool Value, std::string_view Yes, std::string_view No) {
  Answer(C, std::string(Value ? Yes : No));
}

std::shared_ptr<TKelbo> ChosenBox() { return Options ? Options->CurrentBox() : nullptr; }
TKelbo* WindowBox(const TContext& C) { return C.Window ? C.Window->CurrentBox() : nullptr; }

// A record to be compressed on the pool thread.
void AnswerRecord(TContext& C, TByteWriter& Writer) {
  C.Reply.Body = Writer.Take();
  C.Reply.Compress = true;
}

// /info

void InfoTest(TContext& C) { Answer(C, "ok"); }

void InfoBouquets(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box) return;
  std::string text;
  auto lock = box->LockModel();
  for (const auto& item : box->Bouquets) text += item.Object->Data.Name + "\r\n";
  Answer(C, std::move(text));
}

void InfoChannels(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box) return;
  std::string text;
  auto lock = box->LockModel();
  for (const auto& item : box->CurrentBouquet()->Channels) text += item.Object->Name + "\r\n";
  Answer(C, std::move(text));
}

void InfoTime(TContext& C) { Answer(C, IntText(LocalDateTimeToUnix(NowDateTime()))); }

void InfoMode(TContext& C) {
  if (Options && Options->mode < ModeNames.size()) Answer(C, std::string(ModeNames[Options->mode]));
}

void InfoStreamPort(TContext& C) {
  if (!Options) return;
  const std::string port = TrimWhite(Options->streamport_prov);
  if (port.size() > 5 || !IsDigits(port)) return;
  Answer(C, IntText(ParseIndex(port) + int64_t{Options->kelbo_index}));
}

void InfoBoxCount(TContext& C) {
  if (Options) Answer(C, IntText(Options->Boxes.Count()));
}

void InfoBoxIndex(TContext& C) {
  if (Options) Answer(C, IntText(Options->kelbo_index));
}

void InfoStreamMode(TContext& C) {
  if (auto box = ChosenBox()) AnswerBool(C, box->UseUDP, "1", "0");
}

void InfoBoxLoaded(TContext& C) {
  if (auto box = ChosenBox()) AnswerBool(C, box->DataLoaded, "true", "false");
}

void InfoSwitching(TContext& C) { AnswerBool(C, SwitchBusy, "true", "false"); }

void InfoBoxTime(TContext& C) {
  auto box = ParameterBox(C.Param);
  if (!box || !box->BoundInterface) return;
  Answer(C, box->BoundInterface->GetTime(box->Index));
}

const TCommand kInfoCommands[] = {
    {"test", InfoTest},
    {"get_bouquets", InfoBouquets},
    {"get_channels", InfoChannels},
    {"time", InfoTime},
    {"mode", InfoMode},
    {"streamport", InfoStreamPort},
    {"kelbo_anz", InfoBoxCount},
    {"kelbo_index", InfoBoxIndex},
    {"streammode", InfoStreamMode},
    {"kelbo_loaded", InfoBoxLoaded},
    {"doswitchchannel", InfoSwitching},
    {"kelbo_time", InfoBoxTime},
};

// /control

// "/control": the box window's command table; "ok" when the command did its
// work, "error" when it failed, is unknown, or may not run while a switch
// runs.
void RunControl(TContext& C, std::string_view Command) {
  if (RunBoxCommand(C.Window, Command, C.Param) == TBoxCommandResult::Done) Answer(C, "ok");
}

// /object

// Server mode: the peer wants the channel the box really shows. When the box
// shows another one than the window, its bouquets are loaded again (the
// reload hook), or the mismatch is logged.
void CheckShownChannel(TContext& C) {
  TKelbo* box = WindowBox(C);
  if (!box || !box->BoundInterface) return;
  const std::string shown = box->BoundInterface->GetCurrentChannelID(box->Index);
  std::string own;
  {
    auto lock = box->LockModel();
    own = box->CurrentChannel()->ChannelID;
  }
  if (shown == own) return;
  if (auto reload = C.Reload) {
    reload(*C.Window);
    return;
  }
  Log(lcTCP, "kelbo: the box shows channel \"" + shown + "\", the window \"" + own +
                 "\"; bouquets not reloaded");
}

// While a switch runs the window's channel is changing: the box goes out as
// it stands, without reloading the bouquets under the switch.
void ObjectBox(TContext& C) {
  auto box = ParameterBox(C.Param);
  if (!box) return;
  if (Options->mode == pmServer && !SwitchBusy) CheckShownChannel(C);
  TByteWriter writer;
  box->WriteToStream(writer);
  AnswerRecord(C, writer);
}

void ObjectChosenBox(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  box->WriteToStream(writer);
  AnswerRecord(C, writer);
}

void ObjectBouquet(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  {
    auto lock = box->LockModel();
    auto bouquet = box->CurrentBouquet();
    bouquet->LastChannelIndex = box->CurrentChannel()->ChannelIndex;
    bouquet->WriteToStream(writer);
  }
  AnswerRecord(C, writer);
}

void ObjectChannel(TContext& C) {
  auto box = ChosenBox();
  if (!box) return;
  TByteWriter writer;
  {
    auto lock = box->LockModel();
    box->CurrentChannel()->WriteToStream(writer);
  }
  AnswerRecord(C, writer);
}

void ObjectGetPreset(TContext& C) {
  if (!Options || !Options->DefaultCompPreset) return;
  TByteWriter writer;
  WriteCompPreset(writer, *Options->DefaultCompPreset);
  AnswerRecord(C, writer);
}

// Ten fields: vcodec, vbitrate, vscale, vwidth, vheight, vfps, acodec,
// abitrate, achannels, "true" or "false" for all channels. The preset feeds
// the re-stream's output chain, so a peer gets nothing in that the options
// dialog would not store: codec names from the tables, numbers as numbers.
// Anything else changes nothing.
void ObjectSetPreset(TContext& C) {
  if (!Options || !Options->DefaultCompPreset) return;
  const std::vector<std::string> f = SplitAll(C.Param, ';');
  if (f.size() != 10) return;
  const bool codecsKnown = (f[0].empty() || !VideoCodecId(f[0]).empty()) &&
                           (f[6].empty() || !AudioCodecId(f[6]).empty());
  const bool numbers = IsCountField(f[1]) && IsDecimalField(f[2]) && IsCountField(f[3]) &&
                       IsCountField(f[4]) && IsDecimalField(f[5]) && IsCountField(f[7]) &&
                       IsCountField(f[8]);
  if (!codecsKnown || !numbers || (f[9] != "true" && f[9] != "false")) {
    Log(lcTCP, "set_comppreset_provide: refused \"" + C.Param + "\"");
    return;
  }
  TCompPreset& p = *Options->DefaultCompPreset;
  p.vcodec = f[0];
  p.vbitrate = f[1];
  p.vscale = f[2];
  p.vwidth = f[3];
  p.vheight = f[4];
  p.vfps = f[5];
  p.acodec = f[6];
  p.abitrate = f[7];
  p.achannels = f[8];
  p.aallchannels = f[9] == "true";
  Answer(C, "ok");
}

const TCommand kObjectCommands[] = {
    {"kelbo", ObjectBox},
    {"aktkelbo", ObjectChosenBox},
    {"aktbouquet", ObjectBouquet},
    {"aktchannel", ObjectChannel},
    {"get_comppreset_provide", ObjectGetPreset},
    {"set_comppreset_provide", ObjectSetPreset},
};

// --- The page and the dispatch (GUI thread)

std::string IndexPage() {
  auto box = ChosenBox();
  const TDateTime boxNow = NowDateTime() - (box ? box->ClockOffset.load() : 0.0);
  auto link = [](std::string_view Target, std::string_view Label) {
    return "<A HREF=\"" + std::string(Target) + "\">" + std::string(Label) + "</A><br>\r\n";
  };
  return "<HTML><HEAD><TITLE>Lumivo Webinterface</TITLE></HEAD>\r\n<BODY><H2>DEMO ONLY</H2> "
         "\r\n<P>Time: " +
         FormatDateTime("dd.mm.yyyy hh:nn:ss", boxNow) + "</P>\r\n<br><br>Info<br>" +
         link("/info?get_bouquets", "Get Bouquets") + link("/info?get_channels", "Get Channels") +
         "<br><br>Control<br>" + link("/control?vlc_stop", "Stop VLC") +
         link("/control?vlc_play", "Play VLC") + "</BODY></HTML>";
}

template <size_t N>
const TCommand* FindCommand(const TCommand (&Table)[N], std::string_view Name) {
  for (const TCommand& c : Table)
    if (c.Name == Name) return &c;
  return nullptr;
}

}  // namespace

namespace {

// The questions whose answers read nothing of the model, the settings or the
// windows: a peer's liveness check and the PC's clock.
constexpr std::string_view kOffGuiQuestions[] = {"test", "time"};

// Logs the query, splits it and runs the command of the path's table.
void RunCommand(const TRequest& Request, const TCommand* (*Find)(std::string_view), bool Control,
                TBoxWindow* Window, const TReload& Reload, TReply& Reply) {
  Log(lcTCP, "recv: " + Request.Query);
  std::string command, param;
  SplitAt(Request.Query, ";", command, param);
  Reply.Status = 200;
  Reply.NoCache = true;
  Reply.Body = "error";
  TContext context{Window, Reload, param, Reply};
  if (Control)
    RunControl(context, command);
  else if (const TCommand* c = Find(command))
    c->Run(context);
}

const TCommand* FindInfo(std::string_view Name) { return FindCommand(kInfoCommands, Name); }
const TCommand* FindObject(std::string_view Name) { return FindCommand(kObjectCommands, Name); }

}  // namespace

TReply Serve(const TRequest& Request, TBoxWindow* Window, const TReload& Reload) {
  TReply reply;
  try {
    if (SameText(Request.Path, "/") || SameText(Request.Path, "/index.html")) {
      reply.Status = 200;
      reply.NoCache = true;
      reply.ContentType = "text/html";
      reply.Body = IndexPage();
      return reply;
    }
    // Only GET runs a command: a HEAD (a browser's prefetch, a link
    // checker) must not reboot a box.
    if (Request.Method != "GET") {
      reply.Status = 405;
      return reply;
    }
    const TCommand* (*find)(std::string_view) = nullptr;
    if (SameText(Request.Path, "/info"))
      find = FindInfo;
    else if (SameText(Request.Path, "/object"))
      find = FindObject;
    const bool control = SameText(Request.Path, "/control");
    if ((!find && !control) || ::Starting) return reply;  // 404
    RunCommand(Request, find, control, Window, Reload, reply);
  } catch (...) {
    // A command that failed half-way leaves the answer as it stood.
  }
  return reply;
}

std::optional<TReply> ServeOffGui(const TRequest& Request) {
  if (Request.Method != "GET" || !SameText(Request.Path, "/info") || ::Starting) return {};
  std::string command, param;
  SplitAt(Request.Query, ";", command, param);
  if (std::find(std::begin(kOffGuiQuestions), std::end(kOffGuiQuestions), command) ==
      std::end(kOffGuiQuestions))
    return {};
  TReply reply;
  try {
    RunCommand(Request, FindInfo, false, nullptr, TReload(), reply);
  } catch (...) {
  }
  return reply;
}

}  // namespace web_commands
