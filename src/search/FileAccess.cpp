/*
 * Calls the system for folder opens, listings, file opens and reads, and repeats a call that a
 * signal interrupted, so callers see a result or a real error. Folder opens, listings and reads go
 * through function pointers that replace the system's when set; they are plain globals without a
 * lock, so set them before other threads read. FolderFd gives a folder descriptor that can serve
 * as the dirFd of OpenRegularFile.
 */
#include "search/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "search/Checksum.h"

namespace {
TPreadFunction gPread = nullptr;
TOpenFolderFunction gOpenFolder = nullptr;
TReadFolderFunction gReadFolder = nullptr;
}

void SetPreadForTesting(TPreadFunction fn) { gPread = fn; }
void SetOpenFolderForTesting(TOpenFolderFunction fn) { gOpenFolder = fn; }
void SetReadFolderForTesting(TReadFolderFunction fn) { gReadFolder = fn; }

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
  // With count 101 and minimum 100, a first read of 60 is followed by one for 41 at offset + 60;
  // reaching 100 ends the loop without another read.
  while (done < minimum) {
    ssize_t got = gPread ? gPread(fd, p + done, count - done, offset + off_t(done))
                         : ::pread(fd, p + done, count - done, offset + off_t(done));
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
