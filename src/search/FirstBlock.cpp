#include "search/FirstBlock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "search/Crc32.h"
#include "search/FileAccess.h"

namespace {

// The 4 KiB block of its device where the byte at offset of the file open
// as fd lies, as its file system reports it (FIEMAP); UINT32_MAX when it
// does not tell or lies beyond 16 TiB.
uint32_t PhysicalBlock(int fd, uint64_t offset) {
  // The map with room for one extent after it.
  alignas(struct fiemap) unsigned char request[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
  auto* map = reinterpret_cast<struct fiemap*>(request);
  map->fm_start = offset;
  map->fm_length = 1;
  map->fm_extent_count = 1;
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return UINT32_MAX;
  const struct fiemap_extent& extent = map->fm_extents[0];
  if (extent.fe_logical > offset) return UINT32_MAX;
  return uint32_t(std::min<uint64_t>((extent.fe_physical + (offset - extent.fe_logical)) >> 12, UINT32_MAX));
}

}  // namespace

TFd OpenScanned(TFileItem& item, TFolderCache& folders, struct stat& st, int& error, bool refresh) {
  error = 0;
  errno = 0;
  const int dirFd = folders.FolderFd(item.Path);
  TFd fd = dirFd < 0 ? TFd() : OpenRegularFile(dirFd, item.Name.c_str(), &item.Identity, st);
  if (!fd.Valid()) {
    error = UnreadableError(item, errno);
    return fd;
  }
  if (int64_t(st.st_size) != item.Size || (!refresh && !UnchangedSince(item.Identity, IdentityOf(st))))
    return TFd();
  if (refresh) item.Identity = IdentityOf(st);
  return fd;
}

int UnreadableError(const TFileItem& item, int openError) {
  struct stat st;
  if (::lstat(item.FullName().c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  if (!S_ISREG(st.st_mode) || !SameFile(item.Identity, IdentityOf(st)) || int64_t(st.st_size) != item.Size)
    return 0;
  // Still the file seen: the open itself failed, unless it raced a change.
  return openError == EINTR ? 0 : openError;
}

int ReadSmallFile(TFileItem& item, TFolderCache& folders, char* buf, TPipeReader* pipe) {
  if (item.Size <= 0 || item.Size > int64_t(kPrefixSize)) return 0;
  struct stat st;
  int error = 0;
  TFd fd = OpenScanned(item, folders, st, error, true);
  // One byte more than expected tells a file that has grown.
  uint32_t crc = kCrcStart;
  const size_t size = size_t(item.Size);
  ssize_t got = -1;
  if (fd.Valid() && pipe)
    got = pipe->ReadAtLeast(fd.Get(), size + 1, size, 0, [&](const char* p, size_t n) {
      // The byte past the size only tells that the file grew.
      crc = UpdateCRC32Fast(crc, p, n);
    });
  else if (fd.Valid())
    got = ReadAtLeast(fd.Get(), buf, size + 1, size, 0);
  if (got == item.Size && !pipe) crc = UpdateCRC32Fast(kCrcStart, buf, size);
  if (fd.Valid() && got < 0) error = errno ? errno : EIO;
  // A file that cannot be read stays unread: step 2 tries it once more,
  // and reports it.
  if (error) {
    item.Checksum = kChecksumNotComputed;
    return error;
  }
  item.Checksum = got == item.Size ? int64_t(crc) : kChecksumUnreadable;
  return 0;
}

uint8_t ReadFirstBlock(TFileItem& item, TFolderCache& folders, char* buf, uint32_t& prefixCrc,
                       uint32_t& physical, int& blocks, int& error, TPipeReader* pipe) {
  blocks = 0;
  error = 0;
  if (item.Size == 0) {
    item.Checksum = kCrcStart;
    return kFinal;
  }
  if (item.Size <= int64_t(kPrefixSize)) {
    if (!IsReadEarly(item)) error = ReadSmallFile(item, folders, buf, pipe);
    if (item.Checksum < 0) return kDropped;
    blocks = 1;
    return kFinal;
  }
  struct stat st;
  TFd fd = OpenScanned(item, folders, st, error, true);
  if (!fd.Valid()) return kDropped;
  // Most large files are read no further: no read-ahead past the block.
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
  uint32_t crc = kCrcStart;
  const ssize_t got =
      pipe ? pipe->ReadAtLeast(fd.Get(), kPrefixSize, kPrefixSize, 0,
                               [&](const char* p, size_t n) { crc = UpdateCRC32Fast(crc, p, n); })
           : ReadAt(fd.Get(), buf, kPrefixSize, 0);
  if (got < 0) error = errno ? errno : EIO;
  if (got != ssize_t(kPrefixSize)) return kDropped;
  prefixCrc = pipe ? crc : UpdateCRC32Fast(kCrcStart, buf, kPrefixSize);
  physical = PhysicalBlock(fd.Get(), kPrefixSize);
  blocks = 1;
  return kPartial;
}
