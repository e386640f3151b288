/*
 * Tests the power functions and their logind backend. SuspendOrHibernate and
 * ExitWindowsWithPrivilege run against a RecordingPower fake installed through SetPowerControl,
 * and clearing the service brings back TLogindPower. TLogindPower is tried in two setups: with
 * DBUS_SYSTEM_BUS_ADDRESS pointing at a missing socket, and with FakeLogind, an sd-bus server on a
 * Unix socket in the test folder that records each call and answers as the test sets it. Every
 * logind call runs through RunBounded, so a hang fails the test. LogCapture checks what was logged
 * by counting CRLF-ended lines.
 */
#include "Power.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GlobalFlags.h"
#include "Log.h"
#include "LogindPower.h"
#include "RecordingPower.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {


// Installs a power service for one test; the default comes back afterwards.
struct PowerGuard {
  // SetPowerControl replaces a process-wide service that SuspendOrHibernate,
  // ExitWindowsWithPrivilege and PowerControl all consult.
  explicit PowerGuard(std::shared_ptr<TPowerControl> Control) {
    SetPowerControl(std::move(Control));
  }
  // Passing nullptr restores the logind default, so a fake never outlives its test.
  ~PowerGuard() { SetPowerControl(nullptr); }
  PowerGuard(const PowerGuard&) = delete;
  PowerGuard& operator=(const PowerGuard&) = delete;
};

// Unlike the EnvGuard in PathsTest, this one always sets a value; the old value is put back, or
// the variable is removed if it had none.
class EnvGuard {
 public:
  EnvGuard(const char* Name, const std::string& Value) : Name(Name) {
    if (const char* old = std::getenv(Name)) Old = old;
    setenv(Name, Value.c_str(), 1);
  }
  ~EnvGuard() {
    if (Old)
      setenv(Name, Old->c_str(), 1);
    else
      unsetenv(Name);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* Name;
  std::optional<std::string> Old;
};

// A fresh folder with a log file in it, opened for the test; removed at the end.
class LogCapture {
 public:
  // Flags are reset and SettingsReady set before OpenLog. Opened is false when TempFolder gave no
  // path or OpenLog failed, and the tests assert that it is true.
  LogCapture() {
    ResetProgramFlags();
    LogSwitches.SettingsReady = true;
    Opened = !Folder.Path.empty() && OpenLog(Folder.File("Lumivo.log"));
  }
  // Runs before the member Folder is destroyed, so the log is closed before its folder is removed.
  ~LogCapture() {
    CloseLog();
    ResetProgramFlags();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The log's text since the last call.
  std::string Take() {
    // Rereads the whole file and returns the part after Seen: with 40 bytes in the file and Seen
    // 25, it returns the last 15 and sets Seen to 40. std::min keeps substr in range if the file
    // is shorter or unreadable.
    std::ifstream in(Folder.File("Lumivo.log"), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::string fresh = text.substr(std::min(Seen, text.size()));
    Seen = text.size();
    return fresh;
  }

  TempFolder Folder{"lumivo-power"};
  bool Opened = false;

 private:
  size_t Seen = 0;
};

size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t count = 0;
  // The next search starts one past the last match, so matches may overlap: "aa" occurs twice in
  // "aaa".
  for (size_t pos = Text.find(Part); pos != std::string::npos; pos = Text.find(Part, pos + 1))
    ++count;
  return count;
}

// Runs Call on a thread of its own and waits for it at most a minute, so a
// call that hangs fails the test instead of stopping the run. nullopt when it
// did not return in time (the thread is then left behind).
std::optional<bool> RunBounded(std::function<bool()> Call) {
  // The task sits in a shared_ptr so the detached thread keeps it alive after a timeout has
  // already returned from here.
  auto task = std::make_shared<std::packaged_task<bool()>>(std::move(Call));
  std::future<bool> result = task->get_future();
  // The thread is detached rather than joined, so a hung call cannot block the return.
  std::thread([task] { (*task)(); }).detach();
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

}  // namespace

TEST(PowerTest, SuspendOrHibernateActsOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool suspend;
    bool allowHibernate;
    bool allowSuspend;
    bool accept;
    std::vector<std::string> calls;
    bool result;
  };
  // The suspend flag picks the pair of calls. The action is called only after its Can* check
  // allowed it, and the result is true only when the action was also accepted. "suspend not
  // allowed" permits hibernation to show that the other permission is not consulted.
  const Case kCases[] = {
      {"suspend allowed", true, false, true, true, {"CanSuspend", "Suspend"}, true},
      {"suspend not allowed", true, true, false, true, {"CanSuspend"}, false},
      {"suspend allowed but refused", true, false, true, false, {"CanSuspend", "Suspend"}, false},
      {"hibernate allowed", false, true, false, true, {"CanHibernate", "Hibernate"}, true},
      {"hibernate not allowed", false, false, true, true, {"CanHibernate"}, false},
      {"hibernate allowed but refused", false, true, true, false, {"CanHibernate", "Hibernate"},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<RecordingPower>();
    fake->AllowHibernate = c.allowHibernate;
    fake->AllowSuspend = c.allowSuspend;
    fake->Accept = c.accept;
    PowerGuard guard(fake);
    EXPECT_EQ(SuspendOrHibernate(c.suspend), c.result);
    // Calls lists the fake's methods in the order they were called.
    EXPECT_EQ(fake->Calls, c.calls);
  }
}

TEST(PowerTest, ExitWindowsPowersOffWhateverTheFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool force;
    bool accept;
  };
  // Whatever the flags and force, the only call expected is PowerOff, and the result follows
  // Accept.
  const Case kCases[] = {
      {"log off, not forced", 0, false, true},
      {"reboot, forced", 2, true, true},
      {"power off refused", 8, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<RecordingPower>();
    fake->Accept = c.accept;
    PowerGuard guard(fake);
    EXPECT_EQ(ExitWindowsWithPrivilege(c.flags, c.force), c.accept);
    EXPECT_EQ(fake->Calls, std::vector<std::string>{"PowerOff"});
  }
}

TEST(PowerTest, InstalledServiceAndDefault) {
  auto fake = std::make_shared<RecordingPower>();
  {
    PowerGuard guard(fake);
    // Raw pointers are compared, so the installed object itself is returned, not a copy.
    EXPECT_EQ(PowerControl().get(), fake.get());
  }
  // Null restores the default: logind.
  EXPECT_NE(dynamic_cast<TLogindPower*>(PowerControl().get()), nullptr);
}

// Points the system bus at a socket that does not exist, so the test is the
// same on a machine with a system bus, and can never power anything off.
TEST(PowerTest, LogindWithoutSystemBusAnswersFalse) {
  LogCapture log;
  ASSERT_TRUE(log.Opened);
  // The guard is built after the log and destroyed before it, so the variable is restored while
  // the log is still open.
  EnvGuard bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + log.Folder.File("no-bus"));
  TLogindPower power;
  struct Case {
    const char* method;
    std::function<bool()> call;
  };
  const Case kCases[] = {
      {"CanHibernate", [&] { return power.CanHibernate(); }},
      {"CanSuspend", [&] { return power.CanSuspend(); }},
      {"Hibernate", [&] { return power.Hibernate(); }},
      {"Suspend", [&] { return power.Suspend(); }},
      {"PowerOff", [&] { return power.PowerOff(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    const std::optional<bool> answer = RunBounded(c.call);
    ASSERT_TRUE(answer.has_value()) << "no answer within a minute";
    EXPECT_FALSE(*answer);
    const std::string text = log.Take();
    // Each failing call is expected to write exactly one log line, naming the method.
    EXPECT_EQ(CountOf(text, "\r\n"), 1u) << text;
    EXPECT_EQ(CountOf(text, std::string("ERROR: logind ") + c.method + ": no system bus: "), 1u)
        << text;
  }
}

namespace {

// A stand-in for logind: a D-Bus peer on a Unix socket of a test folder that
// answers the bus's Hello and the manager's methods, and records the calls.
class FakeLogind {
 public:
  explicit FakeLogind(const std::string& SocketPath) {
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for sun_path's terminating zero, which address{} already provides.
    // On any failure Ready stays false and no worker thread starts.
    if (Listener < 0 || SocketPath.size() >= sizeof address.sun_path) return;
    SocketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(Listener, 4) != 0)
      return;
    Ready = true;
    // The thread starts only after Listener is bound and listening.
    Worker = std::thread([this] { Run(); });
  }
  // Run and Serve check Stop at least every 50 ms, so join returns soon. Listener is closed only
  // after join, so the worker never polls a closed descriptor.
  ~FakeLogind() {
    Stop = true;
    if (Worker.joinable()) Worker.join();
    if (Listener >= 0) close(Listener);
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  // The answer of both Can* methods.
  void SetCanAnswer(std::string Answer) {
    std::lock_guard lock(StateLock);
    CanAnswer = std::move(Answer);
  }
  // Whether the actions answer with an access-denied error.
  void SetRefuseActions(bool Refuse) {
    std::lock_guard lock(StateLock);
    RefuseActions = Refuse;
  }

  std::vector<std::string> TakeCalls() {
    std::lock_guard lock(StateLock);
    // Returns the calls so far and empties the list, so each case sees only its own.
    return std::exchange(Calls, {});
  }

  bool Ready = false;

 private:
  // The poll timeout lets Stop be noticed. Serve handles one connection until it ends, so a second
  // client waits for the first.
  void Run() {
    while (!Stop) {
      pollfd wait{Listener, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      const int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) Serve(connection);
    }
  }

  // One client connection, until the client hangs up.
  void Serve(int Connection) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
      close(Connection);
      return;
    }
    sd_id128_t id{};
    id.bytes[0] = 1;
    sd_bus_set_fd(bus, Connection, Connection);  // the bus owns the socket now
    // In server mode the bus performs the server side of the connection's handshake instead of
    // acting as a client.
    sd_bus_set_server(bus, 1, id);
    // this is passed as userdata, which is how the static handlers reach the instance.
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             kBusVTable, this);
    sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager", kManagerVTable, this);
    if (sd_bus_start(bus) >= 0) {
      while (!Stop) {
        // A positive result means work was done and processing continues at once. Zero means idle,
        // so it waits up to 50000 µs before checking Stop again.
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;  // the client hung up
        if (r == 0) sd_bus_wait(bus, 50000);
      }
    }
    // Replies still queued are sent before the socket is closed.
    sd_bus_flush_close_unref(bus);
  }

  // Records Call; the answer to give (Can*) and whether to refuse (actions).
  std::string Record(std::string Call, bool& Refuse) {
    // Handlers run on the worker thread while the test thread calls the setters and TakeCalls, so
    // every access takes StateLock.
    std::lock_guard lock(StateLock);
    Calls.push_back(std::move(Call));
    Refuse = RefuseActions;
    return CanAnswer;
  }

  static int OnHello(sd_bus_message* Message, void*, sd_bus_error*) {
    // sd-bus clients send Hello first and wait for their unique name, so without this reply no
    // manager call would ever be made.
    return sd_bus_reply_method_return(Message, "s", ":1.42");
  }
  static int OnCan(sd_bus_message* Message, void* Self, sd_bus_error*) {
    bool refuse = false;
    const std::string answer = static_cast<FakeLogind*>(Self)->Record(
        std::string(sd_bus_message_get_member(Message)) + "()", refuse);
    return sd_bus_reply_method_return(Message, "s", answer.c_str());
  }
  static int OnAction(sd_bus_message* Message, void* Self, sd_bus_error* Error) {
    int interactive = -1;
    // A message without the boolean returns the negative code, and sd-bus turns it into an error
    // reply.
    const int r = sd_bus_message_read(Message, "b", &interactive);
    if (r < 0) return r;
    bool refuse = false;
    // Records, for example, "Suspend(false)"; when refusing, the error message is the text the
    // test looks for in the log.
    static_cast<FakeLogind*>(Self)->Record(std::string(sd_bus_message_get_member(Message)) + "(" +
                                               (interactive ? "true" : "false") + ")",
                                           refuse);
    if (refuse)
      return sd_bus_error_set(Error, "org.freedesktop.DBus.Error.AccessDenied",
                              "Access denied by the test.");
    return sd_bus_reply_method_return(Message, "");
  }

  static constexpr sd_bus_vtable kBusVTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Hello", "", "s", OnHello, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable kManagerVTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("CanHibernate", "", "s", OnCan, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CanSuspend", "", "s", OnCan, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Hibernate", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Suspend", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("PowerOff", "b", "", OnAction, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  int Listener = -1;
  // Atomic because the destructor writes it on the test thread while the worker reads it.
  std::atomic<bool> Stop{false};
  std::thread Worker;
  std::mutex StateLock;  // guards the three below
  std::vector<std::string> Calls;
  std::string CanAnswer = "yes";
  bool RefuseActions = false;
};

}  // namespace

TEST(PowerTest, LogindQuestionsAndAnswers) {
  LogCapture log;
  ASSERT_TRUE(log.Opened);
  const std::string socketPath = log.Folder.File("bus");
  FakeLogind logind(socketPath);
  ASSERT_TRUE(logind.Ready);
  EnvGuard bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socketPath);
  TLogindPower power;

  struct Case {
    const char* name;
    const char* answer;  // of both Can* methods
    bool allowed;
  };
  // Only "yes" and "challenge" count as allowed. Each refusing answer, including an unknown word,
  // is expected to log one line per call, so two lines per case.
  const Case kCases[] = {
      {"yes", "yes", true},
      {"challenge: allowed after asking the user", "challenge", true},
      {"no", "no", false},
      {"na: not supported", "na", false},
      {"unknown word", "maybe", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    logind.SetCanAnswer(c.answer);
    // The result is wrapped in an optional, so a call that times out as nullopt fails the
    // comparison instead of hanging.
    EXPECT_EQ(RunBounded([&] { return power.CanHibernate(); }), std::optional<bool>(c.allowed));
    EXPECT_EQ(RunBounded([&] { return power.CanSuspend(); }), std::optional<bool>(c.allowed));
    EXPECT_EQ(logind.TakeCalls(), (std::vector<std::string>{"CanHibernate()", "CanSuspend()"}));
    const std::string text = log.Take();
    EXPECT_EQ(CountOf(text, "\r\n"), c.allowed ? 0u : 2u) << text;
  }
}

TEST(PowerTest, LogindActions) {
  LogCapture log;
  ASSERT_TRUE(log.Opened);
  const std::string socketPath = log.Folder.File("bus");
  FakeLogind logind(socketPath);
  ASSERT_TRUE(logind.Ready);
  EnvGuard bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socketPath);
  TLogindPower power;

  struct Case {
    const char* method;
    std::function<bool()> call;
  };
  const Case kCases[] = {
      {"Hibernate", [&] { return power.Hibernate(); }},
      {"Suspend", [&] { return power.Suspend(); }},
      {"PowerOff", [&] { return power.PowerOff(); }},
  };
  // Every action is first taken and then refused; a taken action must leave the log empty.
  for (bool refuse : {false, true}) {
    logind.SetRefuseActions(refuse);
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.method) + (refuse ? " refused" : " taken"));
      EXPECT_EQ(RunBounded(c.call), std::optional<bool>(!refuse));
      // Never interactive: nobody may be at the PC when the sleep timer fires.
      EXPECT_EQ(logind.TakeCalls(), std::vector<std::string>{std::string(c.method) + "(false)"});
      const std::string text = log.Take();
      if (refuse) {
        EXPECT_EQ(CountOf(text, "\r\n"), 1u) << text;
        EXPECT_EQ(CountOf(text, std::string("ERROR: logind ") + c.method +
                                    ": Access denied by the test."),
                  1u)
            << text;
      } else {
        EXPECT_EQ(text, "");
      }
    }
  }
}
