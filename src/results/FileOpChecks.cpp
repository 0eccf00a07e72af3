// The checks before a file operation, and the test seam of every step.
#include "results/FileOpChecks.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Built on the first call, so a hook set during another file's static initialisation still finds a
// constructed object.
TFileOpFaultHook& Hook() {
  static TFileOpFaultHook hook;
  return hook;
}

}  // namespace

namespace file_op_detail {

int Fault(TFileOpStep step) {
  const TFileOpFaultHook& hook = Hook();
  // An empty hook lets every step go on. A hook answering EXDEV for CopyRange makes CopyContent
  // fall back to reading and writing, as a real EXDEV would.
  return hook ? hook(step) : 0;
}

bool RegularUnchangedSince(const TFileIdentity& seen, const struct stat& now) {
  return S_ISREG(now.st_mode) && UnchangedSince(seen, IdentityOf(now));
}

// Whether the open file fd is still the file seen, with its content.
bool OpenUnchangedSince(int fd, const struct stat& seen) {
  struct stat now {};
  return ::fstat(fd, &now) == 0 && RegularUnchangedSince(IdentityOf(seen), now);
}

int OpenFolder(std::string_view folder) {
  // A string_view need not end in a null byte, which open requires, hence the copy.
  std::string name(folder.empty() ? std::string_view(".") : folder);
  // O_PATH needs no read permission on the folder itself; the descriptor only anchors the later
  // calls relative to it.
  return ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

TFileOpResult CheckSource(const std::string& path, const TFileIdentity& identity, TSource& src) {
  src.Name = std::string(NameOf(path));
  if (src.Name.empty()) return Result(TFileOpStatus::SourceMissing, EISDIR);
  src.Dir.Reset(OpenFolder(FolderOf(path)));
  if (!src.Dir.Valid()) {
    int e = errno;
    // ENOTDIR counts as missing too: for /a/b/c it means that /a or /b in it is now a file.
    return e == ENOENT || e == ENOTDIR ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  if (::fstatat(src.Dir.Get(), src.Name.c_str(), &src.St, AT_SYMLINK_NOFOLLOW) != 0) {
    int e = errno;
    return e == ENOENT ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  if (!RegularUnchangedSince(identity, src.St)) return Result(TFileOpStatus::SourceChanged);
  return {};
}

// Compares with the status CheckSource stored, through the same folder descriptor, so renaming the
// folder in between does not lead to another one.
TFileOpResult Recheck(const TSource& src) {
  struct stat st {};
  if (::fstatat(src.Dir.Get(), src.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    int e = errno;
    return e == ENOENT ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  if (!RegularUnchangedSince(IdentityOf(src.St), st)) return Result(TFileOpStatus::SourceChanged);
  return {};
}

TFileOpResult OpenTargetFolder(const std::string& folder, TFd& dir) {
  if (folder.empty()) return Result(TFileOpStatus::TargetFolderMissing, ENOENT);
  dir.Reset(OpenFolder(folder));
  if (dir.Valid()) return {};
  int e = errno;
  return e == ENOENT || e == ENOTDIR ? Result(TFileOpStatus::TargetFolderMissing, e) : Failure(e);
}

// Holds only for the moment of the call: a name can still appear afterwards, so placing the file
// must itself refuse to replace.
TFileOpResult CheckFree(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return Result(TFileOpStatus::TargetExists, EEXIST);
  return errno == ENOENT ? TFileOpResult{} : Failure(errno);
}

TFileOpResult OpenVerified(const TSource& src, const TFileIdentity& identity, TFd& in) {
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name; O_NOFOLLOW turns a
  // symlink there into ELOOP, reported below as SourceChanged.
  in.Reset(::openat(src.Dir.Get(), src.Name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.Valid()) {
    int e = errno;
    if (e == ENOENT) return Result(TFileOpStatus::SourceMissing, e);
    return e == ELOOP ? Result(TFileOpStatus::SourceChanged, e) : Failure(e);
  }
  struct stat st {};
  // Asks the descriptor, not the name, so the check covers the very file that will be read.
  if (::fstat(in.Get(), &st) != 0) return Failure(errno);
  if (!RegularUnchangedSince(identity, st)) return Result(TFileOpStatus::SourceChanged);
  return {};
}

}  // namespace file_op_detail

// Describes a symlink itself rather than its target, accepts any file type, and leaves identity
// untouched on failure.
bool ReadFileIdentity(const std::string& path, TFileIdentity& identity) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

void SetFileOpFaultHook(TFileOpFaultHook hook) { Hook() = std::move(hook); }
