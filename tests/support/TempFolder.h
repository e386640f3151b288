#pragma once
// A fresh temporary folder for one test, removed with everything in it.

#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
 public:
  // Makes <temporary folder>/Prefix-XXXXXX; Path stays empty when that
  // fails (check it with ASSERT_FALSE(Folder.Path.empty())).
  explicit TempFolder(const std::string& Prefix = "lumivo-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Path/Name as text.
  std::string File(const std::string& Name) const { return (Path / Name).string(); }
  std::filesystem::path operator/(const std::string& Name) const { return Path / Name; }

  const std::filesystem::path Path;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& Path);

}  // namespace testsupport

using testsupport::ReadFile;
using testsupport::TempFolder;
