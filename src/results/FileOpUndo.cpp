// Undoing a link, a clone or a copy: a file gets its own inode again, a
// copy goes to the trash while its original still holds the same bytes.
#include "results/FileOperations.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FileOpChecks.h"
#include "results/FileOpCopyEngine.h"
#include "results/FileOpPlace.h"
#include "results/SameContent.h"

using namespace file_op_detail;

namespace {

// The regular file at path, when it still holds the content expected.
// What cannot be looked at counts as gone.
TFileOpResult FindExpected(const std::string& path, const TFileIdentity& expected, TSource& src) {
  const TFileOpResult r = CheckSource(path, expected, src);
  return r.Status == TFileOpStatus::Failed ? Result(TFileOpStatus::SourceMissing, r.Errno) : r;
}

}  // namespace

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
  first.Name = std::string(NameOf(original));
  if (first.Name.empty()) return Result(TFileOpStatus::NoTwinLeft, EISDIR);
  first.Dir.Reset(OpenFolder(FolderOf(original)));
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
