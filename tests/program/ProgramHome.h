#pragma once
// A home of the program's own for one test: the configuration, data and
// runtime folders TProgramRun points it to, its data folder, its log and
// settings for a live start that keeps to the loopback.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FreePort.h"
#include "TempFolder.h"

class TProgramHome {
 public:
  TProgramHome() {
    for (const char* sub : {"config", "share", "runtime"})
      std::filesystem::create_directories(Home / sub);
    std::filesystem::create_directories(Data);
  }

  // Settings for a live start with one box that is not there (127.0.0.2);
  // General holds further lines for [General]. No box is reached before the
  // session starts.
  void WriteLiveSettings(const std::string& General = "") const {
    std::ofstream(Data / "Lumivo.ini")
        << "[General]\nip_pc=127.0.0.1\nrememberstate=1\nsave_all_data=1\nkelbo_index=0\n" +
               General + "server_port=0\nbroadcastport_udp=" +
               std::to_string(testsupport::FreePort()) +
               "\ninternal_port=" + std::to_string(testsupport::FreePort()) +
               "\n\n[Counter]\nkelbo_count=1\n\n"
               "[Box_0]\nname=Box 0\ninterface=Lumivo_neutrino.so\nip=127.0.0.2\nport=8080\n\n";
  }
  // Settings for a live start with one Neutrino HD box at Ip and web port
  // Port (a simulated one); General as above, without the instance server
  // unless General names its port.
  void WriteLiveSettings(const std::string& General, const std::string& Ip, int Port,
                         const std::string& Sections = "") const {
    std::ofstream(Data / "Lumivo.ini")
        << "[General]\nip_pc=127.0.0.1\nkelbo_index=0\n" + General +
               (General.find("server_port=") == std::string::npos ? "server_port=0\n" : "") +
               "broadcastport_udp=" + std::to_string(testsupport::FreePort()) +
               "\ninternal_port=" + std::to_string(testsupport::FreePort()) +
               "\n\n[Counter]\nkelbo_count=1\n\n[Box_0]\nname=Box 0\n"
               "interface=Lumivo_neutrinohd.so\nip=" + Ip + "\nport=" + std::to_string(Port) +
               "\n\n" + Sections;
  }
  std::string Log() const { return ReadFile(Data / "Lumivo.log"); }

  TempFolder Home{"lumivo-prog"};
  std::filesystem::path Data = Home / "config" / ("Lumivo v" LUMIVO_VERSION);
};

// A simulated box's address of this test process's own: boxes stream on the
// port their plug-in names (31339), and ctest runs test cases side by side.
inline std::string ProcessBoxAddress(size_t Index) {
  const unsigned pid = static_cast<unsigned>(getpid());
  return "127." + std::to_string(pid % 250 + 1) + "." + std::to_string(pid / 250 % 250 + 1) +
         "." + std::to_string(10 + Index);
}
