#include "WebServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "BoundedPool.h"
#include "BoxInterface.h"
#include "Compression.h"
#include "FrmLumivo.h"
#include "GatedServer.h"
#include "Kelbo.h"
#include "Log.h"
#include "OptionDefaults.h"
#include "Options.h"
#include "ProtectedText.h"
#include "TextHelpers.h"
#include "WebCommands.h"
#include "WordTables.h"

std::unique_ptr<TWebServer> WebServer;

namespace {

using web_commands::TReply;
using web_commands::TRequest;

constexpr size_t kMaxConnections = 16;
constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr int kClientModeTimeoutMs = 30000;

struct TPending {
  // Under TCore::Lock.
  bool Ready = false;
  bool Abandoned = false;  // the pool thread gave up: the job must not run
  TReply Reply;
};

}  // namespace

struct TWebServer::TCore {
  bool UseAuth = false;
  TBoxWindow* Window = nullptr;             // null: the main form
  std::function<void(TBoxWindow&)> Reload;  // GUI thread

  std::mutex Lock;
  std::condition_variable Wake;
  bool Stopping = false;  // under Lock
  std::atomic<int> WaitMs{kDefaultTimeoutHttp};
  std::atomic<int> Waiting{0};
  // The login every request is checked against, on its pool thread (under
  // Lock): the settings' at creation and whenever the options dialog
  // applies them (SetCredentials).
  std::string User, Pass;

  TBoxWindow* MainWindow() const { return Window ? Window : FrmLumivo; }
};

namespace {

using TCore = TWebServer::TCore;

// --- The credentials, checked on the pool thread

// Equal texts, in a time that depends on their lengths only.
bool SameSecret(std::string_view A, std::string_view B) {
  const size_t n = std::max(A.size(), B.size());
  unsigned diff = A.size() == B.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(i < A.size() ? A[i] : 0);
    const auto b = static_cast<unsigned char>(i < B.size() ? B[i] : 0);
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0;
}

bool Authorized(const std::string& Header, const std::string& User, const std::string& Pass) {
  if (Header.size() < 6 || !SameText(std::string_view(Header).substr(0, 6), "Basic ")) return false;
  const QByteArray encoded =
      QByteArray::fromStdString(TrimSpaces(std::string_view(Header).substr(6)));
  const auto decoded =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  const std::string pair = decoded.decoded.toStdString();
  const size_t colon = pair.find(':');
  if (colon == std::string::npos) return false;
  // Both are compared whole, so a wrong user costs the same as a wrong
  // password.
  const bool user = SameSecret(std::string_view(pair).substr(0, colon), User);
  const bool pass = SameSecret(std::string_view(pair).substr(colon + 1), Pass);
  // A password that could not be read lets no one in, whatever was sent.
  return user & pass & !IsUnreadableSecret(Pass);
}

TReply ServeOnGuiThread(TCore& Core, const TRequest& Request) {
  return web_commands::Serve(Request, Core.MainWindow(), Core.Reload);
}

// --- The pool thread's part

// Writes Reply into Res, compressing a record first.
void Send(TReply& Reply, httplib::Response& Res) {
  if (Reply.Compress) {
    try {
      Reply.Body = CompressStream(Reply.Body);
    } catch (const std::bad_alloc&) {
      Res.status = 503;
      return;
    }
  }
  Res.status = Reply.Status;
  if (Reply.NoCache) {
    Res.set_header("Pragma", "no-cache");
    Res.set_header("Expires", "-1");
  }
  if (Reply.Status == 200) Res.set_content(std::move(Reply.Body), Reply.ContentType.c_str());
}

void ServeOnPoolThread(const std::shared_ptr<TCore>& Core, const httplib::Request& Req,
                       httplib::Response& Res) {
  TRequest request;
  request.Method = Req.method;
  request.Path = Req.path;
  const size_t question = Req.target.find('?');
  if (question != std::string::npos)
    request.Query = web_commands::PercentDecode(std::string_view(Req.target).substr(question + 1));
  if (Core->UseAuth) {
    std::string user, pass;
    {
      std::lock_guard<std::mutex> lock(Core->Lock);
      user = Core->User;
      pass = Core->Pass;
    }
    if (!Authorized(Req.get_header_value("Authorization"), user, pass)) {
      Res.status = 401;
      Res.set_header("WWW-Authenticate", "Basic realm=\"Lumivo\"");
      return;
    }
  }
  if (std::optional<TReply> reply = web_commands::ServeOffGui(request)) {
    Send(*reply, Res);
    return;
  }

  auto pending = std::make_shared<TPending>();
  QCoreApplication* app = QCoreApplication::instance();
  ++Core->Waiting;
  bool posted = false;
  if (app)
    posted = QMetaObject::invokeMethod(
        app,
        [Core, request = std::move(request), pending] {
          // Handed over inside the wait of a plug-in call (a zap, another
          // peer's box question), the command would call into the plug-in
          // nested in that call: it queues behind it instead.
          QueueBehindPluginCalls([Core, request, pending] {
            {
              std::lock_guard<std::mutex> lock(Core->Lock);
              if (Core->Stopping || pending->Abandoned) return;
            }
            TReply reply = ServeOnGuiThread(*Core, request);
            {
              std::lock_guard<std::mutex> lock(Core->Lock);
              pending->Reply = std::move(reply);
              pending->Ready = true;
            }
            Core->Wake.notify_all();
          });
        },
        Qt::QueuedConnection);
  bool ready = false;
  if (posted) {
    std::unique_lock<std::mutex> lock(Core->Lock);
    Core->Wake.wait_for(lock, std::chrono::milliseconds(Core->WaitMs.load()),
                        [&] { return pending->Ready || Core->Stopping; });
    ready = pending->Ready;
    if (!ready) pending->Abandoned = true;
  }
  --Core->Waiting;
  if (!ready) {
    Res.status = 503;
    return;
  }

  Send(pending->Reply, Res);
}

// Whether the request's target, headers and announced body stay within the
// limit (cpp-httplib's own limits catch each part alone, not the sum).
bool WithinLimit(const httplib::Request& Req) {
  size_t size = Req.target.size() + Req.body.size();
  for (const auto& [name, value] : Req.headers) size += name.size() + value.size() + 4;
  const std::string length = Req.get_header_value("Content-Length");
  if (!length.empty()) {
    // Nine digits at most: a longer length is over the limit anyway.
    const int announced = web_commands::ParseIndex(length);
    if (announced < 0) return false;
    size += static_cast<size_t>(announced);
  }
  return size <= kMaxRequestBytes;
}

}  // namespace

TWebServer::TWebServer(int Port, bool UseAuth, TBoxWindow* Window, const std::string& Address)
    : FCore(std::make_shared<TCore>()), FListen{Port, Address, UseAuth} {
  FCore->UseAuth = UseAuth;
  FCore->Window = Window;
  if (Options) {
    FCore->WaitMs =
        Options->mode == pmClient ? kClientModeTimeoutMs : HttpTimeoutMs(Options->timeout_http);
    SetCredentials(Options->server_user, Options->server_pass);
  }
  Start(Port, Address);
}

void TWebServer::Start(int Port, const std::string& Address) {
  auto fail = [&](const std::string& Message) {
    Started = false;
    FPort = 0;
    FErrorText = Message;
    Log(lcHTTP, "**** ESocketError: " + Message + " ****");
  };
  if (Port < 0 || Port > 65535) return fail("invalid port " + std::to_string(Port));

  std::unique_ptr<TGatedServer> server;
  try {
    server = std::make_unique<TGatedServer>(kMaxConnections, kMaxRequestBytes);
  } catch (const std::system_error& e) {
    return fail(std::string("no server threads: ") + e.what());
  }
  // A request (header and body) must be in within this time after its
  // connection was accepted; each write of the answer may wait as long.
  server->set_read_timeout(5);
  server->set_write_timeout(5);
  server->set_tcp_nodelay(true);
  server->set_payload_max_length(kMaxRequestBytes);
  server->set_address_family(AF_INET);
  // cpp-httplib's default is SO_REUSEPORT, with which a second instance
  // would share the port unnoticed; SO_REUSEADDR only lets a restart bind
  // while old connections linger.
  server->set_socket_options([](socket_t Socket) {
    int yes = 1;
    setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_pre_routing_handler([](const httplib::Request& Req, httplib::Response& Res) {
    if (TBoundedPool::Refusing()) {
      Res.status = 503;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!WithinLimit(Req)) {
      Res.status = 413;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  std::shared_ptr<TCore> core = FCore;
  server->Get(".*", [core](const httplib::Request& Req, httplib::Response& Res) {
    try {
      ServeOnPoolThread(core, Req, Res);
    } catch (...) {
      Res.status = 503;
    }
  });

  errno = 0;
  const int port = Port == 0 ? server->bind_to_any_port(Address)
                             : (server->bind_to_port(Address, Port) ? Port : -1);
  if (port <= 0) {
    const int error = errno;
    return fail("cannot listen on " + Address + ":" + std::to_string(Port) + ": " +
                (error ? std::system_category().message(error) : std::string("bind failed")));
  }
  server->WidenBacklog();
  FServer = std::move(server);
  try {
    FThread = std::thread([s = FServer.get()] { s->listen_after_bind(); });
  } catch (const std::system_error& e) {
    FServer.reset();
    return fail(std::string("no server thread: ") + e.what());
  }
  // A stop that came before the accept loop runs would not end it.
  for (int i = 0; i < 5000 && !FServer->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FPort = port;
  Started = true;
}

TWebServer::~TWebServer() {
  {
    std::lock_guard<std::mutex> lock(FCore->Lock);
    FCore->Stopping = true;
  }
  FCore->Wake.notify_all();
  if (FServer) FServer->stop();
  if (FThread.joinable()) FThread.join();
  // Closes the connections still sending their request and answers the
  // requests taken (503: the core is stopping).
  FServer.reset();
}

void TWebServer::SetCredentials(std::string User, std::string Pass) {
  std::lock_guard<std::mutex> lock(FCore->Lock);
  FCore->User = std::move(User);
  FCore->Pass = std::move(Pass);
}

void TWebServer::SetWaitMs(int Ms) { FCore->WaitMs = Ms > 0 ? Ms : 1; }
int TWebServer::WaitMs() const { return FCore->WaitMs; }
int TWebServer::Waiting() const { return FCore->Waiting; }
size_t TWebServer::Arriving() const { return FServer ? FServer->Waiting() : 0; }

void TWebServer::SetBouquetReload(std::function<void(TBoxWindow&)> Reload) {
  FCore->Reload = std::move(Reload);
}
