#include "Kelbo.h"

TKelbo::TKelbo() : VLC(std::make_unique<TVLC>()) {}

TKelbo::~TKelbo() = default;

bool TKelbo::CurrentChannelForTimer(int32_t& BouquetIndex, std::string& ChannelName,
                                    std::string& ChannelId) const {
  BouquetIndex = 0;
  ChannelName.clear();
  ChannelId.clear();
  return false;
}

std::string NormalizePluginName(std::string_view Name) {
  if (Name.size() >= 4) {
    std::string_view ext = Name.substr(Name.size() - 4);
    if (ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l')
      return std::string(Name.substr(0, Name.size() - 4)) + ".so";
  }
  return std::string(Name);
}
