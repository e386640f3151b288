// What a zap reads for a channel besides the zap itself: its stream
// information and the box's live address for it (ReadStreamInfo), with the
// picture and bitrates a compression preset makes of the stream. GUI thread
// only; the model is changed under the box's ModelLock, never held
// across a plug-in call, a wait or a request.
#include <QAction>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BinaryStream.h"
#include "BoxInterface.h"
#include "BoxMenu.h"
#include "BoxVideo.h"
#include "BoxWindow.h"
#include "BoxWindowParts.h"
#include "Channel.h"
#include "CompPresetStream.h"
#include "Compression.h"
#include "Delay.h"
#include "Host.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Log.h"
#include "Numbers.h"
#include "Options.h"
#include "SettingsItems.h"
#include "TextHelpers.h"
#include "VLC.h"

using namespace boxwindow_parts;

namespace {

// A preset field that says "none": 0 in any spelling ("0", "0,00") or empty.
bool IsZero(std::string_view Text) {
  if (TrimWhite(Text).empty()) return true;
  double value = 0;
  return ParseDecimal(Text, value, TDecimalSides::Either) && value == 0;
}

// Size times Scale, rounded to the nearest integer (halves to the even one),
// as text; nothing when either cannot be read.
std::optional<std::string> Scaled(std::string_view Size, std::string_view Scale) {
  // Numbers of a preset or of the stream information as the user or the box
  // wrote them: one side of the separator may be empty (",5").
  double size = 0, scale = 0;
  if (!ParseDecimal(Size, size, TDecimalSides::Either) ||
      !ParseDecimal(Scale, scale, TDecimalSides::Either))
    return std::nullopt;
  // Beyond 16 times the picture the scale can only be a typing error.
  if (size > 100000 || scale > 16) return std::nullopt;
  return std::to_string(static_cast<long long>(std::nearbyint(size * scale)));
}

// Client and stream mode: the picture and bitrate the server's (or the
// providing instance's) compression preset makes of the stream. A preset
// without a video bitrate changes nothing.
void ApplyProvidedPreset(TStreamInfo& Info, const TCompPreset& P, bool IsTV) {
  if (IsZero(P.vbitrate)) return;
  if (!IsZero(P.vwidth)) {
    Info.Resolution = P.vwidth + "x" + P.vheight;
  } else if (!IsZero(P.vscale)) {
    const auto w = Scaled(Info.VideoWidth, P.vscale), h = Scaled(Info.VideoHeight, P.vscale);
    if (w && h) Info.Resolution = *w + "x" + *h;
  }
  Info.Bitrate = IsTV ? P.vcodec + " " + P.vbitrate + "kbit" : P.acodec + " " + P.abitrate + "kbit";
}

// Live and server mode, a box used over the internet: the picture the remote
// VLC's preset makes (its scale, else its own size, else the box's), and in
// live mode its bitrates. Nothing changes when a number cannot be read.
void ApplyOnlinePreset(TStreamInfo& Info, const TCompPreset& P, bool LiveMode) {
  std::string w, h;
  if (!IsZero(P.vscale)) {
    const auto sw = Scaled(Info.VideoWidth, P.vscale), sh = Scaled(Info.VideoHeight, P.vscale);
    if (!sw || !sh) return;
    w = *sw, h = *sh;
  } else if (IsZero(P.vwidth) && IsZero(P.vheight)) {
    w = Info.VideoWidth, h = Info.VideoHeight;
  } else {
    w = P.vwidth, h = P.vheight;
  }
  if (LiveMode) {
    Info.Bitrate = P.vcodec + " " + P.vbitrate + "kbit";
    Info.AudioMode = P.acodec + " " + P.abitrate + "kbit";
  }
  Info.Resolution = w + "x" + h;
}

// Whether the box named any PID: a stream address needs them (the zero
// PIDs of a channel without a stream now are PIDs too).
bool HasPids(const TStreamInfo& Info) {
  return !TrimWhite(Info.VideoPID).empty() || !TrimWhite(Info.PMTPID).empty() ||
         !TrimWhite(Info.AudioPIDs).empty();
}

}  // namespace

// --- Stream information and live address

std::string TBoxWindow::CompPresetText(const TCompPreset& P) {
  return P.vcodec + ";" + P.vbitrate + ";" + P.vscale + ";" + P.vwidth + ";" + P.vheight + ";" +
         P.vfps + ";" + P.acodec + ";" + P.abitrate + ";" + P.achannels + ";" +
         (P.aallchannels ? "true" : "false");
}

TStreamInfo TBoxWindow::ReadStreamInfo(const TStreamInfo* Existing,
                                       const std::shared_ptr<TChannel>& Channel) {
  if (Options)
    DelayEx(static_cast<uint32_t>(std::max(0, Options->delay_before_streaminfo)), false, true);
  TStreamInfo fresh;
  fresh.PMTPID = "0";
  fresh.VideoPID = "0";
  if (!Box || !Options || !Channel) return Existing ? *Existing : fresh;
  Box->LiveURL.clear();

  bool tv = false;
  TStreamInfo own;
  {
    const auto lock = Box->LockModel();
    tv = Channel->TV();
    own = Existing ? *Existing : Channel->StreamInfo;
  }

  if (Mode() == pmClient) {
    // The server's stream: its port, its transport and its preset.
    const std::shared_ptr<TServerItem> server = CurrentServer();
    if (!server) {
      Log(lcFunc, "ERROR: ReadStreamInfo: no server chosen");
      return own;
    }
    const std::string hostPort = ServerHostPort(*server);
    std::string url, answer;
    BuildInfoURL(hostPort, "streamport", "", url);
    HttpGet(url, answer);
    // The port goes into the stream address: nothing but a port is taken.
    int32_t streamPort = 0;
    server->StreamPort = ParsePort(answer, streamPort) ? answer : std::string();
    BuildInfoURL(hostPort, "streammode", "", url);
    HttpGet(url, answer);
    Box->UseUDP = answer == "1";
    // The server streams radio by HTTP whatever its choice for TV.
    if (tv) Box->UDPChosen = Box->UseUDP;
    BoxMenu->UDPStream1->setChecked(Box->UseUDP);
    if (const std::shared_ptr<TCompPreset> preset = server->comppreset) {
      own.ListAllAudioTracks = preset->aallchannels;
      ApplyProvidedPreset(own, *preset, tv);
    }
    Box->LiveURL = "http://" + server->ip + ":" + server->StreamPort;
    Log(lcFunc, "AspectRatio: " + own.AspectRatio);
    return own;
  }

  if (Mode() == pmStream) {
    // The providing instance's stream preset.
    std::string url;
    BuildObjectURL(Options->StreamServer, "get_comppreset_provide", "", url);
    if (Box->HttpClient && !url.empty()) {
      Log(lcHTTP, url);
      Box->HttpClient->Get(url);
      std::string plain;
      TCompPreset preset;
      bool read = DecompressStream(Box->HttpClient->AnswerText(), plain, kMaxRecordBytes);
      if (read) {
        TByteReader reader(plain);
        read = ReadCompPreset(reader, preset);
      }
      if (read)
        ApplyProvidedPreset(own, preset, tv);
      else
        Log(lcFunc, "ERROR: ReadStreamInfo: no compression preset from " + Options->StreamServer);
    }
    const std::shared_ptr<TStreamItem> item = Box->CurrentStream;
    if (item && ValidStreamItem(*item)) Box->LiveURL = "http://" + item->Ip + ":" + item->Port;
    Log(lcFunc, "AspectRatio: " + own.AspectRatio);
    return own;
  }

  // Live and server mode: a fresh record from the box.
  TStreamInfo info = fresh;
  try {
    const std::shared_ptr<TBoxInterface> plugin = Box->BoundInterface;
    if (!plugin) {
      Log(lcFunc, "ERROR: ReadStreamInfo: no plug-in bound");
      return info;
    }
    TStreamInfoRec rec{};
    plugin->GetStreamInfo(Box->Index, rec);
    info.AssignRec(rec);
    if (!HasPids(info)) {
      // A box that is down, refuses or answers garbage: no address without
      // PIDs is made, so nothing plays one.
      Log(lcFunc, "ERROR: ReadStreamInfo: no stream data from the box");
      return info;
    }
    // The bitrate a box reports is its video decoder's: on radio that is
    // still the last TV channel's. A radio channel gets "-", the box's own
    // word for a bitrate it does not know.
    if (!tv) info.Bitrate = "-";
    const std::shared_ptr<TCompPreset> preset =
        Options->GetCompPreset(Box->VLC ? Box->VLC->comppreset_online : 0);
    if (preset) info.ListAllAudioTracks = preset->aallchannels;
    SplitAt(info.Resolution, "x", info.VideoWidth, info.VideoHeight);
    if (preset && !info.VideoWidth.empty() && Box->isonline) {
      try {
        ApplyOnlinePreset(info, *preset, Mode() == pmLive);
      } catch (...) {
        // The remote VLC's picture size is a nicety.
      }
    }

    if (Box->UseUDP) {
      const std::string target = Box->isonline && Box->VLC ? Box->VLC->vlcip : Options->ip_pc;
      int32_t internalPort = 0;  // stays 0 when the setting is no port
      ParsePort(Options->internal_port, internalPort, TBlanks::White);
      const std::string port = std::to_string(internalPort + Box->Index);
      Box->LiveURL = plugin->GetStreamURL(Box->Index, info.ToRec(), true, true, target, port);
      Log(lcFunc, "LiveURL:" + Box->LiveURL);
    } else {
      Box->LiveURL = plugin->GetStreamURL(Box->Index, info.ToRec(), false, tv, "", "");
      Log(lcFunc, "LiveURL: " + Box->LiveURL);
    }
    Log(lcFunc, "AspectRatio: " + info.AspectRatio);
  } catch (const std::exception& e) {
    Log(lcFunc, std::string("ERROR: ReadStreamInfo, ") + e.what());
  }
  return info;
}

void TBoxWindow::RefreshStreamInfo(const std::shared_ptr<TChannel>& Channel) {
  TStreamInfo own;
  {
    const auto lock = Box->LockModel();
    own = Channel->StreamInfo;
  }
  TStreamInfo info = ReadStreamInfo(&own, Channel);
  const auto lock = Box->LockModel();
  Channel->StreamInfo = std::move(info);
}
