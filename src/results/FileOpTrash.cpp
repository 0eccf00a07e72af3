// Moving a result file to the trash, and putting it back. Where the trash
// of a file is and what its info file says: Trash.h.
#include "results/FileOperations.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOpChecks.h"
#include "results/FileOpPlace.h"

using namespace file_op_detail;

namespace {

// A name for the file in the trash: its own name, then "name.2", "name.3",
// ... cut so that "NAME.trashinfo" fits a file name.
std::string TrashName(const std::string& name, int attempt) {
  std::string suffix = attempt == 0 ? std::string() : "." + std::to_string(attempt + 1);
  const size_t room = NAME_MAX - suffix.size() - std::string_view(".trashinfo").size();
  return name.substr(0, std::min(name.size(), room)) + suffix;
}

// Writes and flushes a new info file; false (and nothing left) on failure.
int WriteInfo(int infoDir, const std::string& infoName, const std::string& text) {
  TFd out(::openat(infoDir, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.Valid()) return errno;
  int e = Fault(TFileOpStep::Write);
  if (e == 0) e = WriteAll(out.Get(), text);
  if (e == 0 && ::fsync(out.Get()) != 0) e = errno;
  if (e == 0) e = out.Close();
  if (e != 0) {
    out.Reset();
    ::unlinkat(infoDir, infoName.c_str(), 0);
  }
  return e;
}

// Moves the checked source into the open trash place, its info file
// written first; NoTrash with EXDEV when the rename cannot reach it.
TFileOpResult TrashInto(const TSource& src, const TTrashPlace& place, TTrashedFile* trashed) {
  const std::string info =
      TrashInfoText(PercentEncodePath(place.FolderInInfo + src.Name), std::time(nullptr));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = TrashName(src.Name, attempt);
    const std::string infoName = name + ".trashinfo";
    // The info file comes first and claims the name.
    if (int e = WriteInfo(place.Info.Get(), infoName, info)) {
      if (e == EEXIST) continue;
      return Failure(e);
    }
    TFileOpResult r = Recheck(src);
    int e = r.Ok() ? Fault(TFileOpStep::Unlink) : 0;
    if (r.Ok() && e == 0) e = RenameNoReplace(src.Dir.Get(), src.Name, place.Files.Get(), name);
    if (r.Ok() && e == 0) {
      if (trashed) *trashed = {place.FilesPath + name, place.InfoPath + infoName};
      return {};
    }
    ::unlinkat(place.Info.Get(), infoName.c_str(), 0);
    if (!r.Ok()) return r;
    if (e == EEXIST) continue;  // a file without its info file holds the name
    if (e == ENOENT) return Result(TFileOpStatus::SourceMissing, e);
    if (e == EXDEV) return Result(TFileOpStatus::NoTrash, e);
    return Failure(e);
  }
  return Failure(EEXIST);
}

}  // namespace

TFileOpResult TrashResultFile(const std::string& path, const TFileIdentity& identity,
                              const std::function<bool()>& confirmReadOnly, TTrashedFile* trashed) {
  TSource src;
  if (TFileOpResult r = CheckSource(path, identity, src); !r.Ok()) return r;
  if ((src.St.st_mode & S_IWUSR) == 0 && confirmReadOnly) {
    if (!confirmReadOnly()) return Result(TFileOpStatus::ReadOnlyDeclined);
  }
  const std::string folder(FolderOf(path));
  TTrashPlace place;
  if (int e = OpenTrashFor(folder, src.St.st_dev, place)) return Result(TFileOpStatus::NoTrash, e);
  TFileOpResult r = TrashInto(src, place, trashed);
  // The home trash on the file's own file system, yet on another mount of
  // it (a bind mount): the trash at the top of the file's mount.
  if (r.Status == TFileOpStatus::NoTrash && r.Errno == EXDEV && place.Home) {
    if (int e = OpenTrashFor(folder, src.St.st_dev, place, false)) return Result(TFileOpStatus::NoTrash, e);
    r = TrashInto(src, place, trashed);
  }
  return r;
}

TFileOpResult RestoreFromTrash(const TTrashedFile& trashed, const TFileIdentity& identity,
                               const std::string& original) {
  TSource inTrash;
  inTrash.Name = std::string(NameOf(trashed.File));
  inTrash.Dir.Reset(OpenFolder(FolderOf(trashed.File)));
  if (!inTrash.Dir.Valid() ||
      ::fstatat(inTrash.Dir.Get(), inTrash.Name.c_str(), &inTrash.St, AT_SYMLINK_NOFOLLOW) != 0)
    return Result(TFileOpStatus::SourceMissing, errno);
  if (!RegularUnchangedSince(identity, inTrash.St))
    return Result(TFileOpStatus::SourceChanged);
  TFd dir;
  if (TFileOpResult r = OpenTargetFolder(std::string(FolderOf(original)), dir); !r.Ok()) return r;
  const std::string name(NameOf(original));
  if (TFileOpResult r = CheckFree(dir.Get(), name); !r.Ok()) return r;
  if (TFileOpResult r = Recheck(inTrash); !r.Ok()) return r;
  int e = RenameNoReplace(inTrash.Dir.Get(), inTrash.Name, dir.Get(), name);
  if (e == EEXIST) return Result(TFileOpStatus::TargetExists, e);
  if (e == EXDEV) return Result(TFileOpStatus::NoTrash, e);
  if (e != 0) return Failure(e);
  ::unlink(trashed.Info.c_str());
  return {};
}
