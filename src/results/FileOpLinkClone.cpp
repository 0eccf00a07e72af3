// Replacing a result file by a hard link to, or a clone of, the copy its
// group keeps.
#include "results/FileOperations.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "results/FileOpChecks.h"
#include "results/FileOpCopyEngine.h"
#include "results/FileOpPlace.h"
#include "results/SameContent.h"

using namespace file_op_detail;

namespace {

// The file a link or clone shares, checked as CheckSource checks a source.
// Its status change time is not compared: every link made to it moves
// that, so a second file linked to the same kept file would be refused.
TFileOpResult CheckKept(const std::string& kept, const TFileIdentity& keptIdentity, TSource& k) {
  const TFileOpResult r = CheckSource(kept, keptIdentity, k);
  if (r.Ok()) return r;
  return Result(TFileOpStatus::KeptChanged, r.Status == TFileOpStatus::SourceChanged ? 0 : r.Errno);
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

TCloneCheck CheckClonePossible(const std::string& path, const std::string& kept) {
  struct stat own {}, shared {};
  if (::stat(path.c_str(), &own) != 0 || ::stat(kept.c_str(), &shared) != 0) return TCloneCheck::Unknown;
  if (own.st_dev != shared.st_dev) return TCloneCheck::OtherFileSystem;
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return TCloneCheck::Unknown;
  // The file systems whose kernels take FIDEDUPERANGE.
  constexpr decltype(fs.f_type) kBtrfs = 0x9123683E, kXfs = 0x58465342, kOcfs2 = 0x7461636f;
  const auto type = fs.f_type;
  return type == kBtrfs || type == kXfs || type == kOcfs2 ? TCloneCheck::Possible : TCloneCheck::NotSupported;
}
