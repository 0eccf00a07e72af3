#pragma once
// Thin POSIX layer of the search engine: opening a file
// only when it is still the regular file the scan saw, full reads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "diverse/FileDescriptor.h"
#include "search/FileItem.h"

// Opens name relative to dirFd (AT_FDCWD for a full path) for reading,
// never following a link in the last component and never blocking on a
// FIFO. Fails (invalid TFd) unless it is a regular file; when expected is
// given (its Inode not 0) the device and inode must match too. st receives
// the file's status.
TFd OpenRegularFile(int dirFd, const char* name, const TFileIdentity* expected, struct stat& st);

// For a helper thread that opens and closes many files on its own: from
// now on it has a descriptor table of its own, holding only the standard
// streams, so that its opens and closes wait for no other thread's (one
// table is one lock). A descriptor it opens then means nothing to other
// threads, nor theirs to it. Where the system cannot, nothing changes.
void UseOwnDescriptorTable();

// Reads count bytes at offset through the engine's read function, looping
// over short reads. Returns the bytes read (less than count only at end of
// file) or -1 on a failed read.
ssize_t ReadAt(int fd, void* buf, size_t count, off_t offset);

// Like ReadAt, but content with minimum bytes: reads up to count bytes and
// stops at the first read that brings the total to minimum or more. Asking
// for one byte more than a file should hold tells, in a single read, both
// its content and whether it has grown.
ssize_t ReadAtLeast(int fd, void* buf, size_t count, size_t minimum, off_t offset);

// A thread's pipe for reading files through small pieces of memory: the
// bytes are spliced from the file into the pipe, so the file system is
// asked for a whole stretch at once (on a share one request, as for one
// read of that size), and taken from the pipe in small pieces. Where the
// pipe cannot be had or a file system cannot splice (or a test replaces
// the reads), the file is read in such pieces instead.
class TPipeReader {
 public:
  TPipeReader();
  // As ReadAtLeast, handing the bytes read to take, in order, in pieces of
  // at most a page, instead of into a buffer.
  template <class TTake>
  ssize_t ReadAtLeast(int fd, size_t count, size_t minimum, off_t offset, TTake&& take) {
    return Read(fd, count, minimum, offset, [](void* f, const char* p, size_t n) { (*static_cast<TTake*>(f))(p, n); },
                &take);
  }

 private:
  ssize_t Read(int fd, size_t count, size_t minimum, off_t offset, void (*take)(void*, const char*, size_t),
               void* context);
  bool Drain(size_t bytes, void (*take)(void*, const char*, size_t), void* context);
  TFd In_, Out_;
  size_t Capacity_ = 0;  // 0: no pipe, or the file system cannot splice
};

// Opens the folder name relative to dirFd (AT_FDCWD for a full path) for
// listing, never blocking; with noFollow a link in the last component is
// not followed. Returns the descriptor, or -1 with errno set.
int OpenFolder(int dirFd, const char* name, bool noFollow);

// Reads entries of the folder open as fd into buf (getdents64 semantics):
// the bytes read, 0 at the end, -1 with errno set on a failure.
ssize_t ReadFolderEntries(int fd, void* buf, size_t count);

// Test seams: folder opens and listings of the walk go through these
// (openat and getdents64 semantics). nullptr restores the system's.
using TOpenFolderFunction = int (*)(int dirFd, const char* name, int flags);
using TReadFolderFunction = ssize_t (*)(int fd, void* buf, size_t count);
void SetOpenFolderForTesting(TOpenFolderFunction fn);
void SetReadFolderForTesting(TReadFolderFunction fn);

// The folder of the last file opened, kept open so that files of one folder
// are opened relative to it.
class TFolderCache {
 public:
  // Descriptor of folder (a path ending with '/'), or -1 when it cannot be
  // opened.
  int FolderFd(const std::shared_ptr<const std::string>& folder);

 private:
  std::shared_ptr<const std::string> Folder_;
  TFd Fd_;
  bool Failed_ = false;
};

