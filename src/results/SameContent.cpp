/*
 * Decides whether two files hold the same bytes by reading both in step. The path form opens each
 * file, checks that it is still the one seen, and passes the descriptors to the descriptor form,
 * which compares types and sizes before any content. Failures on the way end as "not the same".
 */
#include "results/SameContent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diverse/FileDescriptor.h"
#include "search/FileAccess.h"

namespace {

// Opens path (never through a final link, never blocking) only while it
// is still the regular file seen.
TFd OpenSeen(const std::string& path, const TFileIdentity& seen) {
  struct stat st {};
  TFd fd = OpenRegularFile(AT_FDCWD, path.c_str(), &seen, st);
  // Checked on the opened file's own data, so a change of the path afterwards does not matter.
  if (fd.Valid() && !UnchangedSince(seen, IdentityOf(st))) fd.Reset();
  return fd;
}

}  // namespace

int CompareContent(int a, int b, int64_t size) {
  constexpr size_t kSlice = 1 << 20;
  std::vector<char> left(kSlice), right(kSlice);
  for (int64_t offset = 0; offset < size;) {
    // The last slice is shorter: a size of 1048581 is read as 1048576 bytes, then 5. A size of 0
    // reads nothing and gives 0.
    const size_t want = size_t(std::min<int64_t>(int64_t(kSlice), size - offset));
    const ssize_t l = ReadAt(a, left.data(), want, off_t(offset));
    if (l < 0) return errno;
    const ssize_t r = ReadAt(b, right.data(), want, off_t(offset));
    if (r < 0) return errno;
    if (l != ssize_t(want) || r != l || std::memcmp(left.data(), right.data(), want) != 0) return -1;
    offset += l;
  }
  return 0;
}

bool SameContent(int a, int b) {
  struct stat sa {}, sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  if (CompareContent(a, b, int64_t(sa.st_size)) != 0) return false;
  // Both end where their size said.
  char extra;
  // Reading one byte past the size must give 0; a file that has grown since fstat gives 1.
  return ReadAt(a, &extra, 1, sa.st_size) == 0 && ReadAt(b, &extra, 1, sa.st_size) == 0;
}

bool SameContent(const std::string& a, const TFileIdentity& seenA, const std::string& b,
                 const TFileIdentity& seenB) {
  const TFd fa = OpenSeen(a, seenA);
  if (!fa.Valid()) return false;
  const TFd fb = OpenSeen(b, seenB);
  return fb.Valid() && SameContent(fa.Get(), fb.Get());
}
