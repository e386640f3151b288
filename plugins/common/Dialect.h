#pragma once
// What differs between the firmware plug-ins. Each plug-in's main unit
// defines Dialect(); everything else is shared.

#include <string>
#include <string_view>

#include "DataDLL.h"

struct TChannelEntry;
class TRegEx;

class TDialect {
 public:
  virtual ~TDialect() = default;

  // The plug-in's file name for its log lines and its box type name.
  virtual const char* FileName() const = 0;
  virtual const char* BoxName() const = 0;

  // Whether the answer to "/control/info?settings" is this firmware's: the
  // cheap question that tells the two firmwares apart.
  virtual bool IsOwnSettingsAnswer(const std::string& Answer) const = 0;

  // Fills the texts of the stream information from the lines of
  // "/control/info?streaminfo" (a line the answer lacks is empty).
  virtual void FillStreamInfo(TStreamInfoRec& Info, const std::string (&Line)[6]) const = 0;
  // Whether radio has a stream of its own (port 31338); otherwise the TV
  // form serves radio too.
  virtual bool HasRadioStream() const = 0;

  // The screenshot: the box's command and the file it writes.
  virtual const char* ShotCommand() const = 0;
  virtual const char* ShotPath() const = 0;

  // Channel elements of a bouquet: the pattern of one element (group 1 its
  // attributes), and the reading of one element's attributes: its name, its
  // id, and its type from the service list (looked up with Lookup, the
  // calling thread's third expression). False when the element cannot be
  // read (it is skipped).
  virtual const char* ChannelPattern() const = 0;
  virtual bool ReadChannel(const std::string& Attributes, const std::string& ServiceList,
                           TRegEx& Lookup, TChannelEntry& Entry) const = 0;
};

// A channel as the bouquet list and the service list describe it. IsTV and
// ChannelID start with the previous channel's values: a value that cannot
// be read keeps them.
struct TChannelEntry {
  std::string Name;
  std::string ChannelID;
  bool IsTV = true;
};

const TDialect& Dialect();

// The value of attribute Name in the attribute text of an XML element
// (name="value"); Default when it is absent.
std::string XmlAttribute(std::string_view Attributes, std::string_view Name,
                         std::string_view Default = {});

// Reads a hexadecimal text (no prefix); false when it is not one or too long.
bool ReadHex(std::string_view Text, uint64_t& Value);
// A number as lower-case hexadecimal with at least Digits digits.
std::string WriteHex(uint64_t Value, int Digits);
// Whether a service type (hexadecimal) is a radio service.
bool IsRadioServiceType(std::string_view Text, bool& Known);
