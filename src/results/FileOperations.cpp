// Safe delete, move and copy of one result file. Every step works through
// the descriptor of the file's folder, never following a symlink at the
// file's own name.
#include "results/FileOperations.h"

#include "diverse/FileDescriptor.h"
#include "results/SameContent.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <future>
#include <system_error>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TFileOpFaultHook& Hook() {
  static TFileOpFaultHook hook;
  return hook;
}

int Fault(TFileOpStep step) {
  const TFileOpFaultHook& hook = Hook();
  return hook ? hook(step) : 0;
}


TFileOpResult Result(TFileOpStatus status, int error = 0) { return {status, error}; }
TFileOpResult Failure(int error) { return {TFileOpStatus::Failed, error}; }

// A regular file (not a link, folder or device) unchanged since seen. Its
// status change time is not looked at: a link made to it, a chmod or
// someone else deleting it while it is open move only that.
bool RegularUnchangedSince(const TFileIdentity& seen, const struct stat& now) {
  return S_ISREG(now.st_mode) && UnchangedSince(seen, IdentityOf(now));
}

// Whether the open file fd is still the file seen, with its content.
bool OpenUnchangedSince(int fd, const struct stat& seen) {
  struct stat now {};
  return ::fstat(fd, &now) == 0 && RegularUnchangedSince(IdentityOf(seen), now);
}

int OpenFolder(std::string_view folder) {
  std::string name(folder.empty() ? std::string_view(".") : folder);
  return ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The source as checked: its folder's descriptor, its name, what it was.
struct TSource {
  TFd Dir;
  std::string Name;
  struct stat St {};
};

TFileOpResult CheckSource(const std::string& path, const TFileIdentity& identity, TSource& src) {
  src.Name = std::string(NamePart(path));
  if (src.Name.empty()) return Result(TFileOpStatus::SourceMissing, EISDIR);
  src.Dir.Reset(OpenFolder(FolderPart(path)));
  if (!src.Dir.Valid()) {
    int e = errno;
    return e == ENOENT || e == ENOTDIR ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  if (::fstatat(src.Dir.Get(), src.Name.c_str(), &src.St, AT_SYMLINK_NOFOLLOW) != 0) {
    int e = errno;
    return e == ENOENT ? Result(TFileOpStatus::SourceMissing, e) : Failure(e);
  }
  if (!RegularUnchangedSince(identity, src.St)) return Result(TFileOpStatus::SourceChanged);
  return {};
}

// Checks the name once more right before acting on it.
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

// Anything at name in dir, a dangling symlink included, counts as existing.
TFileOpResult CheckFree(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return Result(TFileOpStatus::TargetExists, EEXIST);
  return errno == ENOENT ? TFileOpResult{} : Failure(errno);
}

bool NoReplaceUnsupported(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP; }

// Gives from (in fromDir) the name to (in toDir) without ever replacing
// what is there: renameat2 RENAME_NOREPLACE, or link and unlink where the
// file system does not support that flag.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  int e = Fault(TFileOpStep::Place);
  if (e == 0) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    e = errno;
  }
  if (!NoReplaceUnsupported(e)) return e;
  if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
    e = errno;
    ::unlinkat(toDir, to.c_str(), 0);  // the new name only; the file keeps its old one
    return e;
  }
  return 0;
}

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (int e = Fault(TFileOpStep::Write)) return e;
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= size_t(n);
  }
  return 0;
}

std::string TempName() {
  static std::atomic<unsigned> counter{0};
  return ".quillmere-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

// Removes a copy this program has just placed, if it is still that file.
void RemovePlaced(int dir, const std::string& name, const struct stat& placed) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == placed.st_dev &&
      st.st_ino == placed.st_ino)
    ::unlinkat(dir, name.c_str(), 0);
}

// Bytes one system call of a copy moves: the caller's progress runs
// between slices, so this bounds the time it waits.
constexpr size_t kSlice = 1 << 20;
// Writeback of a copy is started slice by slice and waited for this far
// behind: far enough that a disk keeping pace has long written it (the
// wait costs nothing), near enough that a slow disk paces the copy slice by
// slice rather than all at once in the flush at its end.
constexpr int64_t kWriteBehind = 64 * int64_t(kSlice);

bool CopyRangeUnsupported(int e) {
  return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP || e == EBADF;
}

int PwriteAll(int fd, const char* data, size_t size, int64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= size_t(n);
    offset += n;
  }
  return 0;
}

// Starts writeback of what the copy wrote and waits for the part written
// a while ago. Errors are left to the flush at the end, which reports them.
class TWriteBehind {
 public:
  explicit TWriteBehind(int fd) : Fd_(fd) {}
  void Written(int64_t upTo) {
    if (upTo - Started_ < int64_t(kSlice)) return;
    ::sync_file_range(Fd_, Started_, upTo - Started_, SYNC_FILE_RANGE_WRITE);
    Started_ = upTo;
    if (Started_ - Waited_ > kWriteBehind) {
      const int64_t until = Started_ - kWriteBehind;
      ::sync_file_range(Fd_, Waited_, until - Waited_,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      Waited_ = until;
    }
  }

 private:
  int Fd_;
  int64_t Started_ = 0, Waited_ = 0;
};

// Copies the content of in (size bytes when checked) to the empty file out:
// a clone of the whole file when mayShare and the file system can, else the
// data extents slice by slice at their own offsets, so holes stay holes.
// A source that ends early has shrunk: SourceChanged.
TFileOpResult CopyContent(int in, int out, int64_t size, bool mayShare, const TCopyProgress& progress) {
  if (mayShare) {
    int e = Fault(TFileOpStep::Clone);
    if (e == 0 && ::ioctl(out, FICLONE, in) == 0) return {};
    // Not offered here (another file system, no shared blocks): copy.
    if (::ftruncate(out, 0) != 0) return Failure(errno);
  }
  bool copyRange = mayShare;
  std::vector<char> buffer;
  TWriteBehind writeBehind(out);
  int64_t pos = 0;
  while (pos < size) {
    off_t data = ::lseek(in, off_t(pos), SEEK_DATA);
    int64_t end = size;
    if (data < 0) {
      if (errno == ENXIO) break;  // a hole up to the end
      if (errno != EINVAL && errno != EOPNOTSUPP) return Failure(errno);
      data = off_t(pos);  // no map of extents: all of it is data
    } else {
      const off_t hole = ::lseek(in, data, SEEK_HOLE);
      if (hole < 0) return Failure(errno);
      end = std::min<int64_t>(hole, size);
    }
    pos = std::min<int64_t>(data, size);
    while (pos < end) {
      if (int e = Fault(TFileOpStep::Write)) return Failure(e);
      const size_t want = size_t(std::min<int64_t>(int64_t(kSlice), end - pos));
      ssize_t n = -1;
      if (copyRange) {
        int e = Fault(TFileOpStep::CopyRange);
        if (e == 0) {
          loff_t from = pos, to = pos;
          n = ::copy_file_range(in, &from, out, &to, want, 0);
          if (n < 0) e = errno;
        }
        if (n < 0) {
          if (e == EINTR) continue;
          if (!CopyRangeUnsupported(e)) return Failure(e);
          copyRange = false;  // read and write from here on
          continue;
        }
        // Some file systems give nothing rather than an error: read to be sure.
        if (n == 0) {
          copyRange = false;
          continue;
        }
      } else {
        if (buffer.empty()) buffer.resize(kSlice);
        n = ::pread(in, buffer.data(), want, off_t(pos));
        if (n < 0) {
          if (errno == EINTR) continue;
          return Failure(errno);
        }
        if (n == 0) return Result(TFileOpStatus::SourceChanged);
        if (int e = PwriteAll(out, buffer.data(), size_t(n), pos)) return Failure(e);
      }
      pos += n;
      writeBehind.Written(pos);
      if (progress && pos < size && !progress(pos, size)) return Result(TFileOpStatus::Stopped);
    }
    pos = end;
  }
  if (::ftruncate(out, off_t(size)) != 0) return Failure(errno);
  return {};
}

// Runs flush (an fsync, which waits for the disk and may take long on a
// busy or slow one) on a helper thread while this thread tells progress
// (done = total) every 10 ms, so the caller's window stays alive. progress
// refusing sets stopped; the flush itself cannot be cut short and is
// waited for all the same. Returns the flush's errno, 0 when it succeeded.
int FlushTelling(const std::function<int()>& flush, int64_t total, const TCopyProgress& progress, bool& stopped) {
  if (!progress) return flush();
  // The future's end waits for the thread, also when progress throws.
  std::future<int> done;
  try {
    done = std::async(std::launch::async, flush);
  } catch (const std::system_error&) {
    return flush();  // no thread to be had: flush here
  }
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    if (!stopped && !progress(total, total)) stopped = true;
  return done.get();
}

// Removes a temporary file however its copy ends, unless kept.
class TTempFile {
 public:
  TTempFile(int dir, const std::string& name) : Dir_(dir), Name_(name) {}
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() {
    if (!Kept_) ::unlinkat(Dir_, Name_.c_str(), 0);
  }
  void Keep() { Kept_ = true; }

 private:
  int Dir_;
  const std::string& Name_;
  bool Kept_ = false;
};

// Copies the open source (as st describes it) to a new temporary name in
// dir, flushed, with look's permissions, owner and times. On failure
// nothing is left; on success temp names it and written describes it.
// mayShare allows a clone or copy_file_range, which may share blocks with
// the source; progress as for CopyResultFile.
TFileOpResult CopyToTemp(int in, const struct stat& st, const TFileLook& look, int dir,
                         std::string& temp, struct stat& written, bool mayShare,
                         const TCopyProgress& progress) {
  TFd out;
  for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
    temp = TempName();
    out.Reset(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.Valid() && errno != EEXIST) return Failure(errno);
  }
  if (!out.Valid()) return Failure(EEXIST);
  // Declared after out: the name goes first, then the descriptor closes,
  // also when progress throws.
  TTempFile guard(dir, temp);

  if (TFileOpResult r = CopyContent(in, out.Get(), int64_t(st.st_size), mayShare, progress); !r.Ok()) return r;
  // Written, grown or shrunk while it was read: not the file that was checked.
  if (!OpenUnchangedSince(in, st)) return Result(TFileOpStatus::SourceChanged);

  if (::fchown(out.Get(), look.Uid, look.Gid) != 0) {
    // Only root may give a file away; the copy then belongs to the user.
  }
  if (::fchmod(out.Get(), look.Mode & 07777) != 0) return Failure(errno);
  const struct timespec times[2] = {{time_t(look.ATime.Sec), long(look.ATime.Nsec)},
                                    {time_t(look.MTime.Sec), long(look.MTime.Nsec)}};
  if (::futimens(out.Get(), times) != 0) return Failure(errno);
  bool stopped = false;
  const int fd = out.Get();
  const int e = FlushTelling([fd] { return ::fsync(fd) == 0 ? 0 : errno; }, int64_t(st.st_size), progress, stopped);
  if (stopped) return Result(TFileOpStatus::Stopped);
  if (e != 0) return Failure(e);
  if (::fstat(out.Get(), &written) != 0) return Failure(errno);
  if (written.st_size != st.st_size) return Result(TFileOpStatus::SourceChanged);
  if (int e = out.Close()) return Failure(e);
  guard.Keep();
  return {};
}

TFileLook LookOf(const struct stat& st) {
  return {uint32_t(st.st_mode & 07777), uint32_t(st.st_uid), uint32_t(st.st_gid), FileTimeOf(st.st_atim),
          FileTimeOf(st.st_mtim)};
}

// Copies the open source (as st describes it) into dir under name: first
// to a temporary name in dir, which is removed on any failure, then put
// in place without replacing anything. On success placed holds the copy.
// A source written while it was copied (the copy may mix old and new
// bytes) fails with SourceChanged and leaves nothing in dir; so does one
// that progress stopped (Stopped).
TFileOpResult CopyIntoFolder(int in, const struct stat& st, int dir, const std::string& name,
                             struct stat& placed, const TCopyProgress& progress) {
  std::string temp;
  if (TFileOpResult r = CopyToTemp(in, st, LookOf(st), dir, temp, placed, true, progress); !r.Ok())
    return r;
  if (int e = RenameNoReplace(dir, temp, dir, name)) {
    ::unlinkat(dir, temp.c_str(), 0);
    return e == EEXIST ? Result(TFileOpStatus::TargetExists, e) : Failure(e);
  }
  // Written between the last check and the placing: the copy is no longer
  // the file, so it goes again.
  if (!OpenUnchangedSince(in, st)) {
    RemovePlaced(dir, name, placed);
    return Result(TFileOpStatus::SourceChanged);
  }
  return {};
}

TFileOpResult OpenVerified(const TSource& src, const TFileIdentity& identity, TFd& in) {
  in.Reset(::openat(src.Dir.Get(), src.Name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.Valid()) {
    int e = errno;
    if (e == ENOENT) return Result(TFileOpStatus::SourceMissing, e);
    return e == ELOOP ? Result(TFileOpStatus::SourceChanged, e) : Failure(e);
  }
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0) return Failure(errno);
  if (!RegularUnchangedSince(identity, st)) return Result(TFileOpStatus::SourceChanged);
  return {};
}

// Flushes a folder's entries, so a name placed in it survives a crash.
int SyncFolder(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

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

}  // namespace

std::string_view FolderPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string DestinationPath(std::string_view source, std::string_view folder) {
  std::string result(folder);
  if (result.empty() || result.back() != '/') result += '/';
  result += NamePart(source);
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

// A move or copy may start: the source is the file the search saw, the
// destination folder is there and holds no file of that name.
static TFileOpResult PrepareTransfer(const std::string& path, const TFileIdentity& identity,
                                     const std::string& folder, TSource& src, TFd& dir) {
  if (TFileOpResult r = CheckSource(path, identity, src); !r.Ok()) return r;
  if (TFileOpResult r = OpenTargetFolder(folder, dir); !r.Ok()) return r;
  return CheckFree(dir.Get(), src.Name);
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
  int e = WriteAll(out.Get(), text.data(), text.size());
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
  const std::string folder(FolderPart(path));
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
  inTrash.Name = std::string(NamePart(trashed.File));
  inTrash.Dir.Reset(OpenFolder(FolderPart(trashed.File)));
  if (!inTrash.Dir.Valid() ||
      ::fstatat(inTrash.Dir.Get(), inTrash.Name.c_str(), &inTrash.St, AT_SYMLINK_NOFOLLOW) != 0)
    return Result(TFileOpStatus::SourceMissing, errno);
  if (!RegularUnchangedSince(identity, inTrash.St))
    return Result(TFileOpStatus::SourceChanged);
  TFd dir;
  if (TFileOpResult r = OpenTargetFolder(std::string(FolderPart(original)), dir); !r.Ok()) return r;
  const std::string name(NamePart(original));
  if (TFileOpResult r = CheckFree(dir.Get(), name); !r.Ok()) return r;
  if (TFileOpResult r = Recheck(inTrash); !r.Ok()) return r;
  int e = RenameNoReplace(inTrash.Dir.Get(), inTrash.Name, dir.Get(), name);
  if (e == EEXIST) return Result(TFileOpStatus::TargetExists, e);
  if (e == EXDEV) return Result(TFileOpStatus::NoTrash, e);
  if (e != 0) return Failure(e);
  ::unlink(trashed.Info.c_str());
  return {};
}

bool ReadFileIdentity(const std::string& path, TFileIdentity& identity) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

void SetFileOpFaultHook(TFileOpFaultHook hook) { Hook() = std::move(hook); }

// ---- links and clones

namespace {

// The file a link or clone shares, checked as CheckSource checks a source.
// Its status change time is not compared: every link made to it moves
// that, so a second file linked to the same kept file would be refused.
TFileOpResult CheckKept(const std::string& kept, const TFileIdentity& keptIdentity, TSource& k) {
  k.Name = std::string(NamePart(kept));
  k.Dir.Reset(OpenFolder(FolderPart(kept)));
  if (!k.Dir.Valid() || ::fstatat(k.Dir.Get(), k.Name.c_str(), &k.St, AT_SYMLINK_NOFOLLOW) != 0)
    return Result(TFileOpStatus::KeptChanged, errno);
  if (!RegularUnchangedSince(keptIdentity, k.St))
    return Result(TFileOpStatus::KeptChanged);
  return {};
}

TFileOpResult CheckPair(const std::string& path, const TFileIdentity& identity, const std::string& kept,
                        const TFileIdentity& keptIdentity, TSource& src, TSource& k) {
  if (TFileOpResult r = CheckSource(path, identity, src); !r.Ok()) return r;
  if (TFileOpResult r = CheckKept(kept, keptIdentity, k); !r.Ok()) return r;
  if (src.St.st_dev != k.St.st_dev) return Result(TFileOpStatus::NotSameFileSystem, EXDEV);
  // Already one file under two names: nothing to share.
  if (src.St.st_ino == k.St.st_ino) return Result(TFileOpStatus::Failed, EEXIST);
  return {};
}

}  // namespace

TFileOpResult LinkResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& kept, const TFileIdentity& keptIdentity,
                             TFileLook* look) {
  TSource src, k;
  if (TFileOpResult r = CheckPair(path, identity, kept, keptIdentity, src, k); !r.Ok()) return r;
  std::string temp;
  int e = EEXIST;
  for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
    temp = TempName();
    e = ::linkat(k.Dir.Get(), k.Name.c_str(), src.Dir.Get(), temp.c_str(), 0) == 0 ? 0 : errno;
  }
  if (e == EXDEV) return Result(TFileOpStatus::NotSameFileSystem, e);
  if (e != 0) return Failure(e);
  auto fail = [&](TFileOpResult r) {
    ::unlinkat(src.Dir.Get(), temp.c_str(), 0);
    return r;
  };
  // The new name must hold the kept file as the search saw it (making the
  // link moved only its status change time), and the file it replaces
  // must still be the one the search saw.
  struct stat linked {};
  if (::fstatat(src.Dir.Get(), temp.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0) return fail(Failure(errno));
  if (!RegularUnchangedSince(keptIdentity, linked))
    return fail(Result(TFileOpStatus::KeptChanged));
  // The file's own content goes with it: the two are compared byte for
  // byte first, since a kept file rewritten in place with its time put back
  // looks unchanged by its status.
  {
    TFd own, shared;
    if (TFileOpResult r = OpenVerified(src, identity, own); !r.Ok()) return fail(r);
    shared.Reset(::openat(src.Dir.Get(), temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!shared.Valid()) return fail(Failure(errno));
    struct stat opened {};
    if (::fstat(shared.Get(), &opened) != 0) return fail(Failure(errno));
    if (opened.st_dev != linked.st_dev || opened.st_ino != linked.st_ino)
      return fail(Result(TFileOpStatus::KeptChanged));
    const int e = CompareContent(own.Get(), shared.Get(), identity.Size);
    if (e > 0) return fail(Failure(e));
    if (e < 0) return fail(Result(TFileOpStatus::KeptChanged));
  }
  if (TFileOpResult r = Recheck(src); !r.Ok()) return fail(r);
  if (int f = Fault(TFileOpStep::Place)) return fail(Failure(f));
  if (::renameat(src.Dir.Get(), temp.c_str(), src.Dir.Get(), src.Name.c_str()) != 0)
    return fail(Failure(errno));
  if (look) *look = LookOf(src.St);
  return {};
}

TFileOpResult CloneResultFile(const std::string& path, const TFileIdentity& identity,
                              const std::string& kept, const TFileIdentity& keptIdentity) {
  TSource src, k;
  if (TFileOpResult r = CheckPair(path, identity, kept, keptIdentity, src, k); !r.Ok()) return r;
  // FIDEDUPERANGE wants the file it changes open for writing, or owned by
  // the caller.
  TFd out(::openat(src.Dir.Get(), src.Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!out.Valid())
    out.Reset(::openat(src.Dir.Get(), src.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!out.Valid()) return Failure(errno);
  TFd in;
  if (TFileOpResult r = OpenVerified(k, IdentityOf(k.St), in); !r.Ok())
    return r.Status == TFileOpStatus::SourceChanged || r.Status == TFileOpStatus::SourceMissing
               ? Result(TFileOpStatus::KeptChanged, r.Errno)
               : r;
  struct stat before {};
  if (::fstat(out.Get(), &before) != 0) return Failure(errno);
  if (!RegularUnchangedSince(identity, before)) return Result(TFileOpStatus::SourceChanged);

  // The kernel compares each range and shares it only when equal; it may
  // take less than asked at a time.
  constexpr uint64_t kStep = 16 << 20;
  const uint64_t size = uint64_t(before.st_size);
  std::vector<char> buffer(sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info));
  auto* range = reinterpret_cast<file_dedupe_range*>(buffer.data());
  for (uint64_t offset = 0; offset < size;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    range->src_offset = offset;
    range->src_length = std::min(kStep, size - offset);
    range->dest_count = 1;
    range->info[0].dest_fd = out.Get();
    range->info[0].dest_offset = offset;
    int e = Fault(TFileOpStep::Write);
    if (e == 0 && ::ioctl(in.Get(), FIDEDUPERANGE, range) != 0) e = errno;
    if (e == 0 && range->info[0].status < 0) e = -range->info[0].status;
    if (e == EOPNOTSUPP || e == ENOTTY || e == EINVAL || e == ENOSYS)
      return Result(TFileOpStatus::NotSupported, e);
    if (e == EXDEV) return Result(TFileOpStatus::NotSameFileSystem, e);
    if (e != 0) return Failure(e);
    if (range->info[0].status == FILE_DEDUPE_RANGE_DIFFERS) return Result(TFileOpStatus::SourceChanged);
    if (range->info[0].bytes_deduped == 0) return Failure(EIO);
    offset += range->info[0].bytes_deduped;
  }
  // Sharing blocks is not a write: the times stay. Should a file system
  // move them all the same, they are put back.
  struct stat after {};
  if (::fstat(out.Get(), &after) != 0) return Failure(errno);
  if (after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
      after.st_atim.tv_sec != before.st_atim.tv_sec || after.st_atim.tv_nsec != before.st_atim.tv_nsec) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(out.Get(), times) != 0) return Failure(errno);
  }
  return {};
}

// The regular file at path, when it still holds the content expected.
static TFileOpResult FindExpected(const std::string& path, const TFileIdentity& expected, TSource& src) {
  src.Name = std::string(NamePart(path));
  src.Dir.Reset(OpenFolder(FolderPart(path)));
  if (!src.Dir.Valid() || ::fstatat(src.Dir.Get(), src.Name.c_str(), &src.St, AT_SYMLINK_NOFOLLOW) != 0)
    return Result(TFileOpStatus::SourceMissing, errno);
  if (!RegularUnchangedSince(expected, src.St))
    return Result(TFileOpStatus::SourceChanged);
  return {};
}

TFileOpResult GiveOwnCopy(const std::string& path, const TFileIdentity& expected, const TFileLook& look) {
  TSource src;
  if (TFileOpResult r = FindExpected(path, expected, src); !r.Ok()) return r;
  TFd in;
  if (TFileOpResult r = OpenVerified(src, IdentityOf(src.St), in); !r.Ok()) return r;
  std::string temp;
  struct stat written {};
  if (TFileOpResult r = CopyToTemp(in.Get(), src.St, look, src.Dir.Get(), temp, written, false, {}); !r.Ok())
    return r;
  auto fail = [&](TFileOpResult r) {
    ::unlinkat(src.Dir.Get(), temp.c_str(), 0);
    return r;
  };
  if (TFileOpResult r = Recheck(src); !r.Ok()) return fail(r);
  if (int e = Fault(TFileOpStep::Place)) return fail(Failure(e));
  if (::renameat(src.Dir.Get(), temp.c_str(), src.Dir.Get(), src.Name.c_str()) != 0) return fail(Failure(errno));
  return {};
}

TFileOpResult TrashOwnCopy(const std::string& copy, const TFileIdentity& expected, const std::string& original) {
  TSource own;
  if (TFileOpResult r = FindExpected(copy, expected, own); !r.Ok()) return r;
  // The original at its path, a regular file holding the copy's bytes;
  // anything else makes the copy what is left of the content.
  TSource first;
  first.Name = std::string(NamePart(original));
  if (first.Name.empty()) return Result(TFileOpStatus::NoTwinLeft, EISDIR);
  first.Dir.Reset(OpenFolder(FolderPart(original)));
  if (!first.Dir.Valid() || ::fstatat(first.Dir.Get(), first.Name.c_str(), &first.St, AT_SYMLINK_NOFOLLOW) != 0)
    return Result(TFileOpStatus::NoTwinLeft, errno);
  if (!S_ISREG(first.St.st_mode) || first.St.st_size != own.St.st_size) return Result(TFileOpStatus::NoTwinLeft);
  // One file under both names keeps its content under the original's.
  if (!SameFile(IdentityOf(first.St), IdentityOf(own.St))) {
    TFd a, b;
    if (TFileOpResult r = OpenVerified(own, expected, a); !r.Ok()) return r;
    if (TFileOpResult r = OpenVerified(first, IdentityOf(first.St), b); !r.Ok())
      return r.Status == TFileOpStatus::Failed ? r : Result(TFileOpStatus::NoTwinLeft, r.Errno);
    const int e = CompareContent(a.Get(), b.Get(), int64_t(own.St.st_size));
    if (e > 0) return Failure(e);
    if (e < 0) return Result(TFileOpStatus::NoTwinLeft);
  }
  return TrashResultFile(copy, expected);
}
