#include "search/FileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include "search/Checksum.h"

namespace {
TPreadFunction gPread = nullptr;
TOpenFolderFunction gOpenFolder = nullptr;
TReadFolderFunction gReadFolder = nullptr;

// pread, or the function a test put in its place.
ssize_t Pread(int fd, void* buf, size_t count, off_t offset) {
  return gPread ? gPread(fd, buf, count, offset) : ::pread(fd, buf, count, offset);
}
}  // namespace

void SetPreadForTesting(TPreadFunction fn) { gPread = fn; }
void SetOpenFolderForTesting(TOpenFolderFunction fn) { gOpenFolder = fn; }
void SetReadFolderForTesting(TReadFolderFunction fn) { gReadFolder = fn; }

void UseOwnDescriptorTable() { ::close_range(3, ~0U, CLOSE_RANGE_UNSHARE); }

int OpenFolder(int dirFd, const char* name, bool noFollow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0);
  int fd;
  do {
    fd = gOpenFolder ? gOpenFolder(dirFd, name, flags) : ::openat(dirFd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadFolderEntries(int fd, void* buf, size_t count) {
  ssize_t got;
  do {
    got = gReadFolder ? gReadFolder(fd, buf, count) : ::getdents64(fd, buf, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

TFd OpenRegularFile(int dirFd, const char* name, const TFileIdentity* expected, struct stat& st) {
  // Reading leaves the access time alone where the system allows it (files
  // the process owns, or any with CAP_FOWNER); once refused, not asked for
  // again.
  static std::atomic<bool> noAtimeRefused{false};
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd;
  do {
    const bool noAtime = !noAtimeRefused.load(std::memory_order_relaxed);
    fd = ::openat(dirFd, name, flags | (noAtime ? O_NOATIME : 0));
    if (fd < 0 && errno == EPERM && noAtime) {
      noAtimeRefused.store(true, std::memory_order_relaxed);
      // EINTR only keeps the loop going. A later success leaves it in errno, so after a refusal
      // below errno may still say EINTR.
      errno = EINTR;  // once more without it
    }
  } while (fd < 0 && errno == EINTR);
  TFd file(fd);
  if (!file.Valid()) return file;
  // The checks use the descriptor, not the name, so a rename after the open cannot change what was
  // checked.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TFd();
  if (expected && expected->Inode != 0 &&
      (st.st_dev != expected->Device || st.st_ino != expected->Inode))
    return TFd();
  return file;
}

ssize_t ReadAt(int fd, void* buf, size_t count, off_t offset) {
  return ReadAtLeast(fd, buf, count, count, offset);
}

ssize_t ReadAtLeast(int fd, void* buf, size_t count, size_t minimum, off_t offset) {
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < minimum) {
    ssize_t got = Pread(fd, p + done, count - done, offset + off_t(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return ssize_t(done);
}

int TFolderCache::FolderFd(const std::shared_ptr<const std::string>& folder) {
  // A failed open is remembered too, so a folder that cannot be opened is tried once, not for each
  // of its files.
  if (Folder_ && (Folder_ == folder || *Folder_ == *folder)) return Failed_ ? -1 : Fd_.Get();
  Folder_ = folder;
  int fd;
  do {
    fd = ::open(folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Fd_.Reset(fd);
  Failed_ = fd < 0;
  return fd;
}

namespace {
// The bytes taken from a pipe at once, on the reading thread's stack: a
// part of a page, since the pages a helper's stack has touched stay in use
// by the helpers started after it.
constexpr size_t kPipePiece = 1024;
// Room for one first block and the byte after it.
constexpr int kPipeBytes = 128 * 1024;
}  // namespace

TPipeReader::TPipeReader() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  In_.Reset(fds[1]);
  Out_.Reset(fds[0]);
  ::fcntl(In_.Get(), F_SETPIPE_SZ, kPipeBytes);  // else the size it has
  const int size = ::fcntl(In_.Get(), F_GETPIPE_SZ);
  Capacity_ = size > 0 ? size_t(size) : 0;
}

bool TPipeReader::Drain(size_t bytes, void (*take)(void*, const char*, size_t), void* context) {
  char piece[kPipePiece];
  while (bytes > 0) {
    const ssize_t got = ::read(Out_.Get(), piece, std::min(bytes, sizeof piece));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    take(context, piece, size_t(got));
    bytes -= size_t(got);
  }
  return true;
}

ssize_t TPipeReader::Read(int fd, size_t count, size_t minimum, off_t offset,
                          void (*take)(void*, const char*, size_t), void* context) {
  size_t done = 0;
  while (done < minimum) {
    const size_t want = count - done;
    ssize_t got;
    if (Capacity_ && !gPread) {
      loff_t at = offset + off_t(done);
      got = ::splice(fd, &at, In_.Get(), nullptr, std::min(want, Capacity_), 0);
      if (got < 0 && (errno == EINVAL || errno == ENOSYS) && done == 0) {
        Capacity_ = 0;  // from now on through the stack
        continue;
      }
      if (got > 0 && !Drain(size_t(got), take, context)) {
        // A pipe that cannot be emptied is let go.
        Capacity_ = 0;
        In_ = TFd();
        Out_ = TFd();
        errno = EIO;
        return -1;
      }
    } else {
      // The whole stretch asked for at once, not piece by piece.
      if (done == 0 && !gPread) ::posix_fadvise(fd, offset, off_t(count), POSIX_FADV_WILLNEED);
      char piece[kPipePiece];
      got = Pread(fd, piece, std::min(want, sizeof piece), offset + off_t(done));
      if (got > 0) take(context, piece, size_t(got));
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return ssize_t(done);
}
