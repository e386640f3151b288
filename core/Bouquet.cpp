/*
 * Holds one bouquet's channel list and its record in the binary format. WriteToStream and
 * ReadFields handle the same fields in the same order. ReadFromStream reads into a copy and keeps
 * it only when the reader is still Ok, so a broken record leaves the bouquet unchanged.
 */
#include "Bouquet.h"

#include "BinaryStream.h"

void TBouquetData::AssignRec(const TBouquetRec& Rec) {
  Name = lumivo_abi::ShortStringText(Rec.Name);
  BouquetIndex = Rec.BouquetIndex;
}

int TBouquet::IndexOfChannelId(std::string_view Id) const {
  for (int i = 0; i < Channels.Count(); ++i)
    if (Channels.Get(i)->ChannelID == Id) return i;
  return -1;
}

void TBouquet::RemoveSubChannels() {
  // Walking backwards means a deletion never shifts a position that is still to be visited.
  for (int i = Channels.Count() - 1; i >= 0; --i)
    if (Channels.Get(i)->IsSubChannel) Channels.Delete(i);
}

TChannelFill TBouquet::FillComboBox() const {
  TChannelFill fill;
  for (const auto& item : Channels) {
    fill.Items.push_back(item.Text);
    fill.Objects.push_back(item.Object);
  }
  // An out-of-range index leaves Selected at its default.
  if (LastChannelIndex >= 0 && LastChannelIndex < Channels.Count())
    fill.Selected = LastChannelIndex;
  return fill;
}

TMenuFill TBouquet::BuildSubChannelMenu() const {
  TMenuFill menu;
  for (int i = 0; i < Channels.Count(); ++i) {
    auto channel = Channels.Get(i);
    if (!channel->IsSubChannel) continue;
    menu.Visible = true;
    TMenuEntry entry;
    entry.Caption = channel->Name;
    // The check compares the full list position, so LastChannelIndex counts every channel, not
    // only sub-channels.
    entry.Checked = i == LastChannelIndex;
    entry.Channel = std::move(channel);
    menu.Items.push_back(std::move(entry));
  }
  return menu;
}

void TBouquet::WriteToStream(TByteWriter& W) const {
  W.WriteShortString(Data.Name);
  W.WriteInteger(Data.BouquetIndex);
  W.WriteInteger(LastChannelIndex);
  W.WriteBoolean(Flag);
  W.WriteInteger(Channels.Count());
  for (const auto& item : Channels) item.Object->WriteToStream(W);
}

// The field order must stay the same as in WriteToStream, or every later field is misread.
void TBouquet::ReadFields(TByteReader& R) {
  Data.Name = R.ReadShortString();
  Data.BouquetIndex = R.ReadInteger();
  LastChannelIndex = R.ReadInteger();
  Flag = R.ReadBoolean();
  // A count too large for the remaining bytes fails here instead of starting a long loop. The loop
  // also stops at the first broken channel.
  const int32_t count = R.ReadCount(kMinChannelBytes);
  TChannels channels;
  for (int32_t i = 0; i < count && R.Ok(); ++i) {
    auto channel = std::make_shared<TChannel>();
    channel->ReadFields(R);
    std::string name = channel->Name;
    channels.Add(std::move(name), std::move(channel));
  }
  Channels = std::move(channels);
}

bool TBouquet::ReadFromStream(TByteReader& R) {
  if (R.AtEnd()) return false;
  // The private copy constructor makes this copy, so a failed read changes nothing in the bouquet.
  TBouquet read(*this);
  read.ReadFields(R);
  if (!R.Ok()) return false;
  *this = std::move(read);
  return true;
}

bool InsertChannelWithTitle(TBouquet& Bouquet, int Position, std::shared_ptr<TChannel> Channel) {
  if (!Channel) return false;
  // For example, a channel "News" showing "Weather" gets the text "News, Weather".
  std::string text = Channel->Name + ", " + Channel->CurrentProgram.Title;
  return Bouquet.Channels.Insert(Position, std::move(text), std::move(Channel));
}
