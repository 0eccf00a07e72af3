#include "search/SmallFileReads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "search/Checksum.h"
#include "search/FileAccess.h"

namespace {

// Sizes seen, as bits of a table indexed by a hash of the size: a size
// whose bit is set may have been taken before (rarely it was another size
// with the same bit, and one file more is read early than needed). Beside
// it, the first file of each size, kept by address in a table of the same
// kind; one whose slot another size takes is read in step 2.
// Each table takes 256 KiB.
constexpr size_t kSeenBits = size_t(1) << 21;
constexpr size_t kFirstSlots = size_t(1) << 14;
// The walk hands files over in batches of this many; when this many
// batches wait, the helpers are far behind and more are left to step 2.
constexpr size_t kBatch = 32;
constexpr size_t kMaxWaiting = 1024;

size_t HashSize(int64_t size) { return size_t(uint64_t(size) * 0x9E3779B97F4A7C15ull >> 32); }

struct TFirstSlot {
  int64_t Size = -1;
  TFileItem* Item = nullptr;  // nullptr: handed over already
};

}  // namespace

struct TSmallFileReads::TImpl {
  std::vector<uint64_t> Seen = std::vector<uint64_t>(kSeenBits / 64);
  std::vector<TFirstSlot> First = std::vector<TFirstSlot>(kFirstSlots);
  std::vector<TFileItem*> Batch;

  std::mutex Mutex;
  std::condition_variable Work;  // a batch waits, or stopping
  std::condition_variable Idle;  // nothing waits and no helper reads
  std::deque<std::vector<TFileItem*>> Waiting;
  int Busy = 0;
  bool Stopping = false;
  std::vector<std::thread> Helpers;
  std::unique_ptr<char[]> Buffers;

  // A batch holds files in the walk's order, so a helper opens each of its
  // folders once; it goes when full, so that the helpers are woken once a
  // batch, not once a folder (most folders hold a few files).
  void Hand(TFileItem* item) {
    Batch.push_back(item);
    if (Batch.size() >= kBatch) Publish();
  }

  void Publish() {
    if (Batch.empty()) return;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Waiting.size() < kMaxWaiting) {
        Waiting.push_back(std::move(Batch));
        Batch = {};
        Batch.reserve(kBatch);
      } else {
        Batch.clear();
      }
    }
    Work.notify_one();
  }

  void HelperLoop(char* buf) {
    UseOwnDescriptorTable();
    TFolderCache folders;
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Work.wait(lock, [&] { return Stopping || !Waiting.empty(); });
      if (Stopping) return;
      // The oldest batch first, so that files are read in the walk's order.
      std::vector<TFileItem*> batch = std::move(Waiting.front());
      Waiting.pop_front();
      ++Busy;
      lock.unlock();
      // A file that cannot be read stays unread: step 2 reads it again and
      // tells of it on the caller's thread.
      for (TFileItem* item : batch) ReadSmallFile(*item, folders, buf);
      lock.lock();
      --Busy;
      if (Waiting.empty() && Busy == 0) Idle.notify_all();
    }
  }
};

TSmallFileReads::TSmallFileReads(int threads) : Impl_(std::make_unique<TImpl>()) {
  Impl_->Batch.reserve(kBatch);
  if (threads <= 0) return;
  Impl_->Buffers.reset(new char[size_t(threads) * (kPrefixSize + 1)]);
  for (int t = 0; t < threads; ++t) {
    // Without helpers nothing is read early: step 2 reads it all.
    try {
      Impl_->Helpers.emplace_back(
          [impl = Impl_.get(), buf = Impl_->Buffers.get() + size_t(t) * (kPrefixSize + 1)] { impl->HelperLoop(buf); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

TSmallFileReads::~TSmallFileReads() { Stop(); }

void TSmallFileReads::Taken(TFileItem& item) {
  if (Impl_->Helpers.empty() || item.Size <= 0 || item.Size > int64_t(kPrefixSize)) return;
  const size_t hash = HashSize(item.Size);
  uint64_t& word = Impl_->Seen[(hash >> 6) & (kSeenBits / 64 - 1)];
  const uint64_t bit = uint64_t(1) << (hash & 63);
  TFirstSlot& slot = Impl_->First[hash & (kFirstSlots - 1)];
  if (!(word & bit)) {
    word |= bit;
    slot = {item.Size, &item};
    return;
  }
  if (slot.Size == item.Size) {
    if (slot.Item) Impl_->Hand(slot.Item);
    slot.Item = nullptr;
  }
  Impl_->Hand(&item);
}

void TSmallFileReads::Stop() {
  {
    std::lock_guard<std::mutex> lock(Impl_->Mutex);
    Impl_->Stopping = true;
    Impl_->Waiting.clear();
  }
  Impl_->Work.notify_all();
  for (auto& helper : Impl_->Helpers) helper.join();
  Impl_->Helpers.clear();
}

void TSmallFileReads::Wait() {
  Impl_->Publish();
  std::unique_lock<std::mutex> lock(Impl_->Mutex);
  Impl_->Idle.wait(lock, [&] { return Impl_->Helpers.empty() || (Impl_->Waiting.empty() && Impl_->Busy == 0); });
}
