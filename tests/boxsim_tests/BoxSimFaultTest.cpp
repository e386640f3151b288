// Authentication and the faults a simulated box shows on demand.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestBox.h"

namespace {

TEST(BoxSimFault, BasicAuthentication) {
  TBoxSimSettings settings = TestSettings();
  settings.User = "admin";
  settings.Password = "k3lbo:pw";
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  struct TCase {
    const char* Name;
    const char* User;
    const char* Password;
    int Status;
  };
  const TCase kCases[] = {
      {"no credentials", "", "", 401},
      {"wrong password", "admin", "k3lbo", 401},
      {"wrong user", "root", "k3lbo:pw", 401},
      {"right", "admin", "k3lbo:pw", 200},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TReply r = Get(box, "/control/getmode", c.User, c.Password);
    ASSERT_TRUE(r.Reached);
    EXPECT_EQ(r.Status, c.Status);
    // Like the firmware, the box offers no challenge to answer.
    EXPECT_FALSE(r.HasChallenge);
    if (c.Status == 200) {
      EXPECT_EQ(r.Body, "tv\r\n");
    }
  }
  // Refused requests are recorded too.
  EXPECT_EQ(box.Requests().size(), 4u);
}

TEST(BoxSimFault, AnswersThatFail) {
  struct TCase {
    const char* Name;
    TWebFault Fault;
    bool Reached;
    int Status;
  };
  const TCase kCases[] = {
      {"401", TWebFault::Unauthorized, true, 401},
      {"500", TWebFault::ServerError, true, 500},
      {"garbage", TWebFault::Garbage, true, 200},
      {"cut in the middle", TWebFault::DropMidAnswer, false, 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimSettings settings = TestSettings();
    settings.Faults.Web = c.Fault;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    TReply r = Get(box, "/control/getbouquetsxml");
    EXPECT_EQ(r.Reached, c.Reached);
    if (c.Reached) {
      EXPECT_EQ(r.Status, c.Status);
    }
    if (c.Fault == TWebFault::Garbage) {
      EXPECT_GE(r.Body.size(), 200u);
      EXPECT_EQ(r.Body[0], '\0');
      EXPECT_EQ(r.Body.find("<zapit>"), std::string::npos);
    }
    // Switched off, the same box answers again.
    box.SetFaults({});
    EXPECT_EQ(Get(box, "/control/getmode").Body, "tv\r\n");
  }
}

TEST(BoxSimFault, FaultOnOnePathOnly) {
  TBoxSimSettings settings = TestSettings();
  settings.Faults.Web = TWebFault::ServerError;
  settings.Faults.OnlyPath = "/control/zapto";
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  EXPECT_EQ(Get(box, "/control/zapto?getallpids").Status, 500);
  EXPECT_EQ(Get(box, "/control/getmode").Status, 200);
}

// A box that stops at one request: the ones before it are answered, it and
// every one after it are hit.
TEST(BoxSimFault, FaultFromOnePathOn) {
  TBoxSimSettings settings = TestSettings();
  settings.Faults.Web = TWebFault::ServerError;
  settings.Faults.OnlyPath = "/control/zapto?getallsubchannels";
  settings.Faults.FromPathOn = true;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  EXPECT_EQ(Get(box, "/control/getmode").Status, 200);
  EXPECT_EQ(Get(box, "/control/zapto?getallsubchannels").Status, 500);
  EXPECT_EQ(Get(box, "/control/getmode").Status, 500);
  EXPECT_EQ(Get(box, "/control/zapto?getallpids").Status, 500);
}

// A reboot takes the web interface down for the set time; the box comes
// back with SPTS off. Without a down time it stays up.
TEST(BoxSimFault, RebootGoesDownForItsTime) {
  for (const int downMs : {0, 1500}) {
    SCOPED_TRACE(downMs);
    TBoxSimSettings settings = TestSettings();
    settings.RebootDownMs = downMs;
    TBoxSimulator box(settings);
    ASSERT_TRUE(box.Start()) << box.LastError();
    ASSERT_EQ(Get(box, "/control/system?setAViAExtPlayBack=spts").Body, "ok");
    ASSERT_EQ(Get(box, "/control/reboot").Body, "ok");
    EXPECT_EQ(box.State().Reboots, 1);
    const TReply during = Get(box, "/control/gettime?rawtime");
    EXPECT_EQ(during.Reached, downMs == 0);
    EXPECT_EQ(box.State().Spts, downMs == 0);
    // Generous: only "after the down time" matters.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TReply after;
    while (!after.Reached && std::chrono::steady_clock::now() < end) {
      after = Get(box, "/control/gettime?rawtime");
      if (!after.Reached) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(after.Reached);
    EXPECT_EQ(after.Status, 200);
  }
}

// The client gives up long before the box answers; a client with more
// patience gets the answer. Waits are far apart so that load cannot matter.
TEST(BoxSimFault, SlowAnswer) {
  TBoxSimSettings settings = TestSettings();
  settings.Faults.Web = TWebFault::SlowAnswer;
  settings.Faults.DelayMs = 3000;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  EXPECT_FALSE(Get(box, "/control/getmode", "", "", 300).Reached);
  TReply patient = Get(box, "/control/getmode", "", "", 20000);
  ASSERT_TRUE(patient.Reached);
  EXPECT_EQ(patient.Body, "tv\r\n");
}

TEST(BoxSimFault, NoAnswerIsHeldUntilStop) {
  TBoxSimSettings settings = TestSettings();
  settings.Faults.Web = TWebFault::NoAnswer;
  settings.Faults.HangMs = 60000;
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  EXPECT_FALSE(Get(box, "/control/getmode", "", "", 500).Reached);
  ASSERT_EQ(box.Requests().size(), 1u);
  // Stop ends the held request instead of waiting out its minute (the
  // test's time-out would catch a hang).
  box.Stop();
}

TEST(BoxSimFault, StartFailures) {
  struct TCase {
    const char* Name;
    std::string Address;
    std::string Fixture;
  };
  const TCase kCases[] = {
      {"address off the loopback", "192.0.2.1", ""},
      {"not an address", "box.local", ""},
      {"missing fixture", "127.0.0.2", "/nonexistent/live.ts"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimSettings settings = TestSettings();
    settings.Address = c.Address;
    settings.FixturePath = c.Fixture;
    TBoxSimulator box(settings);
    EXPECT_FALSE(box.Start());
    EXPECT_FALSE(box.LastError().empty());
    EXPECT_EQ(box.WebPort(), 0);
  }
  // A port in use: the second box fails and leaves nothing open.
  TBoxSimulator first(TestSettings());
  ASSERT_TRUE(first.Start()) << first.LastError();
  TBoxSimSettings clash = TestSettings();
  clash.TelnetPort = first.TelnetPort();
  TBoxSimulator second(clash);
  EXPECT_FALSE(second.Start());
  EXPECT_NE(second.LastError().find("telnet"), std::string::npos);
}

}  // namespace
