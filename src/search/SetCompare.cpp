#include "search/SetCompare.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "search/Checksum.h"
#include "search/ContentReadAhead.h"
#include "search/ContentSplit.h"
#include "search/Crc32.h"
#include "search/DiskKind.h"
#include "search/FileAccess.h"
#include "search/FirstBlock.h"

namespace {

// Sets of files compared in step keep at most this many open between
// slices, and at most this share of the descriptors the process may open.
constexpr size_t kMaxOpenMembers = 64;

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

}  // namespace

class TSetComparer::TImpl {
 public:
  // bytes counts what is read, and what a file leaving early leaves unread.
  TImpl(TFileList& list, TFolderCache& folders, TPumpTimer& timer, TPumpTimer::TByteCount& bytes,
               size_t maxOpen)
      : List_(list), Folders_(folders), Timer_(timer), Bytes_(bytes), MaxOpen_(maxOpen) {}

  void SetReadAhead(TContentReadAhead* readAhead) { ReadAhead_ = readAhead; }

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
    bool AskedAhead = false;        // for a descriptor a helper opened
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
    if (!member.Fd.Valid() && ReadAhead_ && !member.AskedAhead) {
      // Opened by a helper as OpenScanned below would open it.
      member.AskedAhead = true;
      member.Fd = ReadAhead_->TakeOpened(f, uint32_t(member.Index));
      struct stat st;
      if (member.Fd.Valid() && (::fstat(member.Fd.Get(), &st) != 0 || !SameFile(item.Identity, IdentityOf(st))))
        member.Fd.Reset();
      member.Ahead = 0;
    }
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
  TContentReadAhead* ReadAhead_ = nullptr;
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

TSetComparer::TSetComparer(TFileList& list, TFolderCache& folders, TPumpTimer& timer,
                           TPumpTimer::TByteCount& bytes, size_t maxOpen)
    : Impl_(std::make_unique<TImpl>(list, folders, timer, bytes, maxOpen)) {}

TSetComparer::~TSetComparer() = default;

void TSetComparer::SetReadAhead(TContentReadAhead* readAhead) { Impl_->SetReadAhead(readAhead); }

void TSetComparer::Compare(const std::vector<uint32_t>& set, const TDrop& drop, const TIdentical& identical,
                           uint32_t& nextClass) {
  Impl_->Compare(set, drop, identical, nextClass);
}

size_t MaxOpenFiles() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return kMaxOpenMembers;
  return std::min<size_t>(kMaxOpenMembers, size_t(rl.rlim_cur / 8));
}
