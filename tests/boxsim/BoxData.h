#pragma once
// The programme a simulated box holds: bouquets, TV and radio channels, the
// option channels (sub-channels) of one channel and a programme guide laid
// around a given time. Plain data, made once per simulator; the firmware
// dialects differ only in how it is written (BoxFiles.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BoxSettings.h"

struct TSimAudio {
  uint16_t Pid;
  std::string Name;  // language, as the PID list names it
};

struct TSimEvent {
  uint64_t EventId;
  int64_t Start;  // Unix seconds
  int32_t DurationSec;
  std::string Title, Info1, Info2;  // UTF-8
};

struct TSimChannel {
  std::string Name;  // UTF-8
  uint16_t ServiceId, TransportStreamId, OriginalNetworkId;
  int32_t FrequencyMHz;
  int32_t SatellitePosition;  // tenths of a degree east: 192 is 19.2E
  uint8_t ServiceType;        // 0x01 TV, 0x02 radio, 0x04/0x05 NVOD (TV), 0x19 HD TV
  uint16_t VideoPid;          // 0 on radio channels
  std::vector<TSimAudio> Audio;
  uint16_t TeletextPid;  // 0: none
  uint16_t PmtPid;
  int32_t Parent;  // option channel of this channel; -1: an ordinary channel
  std::vector<TSimEvent> Events;

  bool IsRadio() const { return ServiceType == 0x02; }
};

struct TSimBouquet {
  std::string Name;  // UTF-8
  bool Hidden, Locked;
  std::vector<int32_t> Channels;  // positions in TBoxData::Channels
};

struct TBoxData {
  std::vector<TSimChannel> Channels;
  std::vector<TSimBouquet> Bouquets;
};

// The standard programme with its guide laid around GuideTime (Unix seconds):
// every channel has events from an hour before to several hours after it.
TBoxData MakeBoxData(int64_t GuideTime);

// The channel id as one 64-bit value: transport stream id, network id and
// service id, 16 bits each; Neutrino HD puts frequency * 4 + satellite
// position into the top 16 bits.
uint64_t ChannelKey(const TSimChannel& Channel, TFirmware Firmware);
// The id as the firmware prints it: lower-case hexadecimal, Neutrino without
// leading zeros ("1100850071"), Neutrino HD with 16 digits.
std::string ChannelIdText(const TSimChannel& Channel, TFirmware Firmware);
// The channel whose id is Id, read as hexadecimal (leading zeros and an upper
// case allowed, as clients send it); -1 when there is none.
int32_t FindChannel(const TBoxData& Data, TFirmware Firmware, std::string_view Id);
// The option channels of Channel, in order.
std::vector<int32_t> SubChannels(const TBoxData& Data, int32_t Channel);
// The event running at Now on Channel; null when none.
const TSimEvent* CurrentEvent(const TSimChannel& Channel, int64_t Now);
