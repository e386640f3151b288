// Answers no honest box gives, read by both plug-ins: numbers out of range
// never become PIDs or overflow (the tests run under UBSan).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BoxInterface.h"
#include "FktDLL.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Options.h"
#include "ServedAnswer.h"
#include "TextHelpers.h"

namespace {

std::string Text(const ShortString& S) { return lumivo_abi::ShortStringText(S); }

// A box at the served answer, with one plug-in loaded.
class PluginHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(Server.Port(), 0);
    Options = &Opt;
    FktDLL = std::make_unique<TFktDLL>();
    Box = std::make_shared<TKelbo>();
    Box->ip = "127.0.0.1";
    Box->port = std::to_string(Server.Port());
    Opt.Boxes.Add("", Box);
  }
  void TearDown() override {
    FreeInterfaceCache();
    FktDLL.reset();
    Box.reset();
    Options = nullptr;
  }
  std::shared_ptr<TBoxInterface> Load(const std::string& File) {
    auto plugin = TBoxInterface::Create(File, std::string(LUMIVO_APPDIR) + "/" + File);
    EXPECT_TRUE(plugin->Loaded()) << plugin->ErrorText();
    return plugin;
  }

  TServedAnswer Server;
  TOptions Opt;
  std::shared_ptr<TKelbo> Box;
};

// The PID list: the first line is the video PID, "pmt" the PMT, the rest
// audio. A number beyond 13 bits leaves its slot empty (and its audio
// track out), so no stream address names it.
TEST_F(PluginHostile, PidsBeyondThirteenBitsAreLeftOut) {
  struct Case {
    const char* Name;
    const char* Answer;
    const char* Video;
    const char* Pmt;
    const char* Audio;
    const char* AudioNames;
    int AudioCount;
  } const kCases[] = {
      {"every PID in range", "00100 video\n00101 deu\n00104 pmt\n", "0x0064", "0x0068", "0x0065",
       "deu", 1},
      {"the largest PID", "08191 video\n08191 pmt\n08191 deu\n", "0x1FFF", "0x1FFF", "0x1FFF",
       "deu", 1},
      {"video one past the largest", "08192 video\n00101 deu\n00104 pmt\n", "", "0x0068",
       "0x0065", "deu", 1},
      {"audio and PMT beyond", "00100 video\n99999 deu\n00101 eng\n65535 pmt\n", "0x0064", "",
       "0x0065", "eng", 1},
      {"nothing in range", "99999 video\n10000 deu\n08192 pmt\n", "", "", "", "", 0},
  };
  for (const char* file : {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}) {
    auto plugin = Load(file);
    ASSERT_TRUE(plugin && plugin->Loaded());
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(file) + ": " + c.Name);
      Server.Set(c.Answer);
      TStreamInfoRec info{};
      plugin->GetStreamInfo(0, info);
      EXPECT_EQ(Text(info.VideoPID), c.Video);
      EXPECT_EQ(Text(info.PMTPID), c.Pmt);
      EXPECT_EQ(Text(info.AudioPIDs), c.Audio);
      EXPECT_EQ(Text(info.AudioNames), c.AudioNames);
      EXPECT_EQ(info.AudioPIDCount, c.AudioCount);
    }
  }
}

// Neutrino HD builds a channel id from the transponder's frequency and the
// satellite position: any numbers that read wrap around in 64 bits instead
// of overflowing.
TEST_F(PluginHostile, ChannelIdsFromHugeFrequenciesAndPositions) {
  struct Case {
    const char* Name;
    const char* Frequency;
    const char* Position;
    const char* IdHead;  // the id's part before tsid, onid and sid
  } const kCases[] = {
      {"a real transponder", "11494", "192", "b458"},
      {"west of Greenwich", "12000", "-300", "ba54"},
      {"largest frequency", "9223372036854775807", "0", "fffffffffffffffc"},
      {"largest of both", "9223372036854775807", "9223372036854775807", "7ffffffffffffffb"},
      {"smallest position", "0", "-9223372036854775808", "8000000000000000"},
  };
  auto plugin = Load("Lumivo_neutrinohd.so");
  ASSERT_TRUE(plugin && plugin->Loaded());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The same answer serves the bouquet list and the service list.
    Server.Set(std::string("<Bouquet name=\"B\" hidden=\"0\"><S i=\"6dca\" n=\"Eins\" t=\"441\" "
                           "on=\"1\" s=\"") +
               c.Position + "\" frq=\"" + c.Frequency + "\"/></Bouquet>");
    {
      auto lock = Box->LockModel();
      Box->Bouquets.Clear();
    }
    ASSERT_EQ(plugin->GetBouquets(0), 1);
    auto lock = Box->LockModel();
    EXPECT_EQ(Box->GetBouquet(0)->GetChannel(0)->ChannelID,
              std::string(c.IdHead) + "0441" + "0001" + "6dca");
  }
}

}  // namespace
