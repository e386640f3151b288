#pragma once
// TOwnedSocket: a connected socket with one owner, shut down and closed when
// the owner lets it go (the instance server's connections). Move-only.

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

class TOwnedSocket {
 public:
  explicit TOwnedSocket(int Socket = -1) : FSocket(Socket) {}
  TOwnedSocket(TOwnedSocket&& Other) noexcept : FSocket(std::exchange(Other.FSocket, -1)) {}
  TOwnedSocket& operator=(TOwnedSocket&& Other) noexcept {
    if (this != &Other) {
      Close();
      FSocket = std::exchange(Other.FSocket, -1);
    }
    return *this;
  }
  ~TOwnedSocket() { Close(); }

  int Get() const { return FSocket; }
  void Close() {
    if (FSocket < 0) return;
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FSocket = -1;
  }

 private:
  int FSocket;
};
