// Deleting, moving and copying a result file.
#include "results/FileOperations.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOpChecks.h"
#include "results/FileOpCopyEngine.h"
#include "results/FileOpPlace.h"

using namespace file_op_detail;

namespace {

TFileOpResult MoveAcross(const TSource& src, const TFileIdentity& identity, int dir,
                         TFileIdentity* placedOut, const TCopyProgress& progress) {
  TFd in;
  if (TFileOpResult r = OpenVerified(src, identity, in); !r.Ok()) return r;
  struct stat placed {};
  if (TFileOpResult r = CopyIntoFolder(in.Get(), src.St, dir, src.Name, placed, progress); !r.Ok())
    return r;
  if (placedOut) *placedOut = IdentityOf(placed);

  // The copy's content and name reach the disk before the source's name
  // goes; the source is checked once more right before it goes. A stop
  // while the name is flushed still takes the copy back.
  bool stopped = false;
  int e = FlushTelling([dir] { return SyncFolder(dir); }, int64_t(src.St.st_size), progress, stopped);
  if (stopped) {
    RemovePlaced(dir, src.Name, placed);
    return Result(TFileOpStatus::Stopped);
  }
  if (e == 0) e = Fault(TFileOpStep::RemoveSource);
  if (e == 0) {
    TFileOpResult r = Recheck(src);
    // Someone else removed the source once the copy was placed, complete
    // and unchanged: the copy may be all that is left of the file, so it
    // stays.
    if (r.Status == TFileOpStatus::SourceMissing) return {};
    if (!r.Ok()) {
      RemovePlaced(dir, src.Name, placed);
      return r;
    }
    if (::unlinkat(src.Dir.Get(), src.Name.c_str(), 0) != 0) e = errno;
  }
  if (e == 0) return {};
  // The source stays: take the copy back so the move did nothing at all.
  RemovePlaced(dir, src.Name, placed);
  return Failure(e);
}

// A move or copy may start: the source is the file the search saw, the
// destination folder is there and holds no file of that name.
TFileOpResult PrepareTransfer(const std::string& path, const TFileIdentity& identity,
                                     const std::string& folder, TSource& src, TFd& dir) {
  if (TFileOpResult r = CheckSource(path, identity, src); !r.Ok()) return r;
  if (TFileOpResult r = OpenTargetFolder(folder, dir); !r.Ok()) return r;
  return CheckFree(dir.Get(), src.Name);
}

}  // namespace

std::string DestinationPath(std::string_view source, std::string_view folder) {
  std::string result(folder);
  if (result.empty() || result.back() != '/') result += '/';
  result += NameOf(source);
  return result;
}

TFileOpResult DeleteResultFile(const std::string& path, const TFileIdentity& identity,
                               const std::function<bool()>& confirmReadOnly) {
  TSource src;
  if (TFileOpResult r = CheckSource(path, identity, src); !r.Ok()) return r;
  // Unlinking needs no write permission on the file itself, so its
  // permissions are never touched; read-only only asks the question.
  if ((src.St.st_mode & S_IWUSR) == 0 && confirmReadOnly) {
    if (!confirmReadOnly()) return Result(TFileOpStatus::ReadOnlyDeclined);
  }
  if (TFileOpResult r = Recheck(src); !r.Ok()) return r;
  if (int e = Fault(TFileOpStep::Unlink)) return Failure(e);
  if (::unlinkat(src.Dir.Get(), src.Name.c_str(), 0) != 0) {
    int e = errno;
    return e == ENOENT ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  return {};
}

TFileOpResult MoveResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder, TFileIdentity* placed,
                             const TCopyProgress& progress) {
  TSource src;
  TFd dir;
  if (TFileOpResult r = PrepareTransfer(path, identity, folder, src, dir); !r.Ok()) return r;
  if (TFileOpResult r = Recheck(src); !r.Ok()) return r;

  int e = RenameNoReplace(src.Dir.Get(), src.Name, dir.Get(), src.Name);
  if (e == 0) {
    if (placed) *placed = IdentityOf(src.St);
    return {};
  }
  if (e == EEXIST) return Result(TFileOpStatus::TargetExists, e);
  if (e == ENOENT) return Result(TFileOpStatus::SourceMissing, e);
  if (e != EXDEV) return Failure(e);
  return MoveAcross(src, identity, dir.Get(), placed, progress);
}

TFileOpResult CopyResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder, TFileIdentity* placedOut,
                             const TCopyProgress& progress) {
  TSource src;
  TFd dir;
  if (TFileOpResult r = PrepareTransfer(path, identity, folder, src, dir); !r.Ok()) return r;
  TFd in;
  if (TFileOpResult r = OpenVerified(src, identity, in); !r.Ok()) return r;
  struct stat placed {};
  TFileOpResult r = CopyIntoFolder(in.Get(), src.St, dir.Get(), src.Name, placed, progress);
  if (r.Ok() && placedOut) *placedOut = IdentityOf(placed);
  return r;
}
