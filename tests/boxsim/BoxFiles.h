#pragma once
// The answers of a simulated box that are whole texts: the bouquet and
// service lists, the guide (XML and current-event lines), the PID list, the
// option channel list and the stream information, each in the dialect of
// the firmware. All texts are UTF-8; Latin1Text converts for old firmware.

#include <cstdint>
#include <string>
#include <string_view>

#include "BoxData.h"
#include "BoxSettings.h"

// "&", "<", ">", '"' and "'" as XML entities ("'" is "&apos;").
std::string XmlEscape(std::string_view Text);
// UTF-8 to Latin-1; a character beyond Latin-1, or a broken sequence, becomes "?".
std::string Latin1Text(std::string_view Utf8);

std::string BouquetsXml(const TBoxData& Data, TFirmware Firmware, const TBoxVariants& Variants);
std::string ServicesXml(const TBoxData& Data, TFirmware Firmware, const TBoxVariants& Variants);
// The guide of one channel with details; Channel -1 gives an empty list.
std::string EpgXml(const TBoxData& Data, int32_t Channel, TFirmware Firmware,
                   const TBoxVariants& Variants);
// One line per channel with an event running at Now: id, start, duration in
// seconds, event id and title, separated by blanks.
std::string EpgCurrentLines(const TBoxData& Data, TFirmware Firmware, int64_t Now);
// One line per PID: five decimal digits, a blank and a name; video first,
// then the audio tracks, teletext ("vtxt"), the PMT ("pmt") and, with
// PidsWithPcr, the PCR ("pcr").
std::string PidLines(const TSimChannel& Channel, const TBoxVariants& Variants);
// One line per option channel of Channel: id, blank, name.
std::string SubChannelLines(const TBoxData& Data, int32_t Channel, TFirmware Firmware);
// Neutrino: width, height, bit rate, aspect, frame rate and audio mode on six
// LF lines, the last ended by CR LF; Neutrino HD: four CR LF lines.
std::string StreamInfoText(TFirmware Firmware);
// "HH:MM" and "DD.MM.YYYY" of Unix seconds, in UTC (the box's zone).
std::string ClockText(int64_t UnixSeconds);
std::string DateText(int64_t UnixSeconds);
