#pragma once
// Helpers of the model and serialisation tests: hex forms of byte strings
// and a small box model with every kind of object in it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "Kelbo.h"

namespace model_test {

// "0A FF 00": upper-case hex bytes separated by blanks.
inline std::string Hex(std::string_view Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The inverse of Hex; blanks anywhere are ignored.
inline std::string Bytes(std::string_view HexText) {
  std::string out;
  int high = -1;
  for (char c : HexText) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

inline std::shared_ptr<TChannelProgram> MakeProgram(const std::string& Title, TDateTime Start,
                                                    TDateTime Stop, int32_t Index = 0) {
  auto p = std::make_shared<TChannelProgram>();
  p->Title = Title;
  p->EventID = "ev-" + Title;
  p->Start = Start;
  p->Stop = Stop;
  p->Index = Index;
  return p;
}

inline std::shared_ptr<TChannel> MakeChannel(const std::string& Name, const std::string& Id,
                                             bool Tv = true) {
  auto c = std::make_shared<TChannel>();
  c->Name = Name;
  c->ChannelID = Id;
  c->IsTV = Tv ? 0xFF : 0;
  return c;
}

inline std::shared_ptr<TBouquet> MakeBouquet(const std::string& Name, int32_t Index) {
  auto b = std::make_shared<TBouquet>();
  b->Data.Name = Name;
  b->Data.BouquetIndex = Index;
  return b;
}

inline void AddChannel(TBouquet& Bouquet, std::shared_ptr<TChannel> Channel) {
  Channel->ChannelIndex = Bouquet.Channels.Count();
  Channel->BouquetIndex = Bouquet.Data.BouquetIndex;
  std::string name = Channel->Name;
  Bouquet.Channels.Add(std::move(name), std::move(Channel));
}

// A box named Name with two bouquets; the first holds a TV channel with
// two programmes (one with a long description) and stream data, and a radio
// sub-channel; the second is empty. Texts carry Tag so that two boxes differ.
inline void FillBox(TKelbo& Box, const std::string& Name, const std::string& Tag) {
  Box.name = Name;
  auto b0 = MakeBouquet("01. Favourites " + Tag, 0);
  auto tv = MakeChannel("01. Das Erste " + Tag, "id-tv-" + Tag);
  tv->EPGCurrent = true;
  tv->GlobalIndex = 7;
  tv->SubChannelList = "sub list " + Tag;
  tv->LastEPGFetch = 45361.5;
  tv->StreamInfo.Resolution = "720x576";
  tv->StreamInfo.VideoWidth = "720";
  tv->StreamInfo.VideoHeight = "576";
  tv->StreamInfo.AudioNames = "deu,eng";
  tv->StreamInfo.AudioPIDs = "0x0100,0x0101";
  tv->StreamInfo.AudioPIDCount = 2;
  auto p0 = MakeProgram("Tagesschau " + Tag, 45361.8, 45361.81, 0);
  p0->Info1 = "Nachrichten";
  p0->Info2 = "Die Nachrichten des Tages, \xC3\xBC" "berall. " + Tag;
  p0->StartText = "10.03.2024 19:12";
  p0->HasTimer = true;
  auto p1 = MakeProgram("Tatort " + Tag, 45361.81, 45361.87, 1);
  tv->Programs = {p0, p1};
  AddChannel(*b0, tv);
  auto sub = MakeChannel("02. Radio: Sub " + Tag, "id-sub-" + Tag, false);
  sub->IsSubChannel = true;
  sub->SubChannelIndex = 3;
  AddChannel(*b0, sub);
  auto b1 = MakeBouquet("02. Empty " + Tag, 1);
  auto lock = Box.LockModel();
  Box.Bouquets.Clear();
  Box.Bouquets.Add(b0->Data.Name, b0);
  Box.Bouquets.Add(b1->Data.Name, b1);
}

// The box's record: a picture of everything it stores.
inline std::string Record(const TKelbo& Box) {
  TByteWriter w;
  Box.WriteToStream(w);
  return w.Take();
}

}  // namespace model_test
