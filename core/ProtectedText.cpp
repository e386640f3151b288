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
#include <set>
#include <utility>
#include <vector>

#include "Log.h"

namespace {

constexpr std::string_view kMark = "enc:";
// Leads an unreadable password in the settings; the stored value follows.
constexpr std::string_view kUnreadableMark = "\x01\x02unreadable\x02\x01";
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
// A key file that holds no whole key (cut short, grown) decrypts nothing:
// with Create it is replaced by a new key, so passwords set again can be
// stored.
bool LoadKey(unsigned char (&Key)[crypto_secretbox_KEYBYTES], bool Create) {
  if (sodium_init() < 0) return false;
  std::lock_guard lock(KeyLock);
  std::filesystem::path file = ProtectionKeyFile();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const bool damaged = fd >= 0;
  if (fd >= 0) {
    struct stat st{};
    const bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       st.st_size == static_cast<off_t>(sizeof Key) && ReadExact(fd, Key, sizeof Key);
    ::close(fd);
    if (whole || !Create) return whole;
    Log(lcFunc, "ERROR: the password key " + file.string() + " is damaged; a new one is made");
  } else if (!Create) {
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  // Made beside it and put into place whole: a reader never sees half a
  // key. A new key is linked, so that of two first uses at once one key
  // wins and the other reads it; a damaged one is renamed over.
  std::string temp = file.string() + ".XXXXXX";
  fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  randombytes_buf(Key, sizeof Key);
  bool ok = ::fchmod(fd, 0600) == 0 && WriteExact(fd, Key, sizeof Key) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  bool taken = false;
  if (ok && damaged) {
    ok = ::rename(temp.c_str(), file.c_str()) == 0;
  } else if (ok) {
    ok = ::link(temp.c_str(), file.c_str()) == 0;
    taken = !ok && errno == EEXIST;
  }
  ::unlink(temp.c_str());
  if (!taken) return ok;
  // Another first use was quicker: its key counts.
  fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ok = ReadExact(fd, Key, sizeof Key);
  ::close(fd);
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

std::string UnreadableSecret(std::string_view Stored) {
  return std::string(kUnreadableMark) + std::string(Stored);
}

bool IsUnreadableSecret(std::string_view Secret) {
  return Secret.substr(0, kUnreadableMark.size()) == kUnreadableMark;
}

std::string_view UnreadableSecretStored(std::string_view Secret) {
  return IsUnreadableSecret(Secret) ? Secret.substr(kUnreadableMark.size()) : Secret;
}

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

std::optional<std::string> UnprotectText(std::string_view Stored) {
  if (!IsProtectedText(Stored)) return std::string(Stored);
  std::string_view b64 = Stored.substr(kMark.size());
  // Nonce and authenticator alone take more than this; an empty text would
  // also hand the decoder a null buffer.
  if (b64.size() < 4) return std::nullopt;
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
  }
  sodium_memzero(key, sizeof key);
  if (!ok) return std::nullopt;
  return plain;
}

std::string ReadStoredPassword(std::string_view Section, std::string_view Key,
                               std::string_view Stored) {
  if (auto plain = UnprotectText(Stored)) return std::move(*plain);
  const bool server = Section == "General" && Key == "server_pass";
  const std::string what =
      server ? std::string("server password") : "[" + std::string(Section) + "] " + std::string(Key);
  // Every load reads the settings again; one line per stored value is enough.
  static std::mutex lock;
  static std::set<std::pair<std::string, std::string>> reported;
  bool first = false;
  {
    std::lock_guard guard(lock);
    first = reported.emplace(what, std::string(Stored)).second;
  }
  if (first) Log(lcFunc, "ERROR: " + what + " cannot be read, set it again in Options");
  return UnreadableSecret(Stored);
}
