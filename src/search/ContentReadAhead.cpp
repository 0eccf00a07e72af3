#include "search/ContentReadAhead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/Crc32.h"
#include "search/DiskKind.h"
#include "search/FileAccess.h"
#include "search/FirstBlock.h"

namespace {

// A helper's way of having bytes read into the page cache without taking
// them into the process: spliced from the file into a pipe of up to
// kPipeBytes (the share then gets requests as large as for a read of that
// size) and from the pipe to /dev/null. Where a file system cannot splice,
// the bytes are read through a small buffer on the stack instead.
constexpr int kPipeBytes = 1 << 20;
constexpr size_t kStackPiece = 1024;

class TCacheWarmer {
 public:
  TCacheWarmer() : Null_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    int fds[2];
    if (!Null_.Valid() || ::pipe2(fds, O_CLOEXEC) != 0) return;
    In_.Reset(fds[1]);
    Out_.Reset(fds[0]);
    ::fcntl(In_.Get(), F_SETPIPE_SZ, kPipeBytes);  // else the size it has
    const int size = ::fcntl(In_.Get(), F_GETPIPE_SZ);
    PipeBytes_ = size > 0 ? size_t(size) : 0;
  }

  // Has bytes [from, to) of the file open as fd read; false when it could
  // not be read to the end.
  bool Warm(int fd, off_t from, off_t to, const std::atomic<bool>& stop) {
    while (from < to && !stop.load(std::memory_order_relaxed)) {
      const size_t want = size_t(std::min<int64_t>(int64_t(to - from), int64_t(PipeBytes_ ? PipeBytes_ : kStackPiece)));
      ssize_t got = -1;
      if (PipeBytes_) {
        loff_t offset = from;
        got = ::splice(fd, &offset, In_.Get(), nullptr, want, SPLICE_F_MOVE);
        if (got > 0 && !Drain(size_t(got))) PipeBytes_ = 0;  // a pipe that cannot be emptied is let go
        if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
          PipeBytes_ = 0;
          continue;
        }
      } else {
        char piece[kStackPiece];
        got = ::pread(fd, piece, want, from);
      }
      if (got <= 0) return false;
      from += got;
    }
    return from >= to;
  }

 private:
  bool Drain(size_t bytes) {
    while (bytes > 0) {
      const ssize_t sent = ::splice(Out_.Get(), nullptr, Null_.Get(), nullptr, bytes, SPLICE_F_MOVE);
      if (sent <= 0) return false;
      bytes -= size_t(sent);
    }
    return true;
  }

  TFd Null_, In_, Out_;
  size_t PipeBytes_ = 0;
};

// The register of bytes [from, to) of the file open as fd, read through a
// small buffer (from the page cache, once warmed); false when unreadable.
bool RegisterOf(int fd, off_t from, off_t to, uint32_t& r) {
  char piece[kStackPiece];
  r = kCrcStart;
  while (from < to) {
    const ssize_t got = ::pread(fd, piece, size_t(std::min<int64_t>(int64_t(to - from), int64_t(sizeof piece))), from);
    if (got <= 0) return false;
    r = UpdateCRC32Fast(r, piece, size_t(got));
    from += got;
  }
  return true;
}

struct TSetSlot {
  enum : uint8_t { kWaiting, kBusy, kDone } State = kWaiting;
  std::vector<TFd> Fds;  // by file of the set; invalid where none was opened
};

}  // namespace

struct TContentReadAhead::TImpl {
  const TFileList& List;
  const std::vector<std::vector<uint32_t>>& Sets;
  std::vector<int64_t> SetBytes;  // of each set, past the first block
  const size_t MaxOpen = MaxOpenAhead();

  std::mutex Mutex;
  std::condition_variable Changed;
  std::vector<TSetSlot> Slots;
  size_t Current = 0;      // the set the comparison is on
  size_t Next = 0;         // the next set for a helper
  int64_t BytesAhead = 0;  // of the sets from Current up to Next
  size_t OpenAhead = 0;    // descriptors held for those sets
  bool Stopping = false;
  std::atomic<bool> StopNow{false};  // Stopping, for the helpers' reads
  std::vector<std::thread> Helpers;

  TImpl(const TFileList& list, const std::vector<std::vector<uint32_t>>& sets)
      : List(list), Sets(sets), Slots(sets.size()) {
    SetBytes.reserve(sets.size());
    for (const auto& set : sets)
      SetBytes.push_back(int64_t(set.size()) * std::max<int64_t>(0, list[set.front()].Size - int64_t(kPrefixSize)));
  }

  // Whether set j may be read now, ahead of the comparison.
  bool InWindow(size_t j) const {
    if (j == Current) return false;  // the comparison reads it itself
    if (j - Current > kSetsAhead) return false;
    // One set at least, whatever its size.
    if (j == Current + 1) return true;
    return BytesAhead + SetBytes[j] <= kBytesAhead && OpenAhead + Sets[j].size() <= MaxOpen;
  }

  void HelperLoop() {
    TCacheWarmer warmer;
    TFolderCache folders;
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      // The next set a helper may take: never the one being compared.
      auto next = [&] { return std::max(Next, Current + 1); };
      Changed.wait(lock, [&] { return Stopping || next() >= Sets.size() || InWindow(next()); });
      if (Stopping || next() >= Sets.size()) return;
      Next = next();
      const size_t j = Next++;
      Slots[j].State = TSetSlot::kBusy;
      BytesAhead += SetBytes[j];
      OpenAhead += Sets[j].size();
      lock.unlock();
      std::vector<TFd> fds = ReadSet(Sets[j], folders, warmer);
      lock.lock();
      if (j < Current) {
        // The comparison went past it meanwhile.
        lock.unlock();
        fds.clear();
        lock.lock();
      } else {
        Slots[j].Fds = std::move(fds);
      }
      Slots[j].State = TSetSlot::kDone;
      Changed.notify_all();
    }
  }

  bool Stopped() const { return StopNow.load(std::memory_order_relaxed); }

  // Opens the files of set, reads their last block and has the rest of
  // those that share it with another read into the page cache.
  std::vector<TFd> ReadSet(const std::vector<uint32_t>& set, TFolderCache& folders, TCacheWarmer& warmer) {
    std::vector<TFd> fds(set.size());
    const TFileItem& first = List[set.front()];
    if (!IsNetworkDevice(first.Identity.Device)) return fds;
    const int64_t size = first.Size;
    const off_t tailStart = off_t(std::max<int64_t>(int64_t(kPrefixSize), size - int64_t(kPrefixSize)));
    std::vector<uint32_t> tails(set.size(), 0);
    std::vector<uint8_t> tailRead(set.size(), 0);
    for (size_t f = 0; f < set.size() && !Stopped(); ++f) {
      struct stat st;
      int error = 0;
      // Only read: an item is not written when it is opened for a
      // comparison (not refreshed).
      fds[f] = OpenScanned(const_cast<TFileItem&>(List[set[f]]), folders, st, error, false);
      if (!fds[f].Valid()) continue;
      if (warmer.Warm(fds[f].Get(), tailStart, off_t(size), StopNow) &&
          RegisterOf(fds[f].Get(), tailStart, off_t(size), tails[f]))
        tailRead[f] = 1;
    }
    // Of a set larger than the bound, the start of each file alone: the
    // comparison may find the files different early on, and reads the
    // rest itself.
    const off_t warmEnd = std::min<off_t>(
        tailStart, off_t(std::max<int64_t>(int64_t(kPrefixSize), kBytesAhead / int64_t(set.size()))));
    for (size_t f = 0; f < set.size() && !Stopped(); ++f) {
      if (!tailRead[f]) continue;
      bool shared = false;
      for (size_t g = 0; g < set.size() && !shared; ++g) shared = g != f && tailRead[g] && tails[g] == tails[f];
      // The first block (read before, but a share may have let it go when
      // the file was opened again), then the bytes between.
      if (shared) warmer.Warm(fds[f].Get(), 0, warmEnd, StopNow);
    }
    return fds;
  }
};

TContentReadAhead::TContentReadAhead(const TFileList& list, const std::vector<std::vector<uint32_t>>& sets)
    : Impl_(std::make_unique<TImpl>(list, sets)) {
  bool any = false;
  for (const auto& set : sets) any = any || IsNetworkDevice(list[set.front()].Identity.Device);
  if (!any) return;
  for (int t = 0; t < kThreads && size_t(t) + 1 < sets.size(); ++t) {
    try {
      Impl_->Helpers.emplace_back([impl = Impl_.get()] { impl->HelperLoop(); });
    } catch (const std::system_error&) {
      break;  // fewer helpers: the comparison reads for itself
    }
  }
}

TContentReadAhead::~TContentReadAhead() {
  {
    std::lock_guard<std::mutex> lock(Impl_->Mutex);
    Impl_->Stopping = true;
    Impl_->StopNow = true;
  }
  Impl_->Changed.notify_all();
  for (std::thread& helper : Impl_->Helpers) helper.join();
}

void TContentReadAhead::Begin(size_t k, const std::function<void()>& tick) {
  TImpl& impl = *Impl_;
  std::unique_lock<std::mutex> lock(impl.Mutex);
  if (impl.Helpers.empty()) return;
  std::vector<TFd> done;  // closed outside the lock
  for (size_t j = impl.Current; j < k && j < impl.Slots.size(); ++j) {
    if (j >= impl.Current + 1 && j < impl.Next) {
      impl.BytesAhead -= impl.SetBytes[j];
      impl.OpenAhead -= impl.Sets[j].size();
    }
    for (TFd& fd : impl.Slots[j].Fds) done.push_back(std::move(fd));
    impl.Slots[j].Fds.clear();
  }
  if (k > impl.Current && k < impl.Next) {
    // Set k leaves the window: the comparison has it now.
    impl.BytesAhead -= impl.SetBytes[k];
    impl.OpenAhead -= impl.Sets[k].size();
  }
  impl.Current = k;
  impl.Changed.notify_all();
  while (k < impl.Slots.size() && impl.Slots[k].State == TSetSlot::kBusy) {
    impl.Changed.wait_for(lock, std::chrono::milliseconds(5));
    lock.unlock();
    done.clear();
    tick();
    lock.lock();
  }
  lock.unlock();
}

TFd TContentReadAhead::TakeOpened(size_t place, uint32_t index) {
  TImpl& impl = *Impl_;
  std::lock_guard<std::mutex> lock(impl.Mutex);
  if (impl.Current >= impl.Slots.size()) return TFd();
  TSetSlot& slot = impl.Slots[impl.Current];
  const auto& set = impl.Sets[impl.Current];
  if (place >= slot.Fds.size() || set[place] != index) return TFd();
  return std::move(slot.Fds[place]);
}

size_t MaxOpenAhead() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 256;
  return std::min<size_t>(256, size_t(rl.rlim_cur / 4));
}
