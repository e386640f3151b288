#pragma once
// TVLC: a box's player holder. It keeps the box's players (made and freed by
// the stream engine, never by this object), the chains last built for them,
// the remote VLC of a box used over the internet, and the time-shift pause.

#include <cstdint>
#include <string>

class TLibVLC;

class TVLC {
 public:
  TLibVLC* VlcPlay = nullptr;
  TLibVLC* VlcBase = nullptr;
  TLibVLC* VlcProvide = nullptr;
  TLibVLC* VlcRecord = nullptr;
  TLibVLC* VlcCustom = nullptr;

  std::string MRLBase, MRLOnline, MRLProvide, MRLRecord, MRLCustom;

  // The remote VLC ([Box_<n>] keys of the same names).
  std::string vlcip;  // at most 255 bytes
  std::string vlcport = "8080";
  std::string vlcuser, vlcpass;
  int32_t comppreset_online = 0;  // position in Options.CompPresets

  bool Paused = false;
};
