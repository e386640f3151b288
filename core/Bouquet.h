#pragma once
// TBouquet: one bouquet of a box with its channels in box order; TBouquets:
// a box's bouquet list (item text = bouquet name).
//
// No lock of their own. A bouquet of a box is shared with that box's EPG
// thread: hold the box's ModelLock (TKelbo) while reading or changing it.

#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"
#include "DataDLL.h"
#include "ListFill.h"
#include "SettingsItems.h"

class TByteReader;
class TByteWriter;

// The plug-in's bouquet record: "01. Name" and the bouquet's position.
struct TBouquetData {
  std::string Name;  // at most 255 bytes
  int32_t BouquetIndex = 0;

  void AssignRec(const TBouquetRec& Rec);
};

class TBouquet {
 public:
  TBouquet() = default;

  TBouquetData Data;
  int32_t LastChannelIndex = 0;  // the channel to select when shown again
  TChannels Channels;
  bool Flag = false;  // carried by the binary format only

  // The channel at Index; null for any position the list does not have.
  std::shared_ptr<TChannel> GetChannel(int Index) const { return Channels.Get(Index); }
  // Position of the first channel whose ChannelID equals Id (case-sensitive);
  // -1 when none.
  int IndexOfChannelId(std::string_view Id) const;

  // Takes every sub-channel out of the list. They are not destroyed: the box
  // may still show one as its current channel.
  void RemoveSubChannels();

  // The channel list texts with their channels, selecting LastChannelIndex.
  // (Combo box and list box get the same items.)
  TChannelFill FillComboBox() const;
  TChannelFill FillListBox() const { return FillComboBox(); }

  // The sub-channel menu: one item per sub-channel in list order, checked
  // at position LastChannelIndex; hidden and empty without sub-channels.
  TMenuFill BuildSubChannelMenu() const;

  // Appends the bouquet's record with all its channels.
  void WriteToStream(TByteWriter& Writer) const;
  // Reads a record into this bouquet, replacing its channels. False when
  // the stream is empty or the record is broken; the bouquet is then
  // unchanged.
  bool ReadFromStream(TByteReader& Reader);
  void ReadFields(TByteReader& Reader);

 private:
  TBouquet(const TBouquet&) = default;
  TBouquet& operator=(TBouquet&&) = default;
};

using TBouquets = TNamedList<TBouquet>;

// Inserts Channel into Bouquet's list at Position under the text
// "<Name>, <title of its current programme>" (sub-channels at zap time).
// False, and nothing changes, for a position outside 0..count.
bool InsertChannelWithTitle(TBouquet& Bouquet, int Position, std::shared_ptr<TChannel> Channel);
