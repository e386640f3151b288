// The telnet login and shell of a simulated box, and the screenshots it
// writes for the web interface to serve.

#include <gtest/gtest.h>

#include <string>

#include "Screenshot.h"
#include "TestBox.h"

namespace {

TEST(BoxSimTelnet, ScreenshotCommandWritesTheFileTheWebServes) {
  struct TCase {
    const char* Name;
    TFirmware Firmware;
    const char* File;
    std::string Magic;
  };
  const TCase kCases[] = {
      {"Neutrino, BMP", TFirmware::Neutrino, "/tmp/a.bmp", "BM"},
      {"Neutrino HD, PNG", TFirmware::NeutrinoHD, "/tmp/a.png", "\x89PNG\r\n\x1a\n"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TBoxSimulator box(TestSettings(c.Firmware));
    ASSERT_TRUE(box.Start()) << box.LastError();
    EXPECT_EQ(Get(box, c.File).Status, 404);

    TRawConnection t(box.Settings().Address, box.TelnetPort());
    ASSERT_TRUE(t.Connected());
    ASSERT_TRUE(t.ReadUntil("login: "));
    // The client's option requests are refused; lines end with CR as the
    // program's Enter key sends them.
    ASSERT_TRUE(t.Send("\xff\xfd\x18root\r"));
    ASSERT_TRUE(t.ReadUntil("# "));
    EXPECT_NE(t.Received.find("\xff\xfc\x18"), std::string::npos);
    EXPECT_EQ(t.Received.find("Password"), std::string::npos);  // the box has no password
    t.Received.clear();
    ASSERT_TRUE(t.Send(std::string("/bin/kelboshot -o ") + c.File + "\r"));
    ASSERT_TRUE(t.ReadUntil("# "));

    TReply first = Get(box, c.File);
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(first.Body.compare(0, c.Magic.size(), c.Magic), 0);
    t.Received.clear();
    ASSERT_TRUE(t.Send(std::string("/bin/kelboshot -o ") + c.File + "\r\n"));
    ASSERT_TRUE(t.ReadUntil("# "));
    EXPECT_NE(Get(box, c.File).Body, first.Body);  // a new shot, not the old file

    ASSERT_TRUE(t.Send("exit\r"));
    t.ReadUntilSize(1u << 20, 5000);
    EXPECT_TRUE(t.Closed);
    const TBoxState s = box.State();
    EXPECT_EQ(s.TelnetLogins, 1);
    EXPECT_EQ(s.Screenshots, 2);
    ASSERT_EQ(s.TelnetCommands.size(), 3u);
    EXPECT_EQ(s.TelnetCommands[2], "exit");
  }
  // The bitmap is whole: 320 x 240, 24 bits, rows padded to 4 bytes.
  EXPECT_EQ(MakeBmpShot(0).size(), 14u + 40u + 320u * 3u * 240u);
}

TEST(BoxSimTelnet, PasswordLoginAndPasswd) {
  TBoxSimSettings settings = TestSettings();
  settings.TelnetPassword = "kelbo";
  TBoxSimulator box(settings);
  ASSERT_TRUE(box.Start()) << box.LastError();
  TRawConnection t(settings.Address, box.TelnetPort());
  ASSERT_TRUE(t.ReadUntil("login: "));
  ASSERT_TRUE(t.Send("root\r\n"));
  ASSERT_TRUE(t.ReadUntil("Password: "));
  ASSERT_TRUE(t.Send("wrong\r\n"));
  ASSERT_TRUE(t.ReadUntil("Login incorrect\r\nlogin: "));
  ASSERT_TRUE(t.Send("root\r\n"));
  t.Received.clear();
  ASSERT_TRUE(t.ReadUntil("Password: "));
  ASSERT_TRUE(t.Send("kelbo\r\n"));
  ASSERT_TRUE(t.ReadUntil("# "));
  EXPECT_EQ(box.State().TelnetLogins, 1);

  struct TStep {
    const char* Send;
    const char* Expect;
  };
  const TStep kSteps[] = {
      {"passwd\r", "New password: "},
      {"abcde\r", "Retype password: "},
      {"abcdf\r", "passwords don't match\r\n# "},
      {"passwd\r", "New password: "},
      {"s3cret\r", "Retype password: "},
      {"s3cret\r", "changed by root\r\n# "},
      {"ls /tmp\r", "-sh: ls: not found\r\n# "},
  };
  for (const TStep& s : kSteps) {
    SCOPED_TRACE(s.Send);
    t.Received.clear();
    ASSERT_TRUE(t.Send(s.Send));
    EXPECT_TRUE(t.ReadUntil(s.Expect)) << t.Received;
  }
  const TBoxState state = box.State();
  EXPECT_EQ(state.TelnetPassword, "s3cret");
  // The passwords typed are no commands and are not recorded.
  EXPECT_EQ(state.TelnetCommands, (std::vector<std::string>{"passwd", "passwd", "ls /tmp"}));

  // Three wrong logins end the session.
  TRawConnection u(settings.Address, box.TelnetPort());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(u.ReadUntil("login: "));
    u.Received.clear();
    ASSERT_TRUE(u.Send("root\rkelbo\r"));
  }
  u.ReadUntilSize(1u << 20, 5000);
  EXPECT_TRUE(u.Closed);
  EXPECT_EQ(box.State().TelnetLogins, 1);
}

}  // namespace
