#pragma once
// A home of the program's own for one test: the configuration, data and
// runtime folders TProgramRun points it to, its data folder, its log and
// settings for a live start that keeps to the loopback.

#include <filesystem>
#include <fstream>
#include <string>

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
  std::string Log() const { return ReadFile(Data / "Lumivo.log"); }

  TempFolder Home{"lumivo-prog"};
  std::filesystem::path Data = Home / "config" / ("Lumivo v" LUMIVO_VERSION);
};
