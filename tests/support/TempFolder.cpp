/*
 * Makes a uniquely named folder under the system temporary folder and removes it recursively on
 * destruction. A failure leaves Path empty, which makes removal a no-op.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

std::filesystem::path MakeFolder(const std::string& Prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string pattern = (base / Prefix).string() + "-XXXXXX";
  // mkdtemp rewrites the six X in pattern in place, which then holds the created name.
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

}  // namespace

TempFolder::TempFolder(const std::string& Prefix) : Path(MakeFolder(Prefix)) {}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing.
  if (!Path.empty()) std::filesystem::remove_all(Path, ec);
}

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testsupport
