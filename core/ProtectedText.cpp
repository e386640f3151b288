#include "ProtectedText.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Log.h"

namespace {

constexpr std::string_view kMark = "enc:";
std::mutex KeyLock;

bool ReadExact(int fd, unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteExact(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Loads the key, making it on first use. The key changes only by being made,
// so each call reads the file again (a test may point the folder elsewhere).
bool LoadKey(unsigned char (&Key)[crypto_secretbox_KEYBYTES], bool Create) {
  if (sodium_init() < 0) return false;
  std::lock_guard lock(KeyLock);
  std::filesystem::path file = ProtectionKeyFile();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    bool ok = ReadExact(fd, Key, sizeof Key);
    ::close(fd);
    return ok;
  }
  if (!Create) return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  randombytes_buf(Key, sizeof Key);
  bool ok = WriteExact(fd, Key, sizeof Key) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) ::unlink(file.c_str());
  return ok;
}

}  // namespace

std::string ProtectionKeyFile() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data && *data)
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local/share";
  else
    base = "/tmp";
  return (base / "lumivo" / "key").string();
}

bool IsProtectedText(std::string_view Stored) { return Stored.substr(0, kMark.size()) == kMark; }

std::optional<std::string> ProtectText(std::string_view Plain) {
  if (Plain.empty()) return std::string();
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!LoadKey(key, true)) {
    Log(lcFunc, "ERROR: no key to protect passwords (" + ProtectionKeyFile() + ")");
    return std::nullopt;
  }
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 Plain.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(Plain.data()), Plain.size(),
                        box.data(), key);
  sodium_memzero(key, sizeof key);
  std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::strlen(b64.c_str()));
  return std::string(kMark) + b64;
}

std::string UnprotectText(std::string_view Stored) {
  if (!IsProtectedText(Stored)) return std::string(Stored);
  std::string_view b64 = Stored.substr(kMark.size());
  std::vector<unsigned char> box(b64.size());
  size_t len = 0;
  unsigned char key[crypto_secretbox_KEYBYTES];
  bool ok = sodium_init() >= 0 &&
            sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &len,
                              nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
            len >= crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES && LoadKey(key, false);
  std::string plain;
  if (ok) {
    plain.resize(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                    box.data() + crypto_secretbox_NONCEBYTES,
                                    len - crypto_secretbox_NONCEBYTES, box.data(), key) == 0;
    sodium_memzero(key, sizeof key);
  }
  if (!ok) {
    Log(lcFunc, "ERROR: a stored password cannot be decrypted; it reads as empty");
    return std::string();
  }
  return plain;
}
