// The plug-in loader and the callback bridge, driven by a test plug-in
// through the real loader against a small web server on the loopback.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "BoxInterface.h"
#include "FktDLL.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "TempFolder.h"

namespace {

// Folder of the test plug-ins, from the TEST_PLUGIN_DIR macro; LoadTestPlugin and the path checks
// build their file names on it.
const std::string kPluginDir = TEST_PLUGIN_DIR;
// The length argument makes the string keep all ten bytes, the zero byte too, so the OSD shot
// check shows that binary data crosses the bridge whole.
const std::string kShot("BM\0\x01\xFF shot", 10);

// The test plug-in's counters, read through a reference of our own.
int PluginCalls(const std::string& Path, const char* What) {
  // RTLD_NOLOAD only finds a library that is already loaded, so -2 means the plug-in is not in
  // memory; the dlclose below drops the reference this dlopen added.
  void* handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return -2;
  // The result is -3 when the counter function is missing; otherwise it is the plug-in's own count
  // for the name What, such as "Init" or "Close".
  auto fn = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "TestPluginCalls"));
  int n = fn ? fn(What) : -3;
  dlclose(handle);
  return n;
}

// Fixture with a fresh TOptions as the global Options, a log in a temporary folder, a global
// TFktDLL, and a loopback HTTP server on a free port that box 0 points at.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt = std::make_unique<TOptions>();
    Options = Opt.get();
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));
    FktDLL = std::make_unique<TFktDLL>();

    // Each handler answers one /control path; the time has a trailing newline so that the trimming
    // can be checked.
    Server.Get("/control/gettime", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("1765700000\n", "text/plain");
    });
    // Captures this to keep the nmsg query value, so a test can compare what reached the server
    // with what it sent.
    Server.Get("/control/message", [this](const httplib::Request& q, httplib::Response& r) {
      Message = q.get_param_value("nmsg");
      r.set_content("ok", "text/plain");
    });
    Server.Get("/control/osdshot", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(kShot, "image/bmp");
    });
    Server.Get("/control/epg", [](const httplib::Request&, httplib::Response& r) {
      // Leading blanks, an entity, two Latin-1 bytes, mixed LF and CR LF line ends and trailing
      // empty lines: every change checked at GetEPGCurrentChannels comes from this one body.
      r.set_content("  a &amp; b\nGr\xFC\xDF" "e\r\nlast\r\n\r\n", "text/plain");
    });
    // Binding first gives the chosen port before listening starts, so the box's port can be set
    // from it.
    Port = Server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(Port, 0);
    // listen_after_bind blocks, so it runs on its own thread while the test calls from this one;
    // TearDown stops and joins it.
    Thread = std::thread([this] { Server.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    for (int i = 0; i < 5000 && !Server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Box 0 at the server's address and port, added under an empty name; Box keeps a handle so
    // tests can change its fields and read its model.
    auto box = std::make_shared<TKelbo>();
    box->ip = "127.0.0.1";
    box->port = std::to_string(Port);
    box->Index = 0;
    Opt->Boxes.Add("", box);
    Box = box;
  }
  // Cached interfaces are freed first; the server is stopped and joined before the global bridge,
  // the log and the options pointer are cleared.
  void TearDown() override {
    FreeInterfaceCache();
    Server.stop();
    Thread.join();
    FktDLL.reset();
    CloseLog();
    Options = nullptr;
  }
  // The log is read as raw bytes, so CR LF line ends stay and can be searched for.
  std::string Logged() const {
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::shared_ptr<TBoxInterface> LoadTestPlugin() {
    return TBoxInterface::Create("test_plugin.so", kPluginDir + "/test_plugin.so");
  }

  TempFolder Folder;
  std::unique_ptr<TOptions> Opt;
  httplib::Server Server;
  std::thread Thread;
  int Port = 0;
  std::string Message;
  std::shared_ptr<TKelbo> Box;
};

}  // namespace

// Loading one file by two paths yields one object and one initialisation, and freeing the cache
// calls Close exactly once.
TEST_F(Bridge, APluginIsLoadedAndInitialisedOncePerFile) {
  const std::string path = kPluginDir + "/test_plugin.so";
  auto first = LoadTestPlugin();
  ASSERT_TRUE(first->Loaded()) << first->ErrorText();
  // This path goes through ../plugins/ to the same file, so the cache has to recognise the file
  // and not just the string.
  auto second = TBoxInterface::Create("test_plugin.so", kPluginDir + "/../plugins/test_plugin.so");
  EXPECT_EQ(first, second) << "the same file by another path is the cached interface";
  for (const char* what : {"Init", "InitHttp", "InitRegEx"}) EXPECT_EQ(PluginCalls(path, what), 1) << what;
  EXPECT_GE(PluginCalls(path, "Handle0"), 0) << "three handles from the pool";
  // The bridge's pool holds three regular expressions, one for each handle the plug-in took.
  EXPECT_EQ(FktDLL->RegExPool().Count(), 3);
  EXPECT_NE(Logged().find(", FUNC  , test_plugin.so-> interface loaded succesfully\r\n"), std::string::npos);

  // Close runs at shut-down, before the library goes.
  void* keep = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // The dlopen just above keeps the library mapped after the cache lets it go, so PluginCalls can
  // still read the Close counter; dlclose then drops that reference.
  FreeInterfaceCache();
  EXPECT_EQ(PluginCalls(path, "Close"), 1);
  dlclose(keep);
  // The interface object outlives the cache, but it reports itself unloaded and refuses calls.
  EXPECT_FALSE(first->Loaded());
  EXPECT_FALSE(first->Check(0)) << "nothing is called on a closed plug-in";
}

// A plug-in rejected at GetEPGChannel gives that name as its error text, and a failed interface is
// not cached, so a second Create builds a new object.
TEST_F(Bridge, UnusablePluginsAreReportedAndNotCached) {
  auto noEpg = TBoxInterface::Create("test_plugin_noepg.so", kPluginDir + "/test_plugin_noepg.so");
  EXPECT_FALSE(noEpg->Loaded());
  EXPECT_EQ(noEpg->ErrorText(), "GetEPGChannel");
  EXPECT_NE(Logged().find("ERROR: test_plugin_noepg.so-> interface error -> GetEPGChannel"), std::string::npos);
  auto again = TBoxInterface::Create("test_plugin_noepg.so", kPluginDir + "/test_plugin_noepg.so");
  EXPECT_NE(noEpg, again);

  const std::string fake = Folder.File("Lumivo_fake.so");
  // This is a plain text file with a .so name; loading it fails, and the error text reads "not
  // found".
  std::ofstream(fake) << "not a library";
  auto notLib = TBoxInterface::Create("Lumivo_fake.so", fake);
  EXPECT_FALSE(notLib->Loaded());
  EXPECT_EQ(notLib->ErrorText(), fake + " not found!");
  EXPECT_NE(Logged().find("Lumivo_fake.so: " + fake + "-> not found"), std::string::npos);
  // Calls on an unloaded interface give empty answers.
  EXPECT_EQ(notLib->GetBoxName(), "");
}

TEST_F(Bridge, HttpCallbacksCarryTheBoxRequests) {
  auto bi = LoadTestPlugin();
  ASSERT_TRUE(bi->Loaded());
  EXPECT_TRUE(bi->Check(0));
  EXPECT_EQ(bi->GetTime(0), "1765700000") << "trimmed";
  EXPECT_TRUE(bi->SetMessageOnTv(0, "Lumivo is active!"));
  EXPECT_EQ(Message, "Lumivo is active!") << "raw blanks reach the box";
  // The Latin-1 bytes come back in UTF-8 and the entity as &; the leading blanks and trailing
  // empty lines are gone, and every line ends with CR LF.
  EXPECT_EQ(bi->GetEPGCurrentChannels(0), "a & b\r\nGr\xC3\xBC\xC3\x9F" "e\r\nlast")
      << "Latin-1 read, lines joined with CR LF, trimmed, entities decoded";
  std::vector<uint8_t> shot = bi->GetOSDShot(0);
  EXPECT_EQ(std::string(shot.begin(), shot.end()), kShot);

  // Index 4 names no box in the options, so GetBoxData fails and logs it.
  EXPECT_FALSE(bi->Check(4)) << "an unknown box";
  EXPECT_NE(Logged().find("ERROR: GetBoxData: no box with index 4"), std::string::npos);
}

TEST_F(Bridge, AnOnlineBoxIsReachedAtItsInternetAddress) {
  Box->ip = "127.0.0.9";  // nothing listens there
  Box->ip_inet = "127.0.0.1";
  Box->isonline = true;
  const std::string url = "http://127.0.0.9:" + Box->port + "/control/gettime?rawtime";
  // Called directly, as a plug-in would call it, with a null first argument; the returned text is
  // handed back through FreeText.
  char* answer = TFktDLL::HttpGetText(nullptr, 0, url.c_str());
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, "1765700000");
  TFktDLL::FreeText(nullptr, answer);
  // A null URL gives a null answer, and freeing null still reports success.
  EXPECT_EQ(TFktDLL::HttpGetText(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(TFktDLL::FreeText(nullptr, nullptr), lumivo_abi::kTrue);
}

TEST_F(Bridge, AnnouncedBouquetsChannelsAndEventsBuildTheModel) {
  auto bi = LoadTestPlugin();
  ASSERT_EQ(bi->GetBouquets(0), 2);
  ASSERT_EQ(Box->BouquetCount(), 2);
  auto second = Box->GetBouquet(1);
  ASSERT_EQ(second->Channels.Count(), 2);
  // BouquetIndex comes from the bouquet index passed with the channel, not from the field in the
  // channel record.
  EXPECT_EQ(second->GetChannel(0)->BouquetIndex, 1) << "the argument counts, not the record";
  EXPECT_EQ(second->GetChannel(1)->ChannelID, "1004");
  EXPECT_FALSE(second->GetChannel(1)->TV());

  // Of the events sent, the one with a repeated id is refused, and the count returned covers the
  // accepted ones only.
  EXPECT_EQ(bi->GetEPGChannel(0, "1001", 0, 0), 2) << "a repeated event id is refused";
  auto channel = Box->GetBouquet(0)->GetChannel(0);
  ASSERT_EQ(channel->Programs.size(), 2u);
  EXPECT_EQ(channel->Programs[1]->EventID, "2");
  EXPECT_EQ(channel->Programs[1]->Info2, "long text");
  EXPECT_EQ(bi->GetEPGChannel(0, "1001", 0, 0), 0) << "everything known already";
  // There is no bouquet 5, so AddProgram logs it and adds nothing.
  EXPECT_EQ(bi->GetEPGChannel(0, "1001", 5, 0), 0);
  EXPECT_NE(Logged().find("ERROR: AddProgram: no channel 0 in bouquet 5"), std::string::npos);
}

// A TEPGTarget fixes the channel an EPG fetch writes to at the moment it is made, and AddProgram
// follows it even when list positions change.
TEST_F(Bridge, EventsGoToTheChannelAskedForWhenPositionsShift) {
  auto bi = LoadTestPlugin();
  ASSERT_EQ(bi->GetBouquets(0), 2);
  auto bouquet = Box->GetBouquet(0);
  auto asked = bouquet->GetChannel(0);
  TProgramRec rec{};
  lumivo_abi::SetShortString(rec.EventID, "77");
  lumivo_abi::SetShortString(rec.StartSec, "1800000000");
  {
    // Made before the insertion, so it refers to the channel then at position 0 of bouquet 0.
    TEPGTarget target(0, 0, 0);
    // A sub-channel moves in at the asked channel's position meanwhile.
    auto sub = std::make_shared<TChannel>();
    sub->Name = "sub";
    {
      // The insertion takes the model lock and releases it before AddProgram runs.
      auto lock = Box->LockModel();
      bouquet->Channels.Insert(0, "sub", sub);
    }
    // Positions 0, 0, 0 now hold the sub-channel, yet the event goes to the channel asked for.
    EXPECT_EQ(TFktDLL::AddProgram(nullptr, 0, 0, 0, &rec), 1);
    EXPECT_TRUE(sub->Programs.empty());
  }
  ASSERT_EQ(asked->Programs.size(), 1u);
  EXPECT_EQ(asked->Programs[0]->EventID, "77");
}

TEST_F(Bridge, RegularExpressionsAndTelnetGoThroughTheirCallbacks) {
  auto bi = LoadTestPlugin();
  TStreamInfoRec info;
  ASSERT_TRUE(bi->GetStreamInfo(0, info));
  EXPECT_EQ(lumivo_abi::ShortStringText(info.Resolution), "720x576;1280x720;");
  // The plug-in's text is copied into the returned std::string at once.
  EXPECT_EQ(bi->GetSubChannels(0, "1001"), "sub of 1001") << "copied at once";
  const std::string log = Logged();
  EXPECT_NE(log.find("Telnet: not logged in!"), std::string::npos);
  EXPECT_NE(log.find("Telnet Send: echo 1001"), std::string::npos);
  // Handle 999 was never given out, so match yields null and exec yields 0; a null record makes
  // AddChannel add nothing.
  EXPECT_EQ(TFktDLL::RegExMatch(nullptr, 999, 0), nullptr);
  EXPECT_EQ(TFktDLL::RegExExec(nullptr, 999, "x"), 0);
  EXPECT_EQ(TFktDLL::AddChannel(nullptr, 0, 7, nullptr), 0);
}

// The plug-in echoes SetSPTSMode's flag, and it builds the URL from the record's VideoPID, both
// flags, the address and the port.
TEST_F(Bridge, BooleanAndRecordArgumentsCrossAsDeclared) {
  auto bi = LoadTestPlugin();
  EXPECT_TRUE(bi->SetSPTSMode(0, true));
  EXPECT_FALSE(bi->SetSPTSMode(0, false));
  TStreamInfoRec info{};
  lumivo_abi::SetShortString(info.VideoPID, "0x00FF");
  EXPECT_EQ(bi->GetStreamURL(0, info, true, false, "127.0.0.1", "4000"),
            "http://127.0.0.1:" + Box->port + "/0x00FF,udp,radio,127.0.0.1:4000");
  EXPECT_EQ(bi->GetBoxName(), "Test Box");
  EXPECT_EQ(bi->GetDLLVersion(), "v2.0");
}
