// Client mode's session start (the fixture of SessionStartFixture.h with a
// server). The client talks to a server over HTTP. The server's answers are
// recorded from the real instance server (TWebServer, in server mode over
// the simulated boxes) and then played back by a small HTTP server, because
// server and client cannot run in one process at once: they share the
// settings object, and the server reads its mode from it. The playback also
// lets a test change one answer to what a broken or hostile server sends.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BinaryStream.h"
#include "Bouquet.h"
#include "Compression.h"
#include "SessionStartFixture.h"
#include "WebServer.h"

namespace session_test {

using testsupport::Inflate;
using testsupport::Pumped;
using testsupport::Record;

// The questions a client asks at its start, as they reach the server.
const std::vector<std::string> kClientQuestions = {
    "/info?mode;", "/info?kelbo_anz;", "/object?kelbo;0", "/object?kelbo;1", "/info?kelbo_index;",
    "/object?aktbouquet;"};

class SessionClientTest : public SessionStartTest {
 protected:
  void SetUp() override {
    SessionStartTest::SetUp();
    // The server: two boxes, the second chosen, showing channel 1 of its
    // first bouquet.
    Opt->mode = pmServer;
    ::Starting = false;
    StartSim(TFirmware::Neutrino, "127.0.0.43", false);
    StartSim(TFirmware::NeutrinoHD, "127.0.0.44", false);
    std::shared_ptr<TKelbo> served[2];
    for (int i = 0; i < 2; ++i) {
      served[i] = AddBox(*Sims[i], i == 0 ? kNeutrino : kNeutrinoHD);
      ASSERT_TRUE(served[i]->BindInterface(nullptr));
      ASSERT_EQ(served[i]->BoundInterface->GetBouquets(i), 3);
    }
    served[1]->SetCurrentBouquet(served[1]->GetBouquet(0));
    served[1]->SetCurrentChannel(served[1]->GetChannel(1));
    ASSERT_TRUE(served[1]->BoundInterface->SetZapChannel(
        1, served[1]->CurrentChannel()->ChannelID, false, false, 0, 0));
    {
      auto server = std::make_unique<TWebServer>(0, false, Window.get(), "127.0.0.1");
      ASSERT_TRUE(server->Started);
      const int port = server->BoundPort();
      for (const std::string& target : kClientQuestions) {
        auto answer = Pumped([&] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(20, 0);
          auto res = client.Get(target.c_str());
          return res && res->status == 200 ? res->body : std::string();
        });
        ASSERT_FALSE(answer.empty()) << target;
        Recorded[target] = answer;
      }
    }
    for (int i = 0; i < 2; ++i) ServedRecords[i] = Record(*served[i]);
    served[0].reset();
    served[1].reset();
    ClearBoxes();
    Sims.clear();

    // The client: two boxes of its own, the first shown by the window, the
    // second by another registered window.
    Opt->mode = pmClient;
    ::Starting = true;
    Playback = std::make_unique<TPlayback>("peer", "secret");
    for (const auto& [target, body] : Recorded) Playback->Set(target, body);
    auto server = std::make_shared<TServerItem>();
    server->name = "Server";
    server->ip = "127.0.0.1";
    server->port = std::to_string(Playback->Port());
    server->user = "peer";
    server->pass = "secret";
    Opt->Servers.Add(server->name, server);
    Opt->server_index = 0;
    for (int i = 0; i < 2; ++i) {
      auto box = std::make_shared<TKelbo>();
      box->name = "Local " + std::to_string(i);
      box->Index = i;
      Opt->Boxes.Add(box->name, box);
      Locals[i] = box;
    }
    Opt->kelbo_index = 0;
    Opt->kelbo_count = 2;
    Window->SetWindowBox(Opt->Boxes.Get(0).get());
    Other = std::make_unique<TBoxWindow>();
    WindowHandler->RegisterMainWindow(Window.get());
    WindowHandler->Factory = [this] { return Other.get(); };
    ASSERT_EQ(WindowHandler->OpenBoxWindow(*Opt->Boxes.Get(1)), Other.get());
  }

  void TearDown() override {
    Playback.reset();
    SessionStartTest::TearDown();
  }

  // The client's own list stayed as it was, and so did both windows.
  void ExpectOwnBoxesKept() {
    ASSERT_EQ(Opt->Boxes.Count(), 2);
    EXPECT_EQ(Opt->Boxes.Get(0), Locals[0].lock());
    EXPECT_EQ(Opt->Boxes.Get(1), Locals[1].lock());
    EXPECT_EQ(Window->Box, Opt->Boxes.Get(0).get());
    EXPECT_EQ(Other->WindowBox(), Opt->Boxes.Get(1).get());
    EXPECT_EQ(Opt->kelbo_index, 0);
    EXPECT_EQ(Opt->kelbo_count, 2);
  }

  std::map<std::string, std::string> Recorded;
  std::string ServedRecords[2];
  std::unique_ptr<TPlayback> Playback;
  std::weak_ptr<TKelbo> Locals[2];
};

// The client takes the server's box list whole, with its chosen box and
// that box's current bouquet, and every window follows to the new boxes.
TEST_F(SessionClientTest, ClientTakesTheServersBoxes) {
  // The server's current bouquet as it stands now: one channel fewer than
  // in the box record downloaded before it.
  TBouquet served;
  {
    const std::string record = Inflate(Recorded.at("/object?aktbouquet;"));
    TByteReader reader(record);
    ASSERT_TRUE(served.ReadFromStream(reader));
    served.Channels.Delete(served.Channels.Count() - 1);
    Playback->Set("/object?aktbouquet;", CompressStream(Record(served)));
  }

  ASSERT_TRUE(Window->InitKelbo(true));

  const std::vector<std::string> requests = Playback->Requests();
  ASSERT_GE(requests.size(), kClientQuestions.size());
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + kClientQuestions.size()),
            kClientQuestions);
  EXPECT_TRUE(Ping->Asked().empty());

  ASSERT_EQ(Opt->Boxes.Count(), 2);
  EXPECT_TRUE(Locals[0].expired() && Locals[1].expired()) << "the client's own boxes are freed";
  EXPECT_EQ(Opt->kelbo_count, 2);
  EXPECT_EQ(Opt->kelbo_index, 1);
  const std::shared_ptr<TKelbo> chosen = Opt->Boxes.Get(1);
  EXPECT_EQ(Window->Box, chosen.get());
  EXPECT_EQ(Other->WindowBox(), chosen.get()) << "the other window showed box 1";
  EXPECT_EQ(WindowHandler->ActiveBox(), chosen.get());
  EXPECT_EQ(Opt->Boxes.Get(0)->Index, 0);
  EXPECT_EQ(chosen->Index, 1);
  EXPECT_EQ(Record(*Opt->Boxes.Get(0)), ServedRecords[0]);

  // The server's current bouquet replaced its place in the list, with its
  // remembered channel current.
  const auto ids = [](const TBouquet& B) {
    std::vector<std::string> list;
    for (const auto& item : B.Channels) list.push_back(item.Object->ChannelID);
    return list;
  };
  const std::shared_ptr<TBouquet> current = chosen->CurrentBouquet();
  EXPECT_EQ(current->Data.Name, served.Data.Name);
  EXPECT_EQ(ids(*current), ids(served));
  TKelbo download;
  {
    const std::string record = Inflate(Recorded.at("/object?kelbo;1"));
    TByteReader reader(record);
    ASSERT_TRUE(download.ReadFromStream(reader));
  }
  EXPECT_EQ(ids(*download.GetBouquet(0)).size(), ids(served).size() + 1);
  EXPECT_EQ(chosen->GetBouquet(0), current);
  EXPECT_EQ(chosen->CurrentBouquet()->LastChannelIndex, 1);
  EXPECT_EQ(chosen->CurrentChannel(), chosen->CurrentBouquet()->GetChannel(1));
  EXPECT_TRUE(chosen->CurrentChannel()->Logo);
  EXPECT_FALSE(chosen->NotStarted);
  EXPECT_TRUE(chosen->DataLoaded);
  EXPECT_FALSE(SessionStarting);
  EXPECT_EQ(Splash->LblStatus->text().toStdString(), "VLC " + Window->VLCVersion);

  // A later start (a box switch) keeps the list: only the bouquet is asked.
  Playback->ClearRequests();
  ::Starting = false;
  ASSERT_TRUE(Window->InitKelbo(false));
  EXPECT_EQ(Opt->Boxes.Get(1), chosen);
  for (const std::string& target : Playback->Requests())
    EXPECT_EQ(target.find("kelbo"), std::string::npos) << target;
}

// Whatever the server gets wrong, the client's own list stays in place, and
// the start ends with a text that says what went wrong.
TEST_F(SessionClientTest, BrokenServerAnswersLeaveTheBoxListAlone) {
  const std::string box1 = Inflate(Recorded.at("/object?kelbo;1"));
  struct Case {
    const char* Name;
    std::string Target, Body;  // the answer changed; an empty body: none
    std::string Text;
    // The server answered with a box count (its item's reachable flag).
    bool Reachable = true;
  };
  const std::string notFound = "server not found or wrong user/pass!";
  const Case kCases[] = {
      {"another mode", "/info?mode;", "client", notFound, false},
      {"no mode", "/info?mode;", "", notFound, false},
      {"a count that is no number", "/info?kelbo_anz;", "two", notFound, false},
      {"no boxes", "/info?kelbo_anz;", "0", "server has no valid box count (0)!"},
      {"a negative count", "/info?kelbo_anz;", "-2", "server has no valid box count (-2)!"},
      {"a count beyond reason", "/info?kelbo_anz;", "4000000000",
       "server has no valid box count (4000000000)!"},
      {"more boxes than the server has", "/info?kelbo_anz;", "3",
       "box 2 could not be read from server!"},
      {"an index past the list", "/info?kelbo_index;", "2", "server has no valid box index!"},
      {"a negative index", "/info?kelbo_index;", "-1", "server has no valid box index!"},
      {"an index that is no number", "/info?kelbo_index;", "1x", "server has no valid box index!"},
      {"a box that is no compressed record", "/object?kelbo;1", "error",
       "box 1 could not be read from server!"},
      {"a cut box record", "/object?kelbo;1", CompressStream(box1.substr(0, box1.size() / 2)),
       "box 1 from server is broken!"},
      {"a box record with bytes after it", "/object?kelbo;1", CompressStream(box1 + "x"),
       "box 1 from server is broken!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [target, body] : Recorded) Playback->Set(target, body);
    if (c.Body.empty())
      Playback->Remove(c.Target);
    else
      Playback->Set(c.Target, c.Body);
    ::Starting = true;
    Splash->show();
    Opt->Servers.Get(0)->Reachable = false;
    Logged();

    EXPECT_FALSE(Window->InitKelbo(true));

    ExpectFailedWith(c.Text, Logged());
    EXPECT_EQ(Opt->Servers.Get(0)->Reachable, c.Reachable);
    ExpectOwnBoxesKept();
    EXPECT_FALSE(Window->Box->VLC->VlcPlay);
  }

  // Credentials the server refuses.
  Opt->Servers.Get(0)->pass = "wrong";
  for (const auto& [target, body] : Recorded) Playback->Set(target, body);
  ::Starting = true;
  Logged();
  EXPECT_FALSE(Window->InitKelbo(true));
  ExpectFailedWith(notFound, Logged());
  ExpectOwnBoxesKept();
}

}  // namespace session_test

