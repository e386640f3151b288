// The session start's bouquets, channels and logos (SessionStartFixture.h
// sets them up): the current channel is the one the box shows, matched by
// its whole id, a second start does not double the bouquets, and every
// channel gets its logo file or the stand-in.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Bouquet.h"
#include "ChannelLogo.h"
#include "SessionStartFixture.h"

namespace session_test {

// --- The current channel

// The channel the box shows becomes the current one: looked for in the
// remembered bouquet first, then in all bouquets in order, by its whole id.
TEST_F(SessionStartTest, CurrentChannelIsTheOneTheBoxShows) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  // Channel 0 is in bouquet 0 (position 0) and bouquet 1 (position 1);
  // channel 8 only in bouquet 1; channel 9 in a hidden bouquet only.
  struct Case {
    const char* Name;
    int32_t BoxChannel;  // -1: the box's answer fails
    int32_t LastBouquet;
    int32_t Bouquet, Position;
  };
  const Case kCases[] = {
      {"found in the remembered bouquet", 0, 1, 1, 1},
      {"the remembered bouquet is past the list", 0, 3, 0, 0},
      {"not in the remembered bouquet", 8, 0, 1, 0},
      {"in no bouquet", 9, 1, 0, 0},
      {"the box names no channel", -1, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ClearBoxes();
    auto box = AddBox(sim, kNeutrino);
    ASSERT_TRUE(box->BindInterface(nullptr));
    TBoxFaults faults;
    if (c.BoxChannel < 0) {
      faults.Web = TWebFault::ServerError;
      faults.OnlyPath = "/control/zapto";
    } else {
      ASSERT_TRUE(sim.SetCurrentChannel(c.BoxChannel));
    }
    sim.SetFaults(faults);
    Opt->last_bouquet = c.LastBouquet;

    ASSERT_TRUE(Window->LoadBouquets());

    ASSERT_EQ(box->BouquetCount(), 3);
    const auto bouquet = box->GetBouquet(c.Bouquet);
    EXPECT_EQ(box->CurrentBouquet(), bouquet);
    EXPECT_EQ(box->CurrentChannel(), bouquet->GetChannel(c.Position));
    EXPECT_EQ(bouquet->LastChannelIndex, c.Position);
  }
}

// Ids are compared whole: an id inside a longer one is another channel. A
// box whose first bouquet is empty gets a channel of the id alone.
TEST_F(SessionStartTest, CurrentChannelIdMatchesExactly) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  ASSERT_TRUE(sim.SetCurrentChannel(2));
  const std::string id = sim.ChannelId(2);
  auto box = AddBox(sim, kNeutrino);
  ASSERT_TRUE(box->BindInterface(nullptr));
  // Data as the cache file gives it: nothing is asked of the plug-in.
  const auto addBouquet = [&](const std::vector<std::string>& Ids) {
    auto bouquet = std::make_shared<TBouquet>();
    for (size_t i = 0; i < Ids.size(); ++i) {
      auto channel = std::make_shared<TChannel>();
      channel->ChannelID = Ids[i];
      channel->ChannelIndex = static_cast<int32_t>(i);
      bouquet->Channels.Add(Ids[i], channel);
    }
    box->Bouquets.Add("b", bouquet);
    return bouquet;
  };
  addBouquet({id + "0", "1" + id, id.substr(1)});
  const auto second = addBouquet({"x", id});
  box->DataLoaded = true;
  Opt->last_bouquet = 0;

  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->CurrentBouquet(), second);
  EXPECT_EQ(box->CurrentChannel()->ChannelID, id);
  EXPECT_EQ(second->LastChannelIndex, 1);

  box->TakeRecord(TBouquets(), box->name);
  addBouquet({});
  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->CurrentChannel()->ChannelID, id);
  EXPECT_EQ(box->CurrentChannel()->Name, "");
}

// A start that failed half-way leaves the box's bouquets; the next start
// reads them anew instead of adding them a second time.
TEST_F(SessionStartTest, AnotherStartDoesNotDoubleTheBouquets) {
  TBoxSimulator& sim = StartSim(TFirmware::Neutrino, "127.0.0.42", false);
  auto box = AddBox(sim, kNeutrino);
  ASSERT_TRUE(box->BindInterface(nullptr));
  ASSERT_TRUE(Window->LoadBouquets());
  ASSERT_FALSE(box->DataLoaded);
  ASSERT_TRUE(Window->LoadBouquets());
  EXPECT_EQ(box->BouquetCount(), 3);
  EXPECT_EQ(box->GetBouquet(0)->Channels.Count(), 5);
}

// --- Channel logos

TEST_F(SessionStartTest, ChannelLogosComeFromTheirFilesOrTheStandIns) {
  const std::filesystem::path logos = Folder / "logos";
  const auto picture = [&](const std::filesystem::path& Path) {
    std::filesystem::create_directories(Path.parent_path());
    const QString file = QString::fromStdString(Path.string());
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(file, "BMP"));
  };
  picture(logos / "1234567890ab.bmp");
  picture(logos / "c_7890ab.bmp");
  picture(logos / "zz_0cd.bmp");
  picture(Folder / "secret.bmp");  // beside the logo folder
  picture(logos / "sub" / "x.bmp");
  const std::vector<std::string> files = {"a_ffffff.bmp", "c_7890ab.bmp", "d_7890ab.bmp",
                                          "1234567890ab.bmp", "zz_0cd.bmp"};
  struct Case {
    const char* Name;
    std::string Id;
    bool TV;
    std::string File;  // empty: the stand-in
  };
  const Case kCases[] = {
      {"a file named after the id", "1234567890ab", true, "1234567890ab.bmp"},
      {"the first listed file ending in the id's last six", "ff007890ab", false, "c_7890ab.bmp"},
      {"nothing for the id: the TV picture", "99", true, ""},
      {"nothing for the id: the radio picture", "1234", false, ""},
      {"an id shorter than six characters", "0cd", true, ""},
      {"an id that leaves the folder", "../secret", true, ""},
      {"an id with a folder", "sub/x", true, ""},
      {"an id of dots", "..", false, ""},
      {"an empty id", "", true, ""},
  };
  const std::string folder = logos.string() + "/";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TChannel channel;
    channel.ChannelID = c.Id;
    channel.IsTV = c.TV ? lumivo_abi::kTrue : lumivo_abi::kFalse;
    Window->LoadChannelLogo(channel, folder, files);
    ASSERT_TRUE(channel.Logo);
    if (c.File.empty()) {
      EXPECT_EQ(channel.Logo, c.TV ? TLogo::TVPicture() : TLogo::RadioPicture());
    } else {
      EXPECT_EQ(channel.Logo->Kind, TLogo::lkFile);
      EXPECT_EQ(channel.Logo->File, folder + c.File);
      EXPECT_FALSE(channel.Logo->Picture.isNull());
      EXPECT_EQ(channel.Logo->ChannelID, c.Id);
    }
  }
}

}  // namespace session_test

