#include "search/Checksum.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <fcntl.h>
#include <isa-l/crc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "search/ContentSplit.h"
#include "search/FileAccess.h"

namespace {

struct TCrcTable {
  uint32_t Entry[256];
  TCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      Entry[i] = c;
    }
  }
};

const TCrcTable& Table() {
  static const TCrcTable table;
  return table;
}

int ClampToInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

// Reads of large files go through a buffer of this size.
constexpr size_t kReadSliceSize = 1048576;
static_assert(kReadBlockSize % kReadSliceSize == 0);

}  // namespace

void MakeCRCTable() { (void)Table(); }

const uint32_t* CRCTable() { return Table().Entry; }

uint32_t UpdateCRC32(uint32_t r, const void* buf, size_t len) {
  if (!buf || len == 0) return r;
  const uint32_t* entry = Table().Entry;
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  for (size_t i = 0; i < len; ++i) r = (r >> 8) ^ entry[(r ^ p[i]) & 0xFF];
  return r;
}

uint32_t UpdateCRC32Fast(uint32_t r, const void* buf, size_t len) {
  if (!buf || len == 0) return r;
  // ISA-L inverts on entry and exit; our register is kept uninverted.
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  while (len > 0) {
    uint64_t part = std::min<size_t>(len, size_t(1) << 30);
    r = ~crc32_gzip_refl(~r, p, part);
    p += part;
    len -= size_t(part);
  }
  return r;
}

namespace {

// Carries register r over the file open as fd from offset to its end, read
// in slices, with one pump call per kReadBlockSize bytes (and after the
// last bytes) and timed ones in between. False when a read fails.
bool CrcToEnd(int fd, char* slice, uint32_t& r, off_t& offset, TPumpTimer& timer) {
  size_t unpumped = 0;
  for (;;) {
    const ssize_t got = ReadAt(fd, slice, kReadSliceSize, offset);
    if (got < 0) return false;
    r = UpdateCRC32Fast(r, slice, size_t(got));
    offset += got;
    unpumped += size_t(got);
    const bool end = size_t(got) < kReadSliceSize;
    if (unpumped > 0 && (unpumped >= kReadBlockSize || end)) {
      unpumped = 0;
      timer.Pump();
    } else {
      timer.Tick();
    }
    if (end) return true;
  }
}

}  // namespace

int64_t FileCRC(const std::string& fullName, TSearchProgress& progress) {
  struct stat st;
  if (::lstat(fullName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kChecksumUnreadable;
  TFileIdentity expected = IdentityOf(st);
  TFd fd = OpenRegularFile(AT_FDCWD, fullName.c_str(), &expected, st);
  if (!fd.Valid()) return kChecksumUnreadable;
  std::unique_ptr<char[]> slice(new (std::nothrow) char[kReadSliceSize]);
  if (!slice) return kChecksumUnreadable;
  TPumpTimer timer(progress);
  uint32_t r = kCrcStart;
  off_t offset = 0;
  if (!CrcToEnd(fd.Get(), slice.get(), r, offset, timer)) return kChecksumUnreadable;
  return int64_t(r);
}

namespace {

enum : uint8_t { kUnread, kFinal, kPartial, kDropped };

// Opens item for reading when it is still the file the walk saw: the same
// regular file, of the same size. The first read of a file (refresh) takes
// its identity as it is then; any later read, for a comparison under way,
// needs it unchanged since (a file rewritten meanwhile is "changed").
// error: 0 when the file is gone or changed, else why it cannot be opened.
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

std::function<void()> gAfterFirstBlocks;

}  // namespace

int UnreadableError(const TFileItem& item, int openError) {
  struct stat st;
  if (::lstat(item.FullName().c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  if (!S_ISREG(st.st_mode) || !SameFile(item.Identity, IdentityOf(st)) || int64_t(st.st_size) != item.Size)
    return 0;
  // Still the file seen: the open itself failed, unless it raced a change.
  return openError == EINTR ? 0 : openError;
}

void SetAfterFirstBlocksForTesting(std::function<void()> hook) { gAfterFirstBlocks = std::move(hook); }

int ReadSmallFile(TFileItem& item, TFolderCache& folders, char* buf) {
  if (item.Size <= 0 || item.Size > int64_t(kPrefixSize)) return 0;
  struct stat st;
  int error = 0;
  TFd fd = OpenScanned(item, folders, st, error, true);
  // One byte more than expected tells a file that has grown.
  const ssize_t got = fd.Valid() ? ReadAtLeast(fd.Get(), buf, size_t(item.Size) + 1, size_t(item.Size), 0) : -1;
  if (fd.Valid() && got < 0) error = errno ? errno : EIO;
  // A file that cannot be read stays unread: step 2 tries it once more,
  // and reports it.
  if (error) {
    item.Checksum = kChecksumNotComputed;
    return error;
  }
  item.Checksum = got == item.Size ? int64_t(UpdateCRC32Fast(kCrcStart, buf, size_t(got))) : kChecksumUnreadable;
  return 0;
}

namespace {

// The first read of a file: a file that fits in it gets its key (kFinal),
// a larger one the register of its prefix (kPartial). blocks is the number
// of blocks read (0 or 1); error, for a file dropped, why it could not be
// read (0: gone or changed).
uint8_t ReadFirstBlock(TFileItem& item, TFolderCache& folders, char* buf, uint32_t& prefixCrc,
                       uint32_t& physical, int& blocks, int& error) {
  blocks = 0;
  error = 0;
  if (item.Size == 0) {
    item.Checksum = kCrcStart;
    return kFinal;
  }
  if (item.Size <= int64_t(kPrefixSize)) {
    if (!IsReadEarly(item)) error = ReadSmallFile(item, folders, buf);
    if (item.Checksum < 0) return kDropped;
    blocks = 1;
    return kFinal;
  }
  struct stat st;
  TFd fd = OpenScanned(item, folders, st, error, true);
  if (!fd.Valid()) return kDropped;
  // Most large files are read no further: no read-ahead past the block.
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
  const ssize_t got = ReadAt(fd.Get(), buf, kPrefixSize, 0);
  if (got < 0) error = errno ? errno : EIO;
  if (got != ssize_t(kPrefixSize)) return kDropped;
  prefixCrc = UpdateCRC32Fast(kCrcStart, buf, kPrefixSize);
  physical = PhysicalBlock(fd.Get(), kPrefixSize);
  blocks = 1;
  return kPartial;
}

// Sets of files compared in step keep at most this many open between
// slices, and at most this share of the descriptors the process may open.
constexpr size_t kMaxOpenMembers = 64;

size_t MaxOpenFiles() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return kMaxOpenMembers;
  return std::min<size_t>(kMaxOpenMembers, size_t(rl.rlim_cur / 8));
}

// Memory for the slices of one set compared in step, and the bounds of
// one slice. A set holds at most about kSetBudget + 2 * kMaxSlice bytes of
// buffers (TContentSplitter), and some sixty bytes a file.
constexpr size_t kSetBudget = 2 * 1048576;
constexpr size_t kMaxSlice = 1048576;
static_assert(kSetBudget >= kMaxSlice);
// The bytes of a set asked for ahead of the slices being read (in the page
// cache, not in the process), and the bounds for one file.
constexpr size_t kAheadBudget = 32 * 1048576;
constexpr size_t kMaxAhead = 16 * 1048576;

// Registers over runs of zero bytes, to carry a register across a block
// whose own register is known.
const char kZeros[kPrefixSize] = {};

// The stretches of a file compared in step, in the order compared.
enum class TStretch : uint8_t {
  kTail,    // the last block, first: where files of one prefix most often differ
  kHead,    // the first block, read once before to rule files out, now compared
  kMiddle,  // the slices between
};

// Compares the large files of one set (same size, same prefix key) in
// step, every byte: the last block of each, the first block (read once
// before, normally still in the page cache), then the bytes between, slice
// by slice. A file stops being read as soon as it differs from every other
// file of the set; it then leaves the list without a key. So does a file
// whose identity moves while it is compared (each read is followed by a
// look at its status), and one that cannot be read, which is reported.
// Files that stay identical to the end get their key from the bytes read
// for the comparison, and a content class shared by the identical ones.
// Every byte past the first block is read once from disk (a second time
// only when many files of a set share a hash of a slice, from the page
// cache).
class TSetComparer {
 public:
  // bytes counts what is read, and what a file leaving early leaves unread.
  TSetComparer(TFileList& list, TFolderCache& folders, TPumpTimer& timer, TPumpTimer::TByteCount& bytes,
               size_t maxOpen)
      : List_(list), Folders_(folders), Timer_(timer), Bytes_(bytes), MaxOpen_(maxOpen) {}

  // drop(i) for every file that leaves; identical(i, key, contentClass)
  // for every file of a class of two or more, once all are complete.
  // Each class of identical files takes the next number of nextClass.
  template <class TDrop, class TIdentical>
  void Compare(const std::vector<uint32_t>& set, TDrop&& drop, TIdentical&& identical, uint32_t& nextClass) {
    const size_t m = set.size();
    const int64_t size = List_[set.front()].Size;
    const int64_t tailStart = std::max<int64_t>(int64_t(kPrefixSize), size - int64_t(kPrefixSize));
    const size_t tailLen = size_t(size - tailStart);
    const size_t slice = std::clamp(kSetBudget / m, kPrefixSize, kMaxSlice);
    // The last block is read with one byte more.
    TContentSplitter splitter(std::max(slice, tailLen + 1), kSetBudget);
    KeepOpen_ = m <= MaxOpen_;
    OwnReadAhead_ = Spins(List_[set.front()].Identity.Device);
    Ahead_ = std::clamp(kAheadBudget / m, slice, kMaxAhead);
    TailStart_ = tailStart;
    Members_.clear();
    Members_.resize(m);
    for (size_t f = 0; f < m; ++f) Members_[f].Index = set[f];
    TContentClasses classes(1);
    for (size_t f = 0; f < m; ++f) classes[0].push_back(f);

    // Leaving the set: the work done on the file counts as a unit.
    auto leave = [&](size_t f, bool pump) {
      TMember& member = Members_[f];
      member.Fd.Reset();
      Bytes_.ToRead -= size - int64_t(kPrefixSize) - member.Read;
      if (pump && member.Unpumped > 0) {
        member.Unpumped = 0;
        Timer_.Pump();
      }
      drop(member.Index);
    };
    // Reads [offset, offset + len) of every file still in a class and
    // splits the classes by what they read.
    auto step = [&](int64_t offset, size_t len, TStretch stretch) {
      splitter.Split(
          classes, len,
          [&](size_t f, char* buf) {
            if (Read(f, buf, offset, len, stretch, true)) return true;
            leave(f, false);
            return false;
          },
          [&](size_t f, char* buf) {
            if (Read(f, buf, offset, len, stretch, false)) return true;
            leave(f, false);
            return false;
          },
          [&](const std::vector<size_t>& files, const char* bytes) {
            // Files of one class hold the same register: it is carried
            // over their common bytes once.
            if (stretch == TStretch::kTail) {
              const uint32_t crc = UpdateCRC32Fast(0, bytes, len);
              for (size_t f : files) Members_[f].TailCrc = crc;
            } else {
              const uint32_t r = UpdateCRC32Fast(Members_[files.front()].Register, bytes, len);
              for (size_t f : files) Members_[f].Register = r;
            }
          },
          [&](size_t f) { leave(f, true); });
    };

    try {
      step(tailStart, tailLen, TStretch::kTail);
      if (!classes.empty()) step(0, kPrefixSize, TStretch::kHead);
      for (int64_t offset = int64_t(kPrefixSize); offset < tailStart && !classes.empty();) {
        const size_t len = size_t(std::min<int64_t>(int64_t(slice), tailStart - offset));
        step(offset, len, TStretch::kMiddle);
        offset += int64_t(len);
      }
    } catch (...) {
      Members_.clear();
      throw;
    }
    for (const auto& members : classes) {
      for (size_t f : members) {
        TMember& member = Members_[f];
        member.Fd.Reset();
        if (member.Unpumped > 0) {
          member.Unpumped = 0;
          Timer_.Pump();
        }
        // The register carried over the last block, from its own register.
        const uint32_t key = UpdateCRC32Fast(member.Register, kZeros, tailLen) ^ member.TailCrc;
        identical(member.Index, key, nextClass);
      }
      ++nextClass;
    }
    Members_.clear();
  }

 private:
  struct TMember {
    size_t Index = 0;
    uint32_t Register = kCrcStart;  // over the first block and the slices read so far
    uint32_t TailCrc = 0;           // over the last block alone, from 0
    size_t Unpumped = 0;            // bytes read since this file's last pump
    int64_t Read = 0;               // bytes read past the first block
    int64_t Ahead = 0;              // read-ahead asked for up to here
    TFd Fd;
  };

  // One stretch of file f into buf (first: the read that counts; else the
  // same bytes read again to be compared); the last block is asked for
  // with one byte more, which tells a file that has grown. False when the
  // file is no longer what the walk saw, has changed since its first read,
  // or cannot be read (then reported).
  bool Read(size_t f, char* buf, int64_t offset, size_t len, TStretch stretch, bool first) {
    TMember& member = Members_[f];
    TFileItem& item = List_[member.Index];
    if (!member.Fd.Valid()) {
      struct stat st;
      int error = 0;
      member.Fd = OpenScanned(item, Folders_, st, error, false);
      if (!member.Fd.Valid() && KeepOpen_ && (error == EMFILE || error == ENFILE)) {
        // Out of descriptors: this set's files are opened for each slice.
        KeepOpen_ = false;
        for (auto& other : Members_) other.Fd.Reset();
        member.Fd = OpenScanned(item, Folders_, st, error, false);
      }
      if (!member.Fd.Valid()) {
        if (error) Timer_.Progress().FileUnreadable(item.FullName(), error);
        Timer_.Tick();
        return false;
      }
      // On a spinning disk the slices to come are asked for in large
      // pieces, so the files read in step cost few seeks, and no further
      // than the comparison needs. Elsewhere the kernel's own read-ahead
      // is cheaper per byte; it may run a window past the point where a
      // file turns out different.
      if (OwnReadAhead_) ::posix_fadvise(member.Fd.Get(), 0, 0, POSIX_FADV_RANDOM);
      member.Ahead = 0;
    }
    const int fd = member.Fd.Get();
    const ssize_t got = stretch == TStretch::kTail ? ReadAtLeast(fd, buf, len + 1, len, off_t(offset))
                                                   : ReadAt(fd, buf, len, off_t(offset));
    const int error = got < 0 ? (errno ? errno : EIO) : 0;
    // The bytes count only if the file did not move while they were read.
    struct stat now;
    const bool unchanged = got >= 0 && ::fstat(fd, &now) == 0 &&
                           UnchangedSince(item.Identity, IdentityOf(now));
    if (!KeepOpen_) member.Fd.Reset();
    if (error) Timer_.Progress().FileUnreadable(item.FullName(), error);
    if (got != ssize_t(len) || !unchanged || !first) {
      Timer_.Tick();
      return got == ssize_t(len) && unchanged;
    }
    if (stretch == TStretch::kHead) {
      // Read and counted before; now most likely from the page cache.
      Timer_.Tick();
      return true;
    }
    if (stretch == TStretch::kMiddle) {
      // Keeps the next slices of this file in flight while the others are
      // read and compared.
      const int64_t want = std::min(offset + int64_t(len) + int64_t(Ahead_), TailStart_);
      const int64_t from = std::max(member.Ahead, offset + int64_t(len));
      if (OwnReadAhead_ && want > from && member.Fd.Valid()) {
        ::posix_fadvise(member.Fd.Get(), off_t(from), off_t(want - from), POSIX_FADV_WILLNEED);
        member.Ahead = want;
      }
    }
    // One pump per kReadBlockSize bytes of the file, as when read alone.
    member.Read += int64_t(len);
    Bytes_.Done += int64_t(len);
    member.Unpumped += len;
    if (member.Unpumped < kReadBlockSize) Timer_.Tick();
    for (; member.Unpumped >= kReadBlockSize; member.Unpumped -= kReadBlockSize) Timer_.Pump();
    return true;
  }

  TFileList& List_;
  TFolderCache& Folders_;
  TPumpTimer& Timer_;
  TPumpTimer::TByteCount& Bytes_;
  const size_t MaxOpen_;
  // Whether device is on a spinning disk, asked once for each device.
  bool Spins(dev_t device) {
    for (const auto& [known, spins] : Rotational_)
      if (known == device) return spins;
    Rotational_.emplace_back(device, IsRotational(device));
    return Rotational_.back().second;
  }

  bool KeepOpen_ = true;
  bool OwnReadAhead_ = true;
  std::vector<std::pair<dev_t, bool>> Rotational_;
  size_t Ahead_ = 0;
  int64_t TailStart_ = 0;
  std::vector<TMember> Members_;
};

// Lists shorter than this are read by the calling thread alone.
constexpr size_t kMinItemsForHelpers = 64;
constexpr size_t kBatch = 16;

}  // namespace

int DefaultReadThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores >= 2 ? 2 : 1;
}

bool IsRotational(dev_t device) {
  char path[128];
  std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u", major(device), minor(device));
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  // A virtual machine's disk says it spins unless its host tells it
  // otherwise, which hosts seldom do: not to be trusted.
  if (std::strstr(target, "/virtio") || std::strstr(target, "/xen") || std::strstr(target, "/vbd-")) return false;
  // A partition has no queue of its own: its disk's is one folder up.
  for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
    std::string file = std::string(path) + queue;
    TFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    char c = 0;
    if (fd.Valid() && ::read(fd.Get(), &c, 1) == 1) return c == '1';
  }
  return false;
}

int ReadThreadsFor(dev_t device) {
  if (IsRotational(device)) return DefaultReadThreads();
  // The threads mostly wait on the disk: as many as keep its queue full
  // (about 32 requests), more on many cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return int(std::clamp(4 * cores, 32u, 64u));
}

void ComputeChecksums(TFileList& list, TSearchProgress& progress, int threads) {
  const size_t n = list.size();
  progress.SetRange(ClampToInt(n));

  std::vector<uint8_t> state(n, kUnread);
  std::vector<uint32_t> prefixCrc(n, 0);
  std::vector<uint32_t> physical(n, UINT32_MAX);  // of the byte after the prefix
  std::vector<int> errors(n, 0);                  // why a file could not be read, by any thread
  auto drop = [&](size_t i) { state[i] = kDropped; };
  // Removes the dropped items in one pass; also run when a stop unwinds.
  auto compact = [&] {
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
      if (state[i] == kDropped) continue;
      if (w != i) list[w] = std::move(list[i]);
      ++w;
    }
    list.resize(w);
  };

  size_t done = 0;
  auto finished = [&] { progress.SetPosition(ClampToInt(++done)); };
  TPumpTimer timer(progress);
  // At most every byte: every first block, then the rest of each large file
  // (each shares its size with another after DropUniqueSizes). The figure
  // shrinks once the first blocks tell which files go on to be compared.
  TPumpTimer::TByteCount bytes;
  for (const TFileItem& item : list) bytes.ToRead += std::max<int64_t>(item.Size, 0);
  timer.CountBytes(&bytes);

  try {
    // Every file once, its first block only. Helper threads may share the
    // work; the pump and the bar stay with the calling thread, which makes
    // one pump call for every block read by anyone.
    if (threads <= 0) threads = n < kMinItemsForHelpers ? 1 : ReadThreadsFor(list[0].Identity.Device);
    std::atomic<size_t> next{0}, blocksRead{0}, finals{0};
    std::atomic<int64_t> firstBytes{0};
    std::atomic<bool> stop{false};
    size_t pumped = 0;
    std::exception_ptr helperError;
    std::mutex errorMutex;
    auto processBatch = [&](TFolderCache& folders, char* buf, bool pumpEach) {
      const size_t begin = next.fetch_add(kBatch, std::memory_order_relaxed);
      if (begin >= n) return false;
      const size_t end = std::min(n, begin + kBatch);
      for (size_t i = begin; i < end && !stop.load(std::memory_order_relaxed); ++i) {
        uint32_t crc = 0;
        uint32_t where = UINT32_MAX;
        int blocks = 0;
        uint8_t result = ReadFirstBlock(list[i], folders, buf, crc, where, blocks, errors[i]);
        prefixCrc[i] = crc;
        physical[i] = where;
        state[i] = result;
        if (result == kFinal) finals.fetch_add(1, std::memory_order_relaxed);
        if (blocks) {
          firstBytes.fetch_add(result == kPartial ? int64_t(kPrefixSize) : list[i].Size,
                               std::memory_order_relaxed);
          blocksRead.fetch_add(1, std::memory_order_release);
        }
        if (pumpEach) {
          // Caller's thread: settle the pumps owed so far.
          const size_t owed = blocksRead.load(std::memory_order_acquire);
          bytes.Done = firstBytes.load(std::memory_order_relaxed);
          progress.SetPosition(ClampToInt(finals.load(std::memory_order_relaxed)));
          while (pumped < owed) {
            ++pumped;
            timer.Pump();
          }
          timer.Tick();
        }
      }
      return true;
    };
    {
      // The buffers are taken here, so that no helper allocates (each
      // thread that does gets a heap of its own, which stays).
      const std::unique_ptr<char[]> buffers(new char[size_t(threads) * (kPrefixSize + 1)]);
      std::vector<std::jthread> helpers;  // joined when the block ends
      for (int t = 1; t < threads; ++t) {
        // Without a helper (none could be started) the work is just slower.
        try {
          helpers.emplace_back([&, buf = buffers.get() + size_t(t) * (kPrefixSize + 1)] {
            try {
              TFolderCache folders;
              while (!stop.load(std::memory_order_relaxed) && processBatch(folders, buf, false)) {
              }
            } catch (...) {
              std::lock_guard<std::mutex> lock(errorMutex);
              helperError = std::current_exception();
              stop = true;
            }
          });
        } catch (const std::system_error&) {
          break;
        }
      }
      try {
        TFolderCache folders;
        while (!stop.load(std::memory_order_relaxed) && processBatch(folders, buffers.get(), true)) {
        }
      } catch (...) {
        stop = true;  // the helpers leave their batch; join waits for them
        throw;
      }
    }
    if (helperError) std::rethrow_exception(helperError);
    bytes.Done = firstBytes.load();
    const size_t owed = blocksRead.load();
    while (pumped < owed) {
      ++pumped;
      timer.Pump();
    }
    done = finals.load();
    progress.SetPosition(ClampToInt(done));
    // The files the first pass could not read, told here on the caller's
    // thread, in list order.
    for (size_t i = 0; i < n; ++i) {
      if (errors[i]) progress.FileUnreadable(list[i].FullName(), errors[i]);
    }
    errors = {};
    if (gAfterFirstBlocks) gAfterFirstBlocks();

    // Large files whose (size, prefix) no other file shares are unique.
    struct TPrefixKey {
      int64_t Size;
      uint32_t Crc;
      uint32_t Index;
    };
    std::vector<TPrefixKey> keys;
    for (size_t i = 0; i < n; ++i) {
      if (state[i] == kPartial) keys.push_back({list[i].Size, prefixCrc[i], uint32_t(i)});
      timer.TickSometimes();
    }
    std::sort(keys.begin(), keys.end(), [&](const TPrefixKey& a, const TPrefixKey& b) {
      timer.TickSometimes();
      return a.Size != b.Size ? a.Size < b.Size : a.Crc < b.Crc;
    });
    // The large files of each set that shares size and prefix are compared
    // in step. Sets and their files are read in the order in which they
    // lie on disk, where the file system tells, so a spinning disk seeks
    // less; the result does not depend on it.
    std::vector<std::vector<uint32_t>> sets;
    for (size_t a = 0; a < keys.size();) {
      size_t b = a + 1;
      while (b < keys.size() && keys[b].Size == keys[a].Size && keys[b].Crc == keys[a].Crc) ++b;
      if (b - a == 1) {
        drop(keys[a].Index);
      } else {
        std::vector<uint32_t> set;
        for (size_t k = a; k < b; ++k) set.push_back(keys[k].Index);
        std::sort(set.begin(), set.end(), [&](uint32_t x, uint32_t y) {
          return physical[x] != physical[y] ? physical[x] < physical[y] : x < y;
        });
        sets.push_back(std::move(set));
      }
      a = b;
    }
    keys = {};
    // From here on only the files compared in step are read, to their end.
    bytes.ToRead = bytes.Done;
    for (const auto& set : sets) bytes.ToRead += int64_t(set.size()) * (list[set.front()].Size - int64_t(kPrefixSize));
    std::sort(sets.begin(), sets.end(), [&](const auto& x, const auto& y) {
      return physical[x.front()] != physical[y.front()] ? physical[x.front()] < physical[y.front()]
                                                        : x.front() < y.front();
    });
    physical = {};
    TFolderCache folders;
    TSetComparer comparer(list, folders, timer, bytes, MaxOpenFiles());
    uint32_t nextClass = 1;
    for (const auto& set : sets) {
      comparer.Compare(
          set, [&](size_t i) { drop(i); },
          [&](size_t i, uint32_t key, uint32_t contentClass) {
            list[i].Checksum = int64_t(key);
            list[i].ContentClass = contentClass;
            state[i] = kFinal;
            finished();
          },
          nextClass);
    }
  } catch (...) {
    compact();
    throw;
  }
  compact();
  timer.TellBytes();
}
