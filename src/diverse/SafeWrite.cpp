// Writing a whole file through a temporary file, following symbolic links.
#include "diverse/SafeWrite.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diverse/FileDescriptor.h"
#include "diverse/PathParts.h"

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

TSafeWriteResult Fail(TSafeWriteResult& result, TSafeWriteFault fault, int error = 0) {
  result.Fault = fault;
  result.Errno = error;
  return result;
}

// The text of the link name in dir; false with errno set when it cannot be read.
bool ReadLink(int dir, const std::string& name, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (size_t(n) < buffer.size()) {
      text.assign(buffer.data(), size_t(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int OpenTemporary(int dir, mode_t mode, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".quillmere-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}


bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

}  // namespace

TSafeWriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes) {
  TSafeWriteResult result;
  // Follow the links of the last part of the name; the folders on the way
  // are the kernel's to resolve.
  std::string path = fileName;
  TFd dir;
  std::string name;
  struct stat target {};
  bool exists = false;
  for (int links = 0;; ++links) {
    result.Target = path;
    name = std::string(NameOf(path));
    if (name.empty() || name == "." || name == "..") return Fail(result, TSafeWriteFault::Folder, EISDIR);
    const std::string folder(FolderOf(path));
    dir.Reset(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return Fail(result, TSafeWriteFault::System, errno);
    if (::fstatat(dir.Get(), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Fail(result, TSafeWriteFault::System, errno);
      break;  // a new file, also at the end of a dangling link
    }
    if (S_ISDIR(target.st_mode)) return Fail(result, TSafeWriteFault::Folder, EISDIR);
    if (S_ISREG(target.st_mode)) {
      exists = true;
      break;
    }
    if (!S_ISLNK(target.st_mode)) return Fail(result, TSafeWriteFault::NotRegularFile);
    if (links == kMaxLinks) return Fail(result, TSafeWriteFault::LinkLoop, ELOOP);
    std::string text;
    if (!ReadLink(dir.Get(), name, text)) return Fail(result, TSafeWriteFault::System, errno);
    if (text.empty()) return Fail(result, TSafeWriteFault::System, ENOENT);
    path = text.front() == '/' ? text : folder + text;
  }

  // An existing target's content may be private: the temporary file is the
  // owner's alone until it has the target's permissions. A new file gets
  // what the umask and the folder's default permissions give.
  std::string temp;
  TFd out(OpenTemporary(dir.Get(), exists ? 0600 : 0666, temp));
  if (!out.Valid()) return Fail(result, TSafeWriteFault::System, errno);
  auto abandon = [&](TSafeWriteFault fault, int error) {
    out.Reset();
    ::unlinkat(dir.Get(), temp.c_str(), 0);
    return Fail(result, fault, error);
  };

  if (int e = WriteAll(out.Get(), bytes)) return abandon(TSafeWriteFault::System, e);
  if (exists) {
    struct stat mine {};
    if (::fstat(out.Get(), &mine) != 0) return abandon(TSafeWriteFault::System, errno);
    // Giving a file away takes root; keeping one's own group does not.
    if ((mine.st_uid != target.st_uid || mine.st_gid != target.st_gid) &&
        ::fchown(out.Get(), target.st_uid, target.st_gid) != 0)
      return abandon(TSafeWriteFault::OwnerNotKept, errno);
    // After the owner: changing it clears the set-user and set-group bits.
    if (::fchmod(out.Get(), target.st_mode & 07777) != 0) return abandon(TSafeWriteFault::System, errno);
  }
  if (::fsync(out.Get()) != 0) return abandon(TSafeWriteFault::System, errno);
  if (int e = out.Close()) return abandon(TSafeWriteFault::System, e);

  // The name must still be what was checked: the same file, or nothing.
  struct stat now {};
  const bool there = ::fstatat(dir.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) return abandon(TSafeWriteFault::System, errno);
  if (there != exists || (there && !SameEntry(now, target))) return abandon(TSafeWriteFault::Changed, 0);

  if (::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0)
    return abandon(TSafeWriteFault::System, errno);
  // The new name on disk too; the content is already.
  const int folder = ::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return result;
}

std::string SafeWriteReason(const TSafeWriteResult& result) {
  switch (result.Fault) {
    case TSafeWriteFault::None: return {};
    case TSafeWriteFault::Folder: return "it is a folder";
    case TSafeWriteFault::NotRegularFile: return "it is not a regular file";
    case TSafeWriteFault::LinkLoop: return "too many symbolic links in a row, or links in a circle";
    case TSafeWriteFault::OwnerNotKept:
      return std::string("its owner and group could not be kept (") + std::strerror(result.Errno) + ")";
    case TSafeWriteFault::Changed: return "it was replaced by another file while it was being saved";
    case TSafeWriteFault::System: break;
  }
  return std::strerror(result.Errno);
}
