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

bool SameContent(int a, int b) {
  struct stat sa {}, sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  constexpr size_t kSlice = 1 << 20;
  std::vector<char> left(kSlice), right(kSlice);
  for (off_t offset = 0;;) {
    const ssize_t l = ReadFull(a, left.data(), kSlice, offset);
    const ssize_t r = ReadFull(b, right.data(), kSlice, offset);
    if (l < 0 || r < 0 || l != r) return false;
    if (l == 0) return offset == sa.st_size;  // both ended where they began
    if (std::memcmp(left.data(), right.data(), size_t(l)) != 0) return false;
    offset += off_t(l);
  }
}

bool SameContent(const std::string& a, const TFileIdentity& seenA, const std::string& b,
                 const TFileIdentity& seenB) {
  const TFd fa = OpenSeen(a, seenA);
  if (!fa.Valid()) return false;
  const TFd fb = OpenSeen(b, seenB);
  return fb.Valid() && SameContent(fa.Get(), fb.Get());
}
