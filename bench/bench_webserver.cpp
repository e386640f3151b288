// The instance HTTP server under load: a box of 1,000 channels with 100
// programmes each, requested whole ("/object?kelbo;0") and as its guide
// bouquet ("/object?aktbouquet") by 8 concurrent clients over loopback.
// Figures: requests per second, median and 95th-percentile latency. The
// ratio compares the time per box request (wall time of the box phase
// divided by its requests) with serialising and compressing the same box
// alone in this process: what the server adds on top of the work itself
// (the hop to the GUI thread, the transfer, and the serialising, which the
// GUI thread does one request at a time while the pool threads compress side
// by side).

#include <httplib.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchModel.h"
#include "BinaryStream.h"
#include "Compression.h"
#include "Kelbo.h"
#include "Log.h"
#include "Options.h"
#include "WebServer.h"

namespace {

using namespace bench;

constexpr int kClients = 8;
constexpr int kBoxRequestsPerClient = 2;
constexpr int kGuideRequestsPerClient = 6;

using Clock = std::chrono::steady_clock;

struct TPhase {
  double WallSeconds = 0;
  std::vector<double> Latencies;  // seconds, sorted
  int Failures = 0;

  double Quantile(double Q) const {
    if (Latencies.empty()) return 0;
    const size_t at =
        std::min(Latencies.size() - 1,
                 static_cast<size_t>(Q * static_cast<double>(Latencies.size() - 1) + 0.5));
    return Latencies[at];
  }
};

// kClients threads, each sending Count GETs of Target one after the other,
// while the calling (GUI) thread runs the event loop that serves them.
TPhase RunPhase(QCoreApplication& App, int Port, const std::string& Target, int Count,
                size_t ExpectAtLeast) {
  TPhase phase;
  std::vector<std::vector<double>> latencies(kClients);
  std::vector<int> failures(kClients, 0);
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", Port);
      client.set_read_timeout(300, 0);
      for (int i = 0; i < Count; ++i) {
        const auto t0 = Clock::now();
        auto res = client.Get(Target.c_str());
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!res || res->status != 200 || res->body.size() < ExpectAtLeast)
          ++failures[c];
        else
          latencies[c].push_back(s);
      }
    });
  std::thread coordinator([&] {
    for (auto& t : clients) t.join();
    QMetaObject::invokeMethod(
        &App, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  App.exec();
  coordinator.join();
  phase.WallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (int c = 0; c < kClients; ++c) {
    phase.Latencies.insert(phase.Latencies.end(), latencies[c].begin(), latencies[c].end());
    phase.Failures += failures[c];
  }
  std::sort(phase.Latencies.begin(), phase.Latencies.end());
  return phase;
}

void Report(const std::string& Name, const TPhase& Phase) {
  const double requests = static_cast<double>(Phase.Latencies.size());
  std::cout << "webserver " << Name << ": " << Num(static_cast<int64_t>(requests)) << " requests, "
            << Fixed(requests / Phase.WallSeconds, 2) << " requests/s, median "
            << Fixed(Phase.Quantile(0.5) * 1e3, 1) << " ms, p95 "
            << Fixed(Phase.Quantile(0.95) * 1e3, 1) << " ms";
  if (Phase.Failures) std::cout << ", " << Phase.Failures << " FAILED";
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TOptions options;
  Options = &options;
  options.no_logging = true;  // no log file: lines would go to standard error
  options.mode = 0;           // live: no plug-in is asked before a box goes out
  auto box = std::make_shared<TKelbo>();
  FillModel(*box);
  box->SetCurrentBouquet(box->GetBouquet(0));
  box->SetCurrentChannel(box->GetBouquet(0)->GetChannel(0));
  options.Boxes.Add(box->name, box);
  options.kelbo_index = 0;

  // The work itself, alone (compression at level 9 is steady enough for one
  // run).
  size_t packedSize = 0;
  const auto t0 = Clock::now();
  {
    TByteWriter writer;
    box->WriteToStream(writer);
    packedSize = CompressStream(writer.Bytes()).size();
  }
  const double alone = std::chrono::duration<double>(Clock::now() - t0).count();

  TWebServer server(0, false, nullptr, "127.0.0.1");
  if (!server.Started) {
    std::cerr << "webserver: the server did not start\n";
    return 1;
  }
  server.SetWaitMs(600000);  // queueing behind 8 large requests is not a failure here

  const TPhase boxPhase =
      RunPhase(app, server.BoundPort(), "/object?kelbo;0", kBoxRequestsPerClient, packedSize);
  const TPhase guidePhase =
      RunPhase(app, server.BoundPort(), "/object?aktbouquet", kGuideRequestsPerClient, 1000);

  std::cout << "webserver: " << kBouquets * kChannelsPerBouquet << " channels x "
            << kProgramsPerChannel << " programmes, box answer "
            << Fixed(static_cast<double>(packedSize) / (1024.0 * 1024.0), 1) << " MiB, " << kClients
            << " clients, " << std::thread::hardware_concurrency() << " CPUs\n";
  std::cout << "webserver serialise + compress alone: " << Fixed(alone * 1e3, 1) << " ms\n";
  Report("/object?kelbo;0", boxPhase);
  Report("/object?aktbouquet", guidePhase);
  if (boxPhase.Failures || guidePhase.Failures || boxPhase.Latencies.empty()) {
    std::cerr << "webserver: requests failed\n";
    return 1;
  }
  const double perRequest = boxPhase.WallSeconds / static_cast<double>(boxPhase.Latencies.size());
  Options = nullptr;
  std::cout << "ratio webserver: " << Fixed(perRequest / alone, 3) << " (target <= 1.5)\n";
  return 0;
}
