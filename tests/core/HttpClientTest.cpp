#include "HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "FreePort.h"
#include "Host.h"
#include "GlobalFlags.h"
#include "Log.h"
#include "ProtectedText.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kBinaryBody("\x00\x01\xFF\x00zlib\x00\x00end", 12);
const char kBasicRootGeheIm[] = "Basic cm9vdDpnZWhlIGlt";  // root:gehe im

std::string Decimal(long Value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, Value).ptr);
}

std::string LargeText() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "Line of the channel list, repeated to compress well.\n";
  return text;
}

// A port nobody listens on: held for the test, never bound.
using testsupport::FreePort;

// A loopback web server standing in for the box. Every log line the client
// writes is kept in a temporary log file.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramFlags();
    LogSwitches.SettingsReady = true;
    ASSERT_TRUE(OpenLog(Folder.File("Lumivo.log")));

    Server.Get("/text", [this](const httplib::Request&, httplib::Response& res) {
      ++TextHits;
      res.set_content("Hello box", "text/plain");
    });
    Server.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kBinaryBody, "application/octet-stream");
    });
    Server.Get("/large", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(SeenLock);
      LastSeen.AcceptEncoding = req.get_header_value("Accept-Encoding");
      res.set_content(LargeText(), "text/plain");
    });
    Server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::string digits = req.matches[1];
      std::from_chars(digits.data(), digits.data() + digits.size(), res.status);
      res.set_content("status body", "text/html");
    });
    Server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/text");
    });
    // The box firmware's 401 carries no WWW-Authenticate challenge.
    Server.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
      ++AuthHits;
      if (req.get_header_value("Authorization") == kBasicRootGeheIm) {
        res.set_content("welcome", "text/plain");
      } else {
        res.status = 401;
        res.set_content("401 Unauthorized", "text/plain");
      }
    });
    Server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++SlowHits;
      std::unique_lock lock(SlowLock);
      SlowRelease.wait_for(lock, 5s, [this] { return SlowReleased; });
      res.set_content("late", "text/plain");
    });
    Server.Get("/delayed", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(100ms);
      res.set_content("delayed", "text/plain");
    });
    Server.Get("/gone-late", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(100ms);
      res.status = 404;
    });
    Server.Get("/control/message", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(SeenLock);
        LastSeen.Target = req.target;
      }
      res.set_content(req.get_param_value("nmsg"), "application/octet-stream");
    });
    // The post-routing handler runs after the server compressed the body and
    // before it writes the answer, so the encoding is known before the
    // client can have the answer (the logger runs only after the writing).
    Server.set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(SeenLock);
      LastSeen.ContentEncoding = res.get_header_value("Content-Encoding");
    });
    Port = Server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(Port, 0);
    Listener = std::thread([this] { Server.listen_after_bind(); });
    // stop() does nothing to a server that is not running yet.
    for (int i = 0; i < 500 && !Server.is_running(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Server.is_running());
  }

  void TearDown() override {
    {
      std::lock_guard lock(SlowLock);
      SlowReleased = true;
    }
    SlowRelease.notify_all();
    Server.stop();
    if (Listener.joinable()) Listener.join();
    SetMessagePump(nullptr);
    CloseLog();
    ResetProgramFlags();
  }

  std::string Url(const std::string& Path) const {
    return "http://127.0.0.1:" + Decimal(Port) + Path;
  }
  std::string Logged() const {
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static int CountLines(const std::string& Text) {
    int lines = 0;
    for (char c : Text) lines += c == '\n';
    return lines;
  }
  // What the server saw of the last request.
  struct TSeen {
    std::string AcceptEncoding, ContentEncoding, Target;
  };
  TSeen Seen() {
    std::lock_guard lock(SeenLock);
    return LastSeen;
  }

  TempFolder Folder;
  httplib::Server Server;
  std::thread Listener;
  int Port = 0;
  std::atomic<int> TextHits{0};
  std::atomic<int> AuthHits{0};
  std::atomic<int> SlowHits{0};
  std::mutex SeenLock;
  TSeen LastSeen;
  std::mutex SlowLock;
  std::condition_variable SlowRelease;
  bool SlowReleased = false;
};

}  // namespace

TEST_F(HttpClientTest, AnswersKeepBytesOnlyForSuccess) {
  struct Case {
    const char* name;
    const char* path;
    bool ok;
    long status;
    std::string body;
    int textHits;  // requests that reach /text: a followed redirect would add one
  } const kCases[] = {
      {"text", "/text", true, 200, "Hello box", 1},
      {"binary with NUL bytes", "/binary", true, 200, kBinaryBody, 0},
      {"not found", "/status/404", false, 404, "", 0},
      {"server error", "/status/500", false, 500, "", 0},
      {"other 2xx", "/status/203", true, 203, "status body", 0},
      {"redirect not followed", "/redirect", false, 302, "", 0},
  };
  TIEHTTP http;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each request starts from a successful one: a failure must drop its answer.
    ASSERT_TRUE(http.Get(Url("/text")));
    ASSERT_EQ(http.AnswerText(), "Hello box");
    const int textHits = TextHits;

    EXPECT_EQ(http.Get(Url(c.path)), c.ok);
    EXPECT_EQ(http.Status(), c.status);
    EXPECT_EQ(http.AnswerText(), c.body);
    EXPECT_EQ(http.AnswerSize(), c.body.size());
    EXPECT_FALSE(http.TimedOut());
    EXPECT_FALSE(http.Aborted());
    EXPECT_EQ(TextHits, textHits + c.textHits);
    EXPECT_EQ(http.ErrorText(), c.ok ? "" : "HTTP " + Decimal(c.status));
  }
}

TEST_F(HttpClientTest, CompressedAnswerArrivesDecoded) {
  TIEHTTP http;
  ASSERT_TRUE(http.Get(Url("/large")));
  EXPECT_EQ(http.AnswerText(), LargeText());
  EXPECT_NE(Seen().AcceptEncoding.find("gzip"), std::string::npos);
  // The server really compressed it (gzip, or brotli when also offered).
  EXPECT_NE(Seen().ContentEncoding, "");
}

TEST_F(HttpClientTest, FailureLogsOneLineWithStatusAndNoCredentials) {
  TIEHTTP http;
  http.SetCredentials("root", "gehe im");
  EXPECT_FALSE(http.Get("http://root:topsecret@127.0.0.1:" + Decimal(Port) +
                        "/status/404"));
  const std::string logged = Logged();
  EXPECT_EQ(CountLines(logged), 1) << logged;
  EXPECT_NE(logged.find("HTTP  "), std::string::npos) << logged;
  EXPECT_NE(logged.find("HTTP 404"), std::string::npos) << logged;
  EXPECT_NE(logged.find("127.0.0.1:" + Decimal(Port) + "/status/404"), std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("topsecret"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("gehe"), std::string::npos) << logged;
}

TEST_F(HttpClientTest, BasicCredentialsGoWithTheFirstRequest) {
  TIEHTTP http;
  http.SetCredentials("root", "gehe im");
  EXPECT_TRUE(http.Get(Url("/auth")));
  EXPECT_EQ(http.AnswerText(), "welcome");
  EXPECT_EQ(AuthHits, 1);

  // Without a user nothing is sent, also not what the handle sent before.
  http.SetCredentials("", "");
  EXPECT_FALSE(http.Get(Url("/auth")));
  EXPECT_EQ(http.Status(), 401);
  EXPECT_EQ(http.AnswerText(), "");
  EXPECT_EQ(AuthHits, 2);
}

// A password the settings could not read is never sent as the empty one:
// with a user, no request leaves at all, and the connection says why once.
TEST_F(HttpClientTest, AnUnreadablePasswordSendsNoRequest) {
  TIEHTTP http;
  http.SetCredentials("root", UnreadableSecret("enc:AAAAgarbage=="));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(http.Get(Url("/auth")));
    EXPECT_EQ(http.Status(), 0);
    EXPECT_EQ(http.ErrorText(), "password cannot be read, set it again in Options");
  }
  EXPECT_EQ(AuthHits, 0);
  const std::string logged = Logged();
  EXPECT_EQ(CountLines(logged), 1) << logged;
  EXPECT_NE(logged.find("ERROR: password cannot be read, set it again in Options (http://"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("garbage"), std::string::npos) << logged;

  // Without a user no password goes anyway; set again, it does.
  http.SetCredentials("", UnreadableSecret("enc:AAAAgarbage=="));
  EXPECT_TRUE(http.Get(Url("/text")));
  http.SetCredentials("root", "gehe im");
  EXPECT_TRUE(http.Get(Url("/auth")));
  EXPECT_EQ(AuthHits, 1);
}

TEST_F(HttpClientTest, TimeOutEndsTheRequest) {
  TIEHTTP http;
  http.SetTimeoutMs(300);
  EXPECT_EQ(http.TimeoutMs(), 300);
  const auto start = Clock::now();
  EXPECT_FALSE(http.Get(Url("/slow")));
  EXPECT_LT(Clock::now() - start, 4s);  // catches a hang, not a speed
  EXPECT_TRUE(http.TimedOut());
  EXPECT_FALSE(http.Aborted());
  EXPECT_EQ(http.Status(), 0);
  EXPECT_EQ(http.AnswerSize(), 0u);
  EXPECT_NE(http.ErrorText(), "");
}

TEST_F(HttpClientTest, TimeOutNeverMeansEndless) {
  TIEHTTP http;
  EXPECT_EQ(http.TimeoutMs(), 12000);
  for (int ms : {0, -1, -30000}) {
    SCOPED_TRACE(ms);
    http.SetTimeoutMs(1000);
    http.SetTimeoutMs(ms);
    EXPECT_EQ(http.TimeoutMs(), 12000);
  }
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsARequestAndBlocksNewOnes) {
  TIEHTTP http;
  http.SetTimeoutMs(10000);
  std::thread aborter([&] {
    std::this_thread::sleep_for(200ms);
    http.Abort();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(http.Get(Url("/slow")));
  aborter.join();
  EXPECT_LT(Clock::now() - start, 4s);  // before the slow answer would come
  EXPECT_TRUE(http.Aborted());
  EXPECT_FALSE(http.TimedOut());
  EXPECT_EQ(http.AnswerSize(), 0u);

  EXPECT_FALSE(http.Get(Url("/text")));
  EXPECT_TRUE(http.Aborted());
  EXPECT_EQ(TextHits, 0);

  http.ResetAbort();
  EXPECT_TRUE(http.Get(Url("/text")));
  EXPECT_FALSE(http.Aborted());
  EXPECT_EQ(http.AnswerText(), "Hello box");
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithoutWaitingForTheTimeOut) {
  TIEHTTP http;
  http.SetTimeoutMs(10000);
  const auto start = Clock::now();
  EXPECT_FALSE(http.Get("http://127.0.0.1:" + Decimal(FreePort()) + "/control/info"));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_FALSE(http.TimedOut());
  EXPECT_FALSE(http.Aborted());
  EXPECT_EQ(http.Status(), 0);
  EXPECT_NE(http.ErrorText(), "");
}

TEST_F(HttpClientTest, RawBlanksAndUmlautsReachTheServerDecoded) {
  TIEHTTP http;
  ASSERT_TRUE(http.Get(Url("/control/message?nmsg=Lumivo is active! äöü")));
  EXPECT_EQ(http.AnswerText(), "Lumivo is active! äöü");
  EXPECT_EQ(Seen().Target,
            "/control/message?nmsg=Lumivo%20is%20active!%20%C3%A4%C3%B6%C3%BC");
}

TEST_F(HttpClientTest, EveryByteOfAnEncodedValueSurvivesTheTrip) {
  std::string value;
  for (int b = 0; b < 256; ++b) value += static_cast<char>(b);
  TIEHTTP http;
  ASSERT_TRUE(http.Get(Url("/control/message?nmsg=" + EncodeURLValue(value))));
  EXPECT_EQ(http.AnswerText(), value);
}

TEST_F(HttpClientTest, OnTheGuiThreadTheWaitPumpsMessages) {
  TIEHTTP http;
  std::atomic<int> pumped{0};
  bool nestedResult = true;
  SetMessagePump([&] {
    // A handler that reuses the busy connection is refused and leaves the
    // request in progress alone.
    if (++pumped == 3) nestedResult = http.Get(Url("/text"));
  });
  ASSERT_TRUE(IsGuiThread());
  EXPECT_TRUE(http.Get(Url("/delayed")));
  EXPECT_EQ(http.AnswerText(), "delayed");
  EXPECT_GE(pumped, 3);
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(TextHits, 0);
  EXPECT_NE(Logged().find("busy"), std::string::npos);
}

// The caller's URL may go while the wait runs handlers (a zap clears or
// sets the box's stream address): the request and its log line keep the
// text that was sent.
TEST_F(HttpClientTest, OnTheGuiThreadTheRequestKeepsItsOwnURL) {
  TIEHTTP http;
  const std::string sent = Url("/gone-late");
  auto url = std::make_unique<std::string>(sent);
  int pumped = 0;
  SetMessagePump([&] {
    if (++pumped == 3) url.reset();
  });
  EXPECT_FALSE(http.Get(*url));
  EXPECT_GE(pumped, 3);
  EXPECT_EQ(url, nullptr);
  const std::string logged = Logged();
  EXPECT_NE(logged.find("ERROR: HTTP 404 (" + sent + ")"), std::string::npos) << logged;
}

TEST_F(HttpClientTest, OnTheGuiThreadTimeOutAndAbortStillEndTheRequest) {
  TIEHTTP http;
  std::atomic<int> pumped{0};
  SetMessagePump([&] { ++pumped; });
  http.SetTimeoutMs(300);
  EXPECT_FALSE(http.Get(Url("/slow")));
  EXPECT_TRUE(http.TimedOut());
  EXPECT_GT(pumped, 0);

  // Abort from a handler the wait runs, as a stop button would.
  http.SetTimeoutMs(10000);
  pumped = 0;
  SetMessagePump([&] {
    if (++pumped == 50) http.Abort();
  });
  EXPECT_FALSE(http.Get(Url("/slow")));
  EXPECT_TRUE(http.Aborted());
}

// A close asked for while work waits on a request (StopAllThreads, the
// shut-down not begun): the request in progress ends, a new one is not
// sent, and neither is logged as the box's error. The shut-down's own
// requests (Closing set: the farewell) go again.
TEST_F(HttpClientTest, AWantedCloseEndsTheRequestAndSendsNoOtherBeforeTheShutDown) {
  for (const bool gui : {true, false}) {
    SCOPED_TRACE(gui ? "on the GUI thread" : "on a worker");
    ResetProgramFlags();
    LogSwitches.SettingsReady = true;
    TextHits = 0;
    SlowHits = 0;
    TIEHTTP http;
    http.SetTimeoutMs(10000);
    bool ok = true;
    if (gui) {
      // The close comes from a handler the request's wait runs.
      int pumped = 0;
      SetMessagePump([&] {
        if (++pumped == 50) StopAllThreads = true;
      });
      ok = http.Get(Url("/slow"));
      SetMessagePump(nullptr);
    } else {
      std::thread worker([&] { ok = http.Get(Url("/slow")); });
      for (int i = 0; i < 1000 && SlowHits == 0; ++i) std::this_thread::sleep_for(10ms);
      EXPECT_EQ(SlowHits, 1);
      StopAllThreads = true;
      worker.join();
    }
    // The slow answer would have come after its hold.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(http.Aborted());
    EXPECT_FALSE(http.TimedOut());
    EXPECT_EQ(http.ErrorText(), "the program closes: request ended");

    EXPECT_FALSE(http.Get(Url("/text")));
    EXPECT_TRUE(http.Aborted());
    EXPECT_EQ(http.ErrorText(), "the program closes: request not sent");
    EXPECT_EQ(TextHits, 0);

    Closing = true;
    EXPECT_TRUE(http.Get(Url("/text")));
    EXPECT_EQ(TextHits, 1);
  }
  const std::string log = Logged();
  EXPECT_NE(log.find("the program closes: request not sent (" + Url("/text") + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST(EncodeURL, EscapesOnlyWhatCurlCannotTake) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } const kCases[] = {
      {"empty", "", ""},
      {"plain URL unchanged", "http://192.168.0.5:80/control/zapto?1234",
       "http://192.168.0.5:80/control/zapto?1234"},
      {"blank is %20", "/control/exec?api udp_stream stop",
       "/control/exec?api%20udp_stream%20stop"},
      {"reserved characters stay", ":/?#[]@!$&'()*+,;=", ":/?#[]@!$&'()*+,;="},
      {"unreserved stay", "AZaz09-._~", "AZaz09-._~"},
      {"unsafe characters", "\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"control characters and DEL", std::string("\t\r\n\x7F\x00", 5), "%09%0D%0A%7F%00"},
      {"bytes from 0x80", "nmsg=Grüße\x80\xFF", "nmsg=Gr%C3%BC%C3%9Fe%80%FF"},
      {"existing escapes stay", "a%20b%2fc%C3%A4", "a%20b%2fc%C3%A4"},
      {"stray percent", "100% sure", "100%25%20sure"},
      {"percent without two hex digits", "%g1%2", "%25g1%252"},
      {"percent at the end", "%", "%25"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeURL(c.input), c.expected);
    // Encoding twice changes nothing more.
    EXPECT_EQ(EncodeURL(c.expected), c.expected);
  }
}

TEST(EncodeURLValue, KeepsOnlyUnreservedCharacters) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } const kCases[] = {
      {"empty", "", ""},
      {"unreserved stay", "AZaz09-._~", "AZaz09-._~"},
      {"message", "Lumivo is active!", "Lumivo%20is%20active%21"},
      {"query syntax", "a+b&c=d/e?f#g%h", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h"},
      {"umlaut", "ä", "%C3%A4"},
      {"NUL and high bytes", std::string("\x00\xFF", 2), "%00%FF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeURLValue(c.input), c.expected);
  }
}
