#include "search/ContentReadAhead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/ContentSplit.h"
#include "search/DiskKind.h"
#include "search/FileAccess.h"
#include "search/FirstBlock.h"

namespace {

// The rest of a file is read in pieces of this size, into a buffer of the
// helper's that is thrown away: the page cache keeps the bytes. (Through
// sendfile to /dev/null no buffer would be needed, but shares then get
// requests of a few pages, several times as many.)
constexpr size_t kWarmPiece = size_t(256) << 10;
static_assert(kWarmPiece >= kPrefixSize);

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
    std::unique_ptr<char[]> buffer(new char[kWarmPiece]);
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
      std::vector<TFd> fds = ReadSet(Sets[j], folders, buffer.get());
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

  bool Stopped() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Stopping;
  }

  // Opens the files of set, reads their last block and has the rest of
  // those that share it with another read into the page cache.
  std::vector<TFd> ReadSet(const std::vector<uint32_t>& set, TFolderCache& folders, char* buffer) {
    std::vector<TFd> fds(set.size());
    const TFileItem& first = List[set.front()];
    if (!IsNetworkDevice(first.Identity.Device)) return fds;
    const int64_t size = first.Size;
    const int64_t tailStart = std::max<int64_t>(int64_t(kPrefixSize), size - int64_t(kPrefixSize));
    const size_t tailLen = size_t(size - tailStart);
    std::vector<uint64_t> tails(set.size(), 0);
    std::vector<uint8_t> tailRead(set.size(), 0);
    for (size_t f = 0; f < set.size() && !Stopped(); ++f) {
      struct stat st;
      int error = 0;
      // Only read: an item is not written when it is opened for a
      // comparison (not refreshed).
      fds[f] = OpenScanned(const_cast<TFileItem&>(List[set[f]]), folders, st, error, false);
      if (!fds[f].Valid()) continue;
      if (::pread(fds[f].Get(), buffer, tailLen, off_t(tailStart)) == ssize_t(tailLen)) {
        tails[f] = ContentHash(buffer, tailLen);
        tailRead[f] = 1;
      }
    }
    for (size_t f = 0; f < set.size(); ++f) {
      if (!tailRead[f]) continue;
      bool shared = false;
      for (size_t g = 0; g < set.size() && !shared; ++g) shared = g != f && tailRead[g] && tails[g] == tails[f];
      if (!shared) continue;
      // The first block (read before, but a share may have let it go when
      // the file was opened again), then the bytes between.
      for (off_t at = 0; at < off_t(tailStart) && !Stopped();) {
        const size_t piece = size_t(std::min<int64_t>(int64_t(kWarmPiece), int64_t(tailStart) - at));
        const ssize_t got = ::pread(fds[f].Get(), buffer, piece, at);
        if (got <= 0) break;
        at += got;
      }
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

TFd TContentReadAhead::TakeOpened(uint32_t index) {
  TImpl& impl = *Impl_;
  std::lock_guard<std::mutex> lock(impl.Mutex);
  if (impl.Current >= impl.Slots.size()) return TFd();
  TSetSlot& slot = impl.Slots[impl.Current];
  const auto& set = impl.Sets[impl.Current];
  for (size_t f = 0; f < slot.Fds.size(); ++f)
    if (set[f] == index) return std::move(slot.Fds[f]);
  return TFd();
}

size_t MaxOpenAhead() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 256;
  return std::min<size_t>(256, size_t(rl.rlim_cur / 4));
}
