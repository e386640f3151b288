#pragma once
// TKelbo: one configured box. This file holds its settings (the [Box_<n>]
// keys), its position in the box list and its player holder.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "SettingsItems.h"
#include "VLC.h"

class TKelbo {
 public:
  TKelbo();
  virtual ~TKelbo();
  TKelbo(const TKelbo&) = delete;
  TKelbo& operator=(const TKelbo&) = delete;

  // The current bouquet's BouquetIndex and the current channel's name and id,
  // as a new record timer takes them. False (and 0, empty texts) while the
  // box has no current bouquet or channel.
  virtual bool CurrentChannelForTimer(int32_t& BouquetIndex, std::string& ChannelName,
                                      std::string& ChannelId) const;

  std::unique_ptr<TVLC> VLC;

  int32_t Index = 0;                 // position in Options.Boxes: the plug-in's box index
  int32_t SelectedBouquetIndex = 0;  // the bouquet last chosen in the window
  bool DataLoaded = false;
  bool NotStarted = true;
  bool UseUDP = false;
  std::string BoxMode;

  // Settings.
  std::string name = "My Box";
  std::string interface = "Lumivo_neutrino.so";
  std::string interface_box_name;
  std::string ip, ip_inet;
  std::string port = "80";
  std::string user, pass;
  std::string telnet_port = "23";
  std::string telnet_user = "root";
  std::string telnet_pass;
  std::string telnet_nhttpd = "nhttpd";
  bool isonline = false;
  uint8_t stream_type = 0;  // position in StreamTypeNames
};

using TKelboes = TNamedList<TKelbo>;

// A stored plug-in name "X.dll" (a settings file from Windows) names the
// plug-in "X.so"; other names stay as they are.
std::string NormalizePluginName(std::string_view Name);
