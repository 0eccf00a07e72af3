#include <algorithm>
#include "results/SameContent.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diverse/FileDescriptor.h"

namespace {

// Reads up to size bytes at offset, going on after short reads; the count
// read, or -1.
ssize_t ReadFull(int fd, char* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, buffer + done, size - done, offset + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

TFd OpenSeen(const std::string& path, const TFileIdentity& seen) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !UnchangedSince(seen, IdentityOf(st)))
    return TFd();
  return fd;
}

}  // namespace

int CompareContent(int a, int b, int64_t size) {
  constexpr size_t kSlice = 1 << 20;
  std::vector<char> left(kSlice), right(kSlice);
  for (int64_t offset = 0; offset < size;) {
    const size_t want = size_t(std::min<int64_t>(int64_t(kSlice), size - offset));
    const ssize_t l = ReadFull(a, left.data(), want, off_t(offset));
    if (l < 0) return errno;
    const ssize_t r = ReadFull(b, right.data(), want, off_t(offset));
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
  return ReadFull(a, &extra, 1, sa.st_size) == 0 && ReadFull(b, &extra, 1, sa.st_size) == 0;
}

bool SameContent(const std::string& a, const TFileIdentity& seenA, const std::string& b,
                 const TFileIdentity& seenB) {
  const TFd fa = OpenSeen(a, seenA);
  if (!fa.Valid()) return false;
  const TFd fb = OpenSeen(b, seenB);
  return fb.Valid() && SameContent(fa.Get(), fb.Get());
}
