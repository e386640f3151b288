#pragma once
// A web server on the loopback that answers every request with whatever
// the test sets, for feeding plug-ins answers no box would give.

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class TServedAnswer {
 public:
  TServedAnswer() {
    FServer.set_tcp_nodelay(true);
    FServer.Get(".*", [this](const httplib::Request&, httplib::Response& Response) {
      std::lock_guard lock(FLock);
      Response.set_content(FBody, "text/plain");
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // stop() before the accept loop runs would be lost.
    for (int i = 0; i < 5000 && !FServer.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TServedAnswer() {
    FServer.stop();
    FThread.join();
  }
  void Set(std::string Body) {
    std::lock_guard lock(FLock);
    FBody = std::move(Body);
  }
  int Port() const { return FPort; }

 private:
  httplib::Server FServer;
  std::thread FThread;
  std::mutex FLock;
  std::string FBody;
  int FPort = 0;
};
