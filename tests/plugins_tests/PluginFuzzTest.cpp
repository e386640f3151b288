// Random and cut-off answers to every parsing operation of both plug-ins:
// nothing may crash or read outside a buffer (the tests run under ASan).
#include <gtest/gtest.h>

#include <random>

#include "BoxInterface.h"
#include "FktDLL.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Options.h"
#include "ServedAnswer.h"

namespace {

// Pieces of real answers, so that random texts reach deep into the parsers.
const char* const kPieces[] = {
    "<Bouquet name=\"", "\" hidden=\"0\" locked=\"0\">", "</Bouquet>", "<channel serviceID=\"",
    "\" name=\"", "\" tsid=\"", "\" onid=\"", "\"/>", "<S i=\"", "\" n=\"", "\" t=\"", "\" on=\"",
    "\" s=\"", "\" frq=\"", "<transponder id=\"", "<TS id=\"", "service_id=\"", "service_type=\"",
    "<prog>", "</prog>", "<eventid>", "</eventid>", "<start_sec>", "</start_sec>",
    "<description><![CDATA[", "]]></description>", "<info1>", "<info2>", "00101 deu\n",
    "00104 pmt\n", "\r\n", "\n", "0441", "6dca", "12187", "-1", "99999999999999999999", "\"",
    "<", ">", "&amp;", "&", "\xC3", "\xFF", "\v", "ok", "error",
};

// Builds an answer of 0 to 60 parts, so an empty answer also occurs; about one part in five is a
// single byte of any value from 0 to 255, including NUL and bytes that are not valid UTF-8, and
// the rest are pieces taken from kPieces, so that markup fragments and noise are mixed.
std::string RandomAnswer(std::mt19937& Random) {
  std::uniform_int_distribution<int> pieces(0, 60), pick(0, std::size(kPieces) - 1), byte(0, 255);
  std::string text;
  int n = pieces(Random);
  for (int i = 0; i < n; ++i) {
    if (Random() % 5 == 0)
      text.push_back(static_cast<char>(byte(Random)));
    else
      text += kPieces[pick(Random)];
  }
  return text;
}

}  // namespace

TEST(PluginFuzz, RandomAndCutAnswersNeverCrash) {
  TServedAnswer server;
  ASSERT_GT(server.Port(), 0);
  TOptions opt;
  Options = &opt;
  FktDLL = std::make_unique<TFktDLL>();
  auto box = std::make_shared<TKelbo>();
  box->ip = "127.0.0.1";
  box->port = std::to_string(server.Port());
  opt.Boxes.Add("", box);
  // A fixed seed gives every run the same sequence of answers, so a crash can be reproduced; the
  // generator is not reseeded for the second plug-in, so each plug-in sees different answers.
  std::mt19937 random(20261214);
  for (const char* file : {"Lumivo_neutrino.so", "Lumivo_neutrinohd.so"}) {
    SCOPED_TRACE(file);
    auto plugin = TBoxInterface::Create(file, std::string(LUMIVO_APPDIR) + "/" + file);
    ASSERT_TRUE(plugin->Loaded());
    for (int round = 0; round < 150; ++round) {
      std::string answer = RandomAnswer(random);
      // Every third round keeps only the first half of the answer (41 bytes become 20), which cuts
      // tags, CDATA sections or numbers in the middle.
      if (round % 3 == 0) answer.resize(answer.size() / 2);  // cut off
      server.Set(answer);
      {
        // The bouquet list is emptied under the model lock, so that each round's GetBouquets
        // starts from nothing.
        auto lock = box->LockModel();
        box->Bouquets.Clear();
      }
      // Results are ignored: a round passes if no call crashes or trips the sanitizer. The EPG
      // call uses at most the first 300 characters of the answer as a channel id, and the zap call
      // at most the first 20.
      plugin->Check(0);
      plugin->GetBouquets(0);
      TStreamInfoRec info{};
      plugin->GetStreamInfo(0, info);
      plugin->GetStreamURL(0, info, round % 2 == 0, round % 4 < 2, "127.0.0.1", "4000");
      plugin->GetEPGChannel(0, answer.substr(0, 300), 0, 0);
      plugin->GetEPGCurrentChannels(0);
      plugin->GetSubChannels(0, "x");
      plugin->SetZapChannel(0, answer.substr(0, 20), false, false, 0, 0);
    }
  }
  // Releases things in the same order as PluginFixture::Stop, and finally clears the global
  // Options, which would otherwise still point at the local opt after the test returns.
  FreeInterfaceCache();
  FktDLL.reset();
  box.reset();
  Options = nullptr;
}
