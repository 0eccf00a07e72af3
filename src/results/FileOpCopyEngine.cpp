#include "results/FileOpCopyEngine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "results/FileOpChecks.h"
#include "results/FileOpPlace.h"

using namespace file_op_detail;

namespace {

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

}  // namespace

namespace file_op_detail {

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

}  // namespace file_op_detail
