#pragma once
// Reads what a log file got since the last read.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TLogTail {
 public:
  std::string Fresh(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str(), fresh = all.substr(std::min(FSeen, all.size()));
    FSeen = all.size();
    return fresh;
  }

 private:
  size_t FSeen = 0;
};
