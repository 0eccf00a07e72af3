/*
 * Names files relative to open folder descriptors and takes such names back, handing most failures
 * to the caller as errno values.
 */
#include "results/FileOpPlace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "results/FileOpChecks.h"

namespace {

bool NoReplaceUnsupported(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP; }

}  // namespace

namespace file_op_detail {

int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  int e = Fault(TFileOpStep::Place);
  if (e == 0) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    e = errno;
  }
  // Only a refused flag leads to the fallback: EEXIST or EXDEV returns at once, while EINVAL, even
  // from the fault hook, goes on to linkat, which also fails on a taken name.
  if (!NoReplaceUnsupported(e)) return e;
  if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
    e = errno;
    ::unlinkat(toDir, to.c_str(), 0);  // the new name only; the file keeps its old one
    return e;
  }
  return 0;
}

std::string TempName() {
  static std::atomic<unsigned> counter{0};
  return ".quillmere-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

void RemovePlaced(int dir, const std::string& name, const struct stat& placed) {
  struct stat st {};
  // Device and inode must both match, so a file someone else has since put under this name stays.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == placed.st_dev &&
      st.st_ino == placed.st_ino)
    ::unlinkat(dir, name.c_str(), 0);
}

int SyncFolder(int dir) {
  // Reopened for reading because fsync rejects an O_PATH descriptor with EBADF.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

}  // namespace file_op_detail
