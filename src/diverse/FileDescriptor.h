#pragma once
// An open file descriptor that closes itself.

#include <cerrno>
#include <unistd.h>

class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : Fd_(fd) {}
  TFd(TFd&& other) noexcept : Fd_(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }

  int Get() const { return Fd_; }
  bool Valid() const { return Fd_ >= 0; }
  int Release() {
    const int fd = Fd_;
    Fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = fd;
  }
  // Closes and reports the error of close itself (a late write failure).
  int Close() {
    const int fd = Release();
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int Fd_ = -1;
};
