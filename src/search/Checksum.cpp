// The checksum step: first blocks of every file (helper threads may share
// them), then the sets that share size and prefix compared in step.
#include "search/Checksum.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "search/ContentReadAhead.h"
#include "search/DiskKind.h"
#include "search/FileAccess.h"
#include "search/FirstBlock.h"
#include "search/SetCompare.h"

namespace {

int ClampToInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

std::function<void()> gAfterFirstBlocks;

// Lists shorter than this are read by the calling thread alone.
constexpr size_t kMinItemsForHelpers = 64;
// Files a thread takes at once; one on a share, where each costs round
// trips and a batch left to the last thread would keep the others idle.
constexpr size_t kBatch = 16;
// How far a file's first block has got (the step's read marks).
constexpr uint8_t kRead = 1, kBlock = 2, kEarly = 4;

}  // namespace

void SetAfterFirstBlocksForTesting(std::function<void()> hook) { gAfterFirstBlocks = std::move(hook); }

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

  // Files settled so far (below); a stop during the first blocks drops no
  // file beyond them, whichever thread had read it.
  size_t settled = 0;
  bool firstBlocksSettled = false;
  // kRead once read, kBlock besides when a block was read, kEarly when its
  // key was read before this step.
  std::vector<std::atomic<uint8_t>> read(n);
  try {
    // Every file once, its first block only. Helper threads may share the
    // work; the pump and the bar stay with the calling thread, which makes
    // one pump call for every block read by anyone.
    if (threads <= 0) threads = n < kMinItemsForHelpers ? 1 : ReadThreadsFor(list[0].Identity.Device);
    const size_t batch = n > 0 && IsNetworkDevice(list[0].Identity.Device) ? 1 : kBatch;
    // A file is settled on the caller's thread once it and every file
    // before it are read: its position and its pump come in list order, as
    // one reader gives them, however many threads read and whenever each
    // is done.
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    size_t finals = 0;
    std::exception_ptr helperError;
    std::mutex errorMutex;
    auto settleReady = [&] {
      while (settled < n) {
        const uint8_t r = read[settled].load(std::memory_order_acquire);
        if (!r) return;
        const size_t i = settled++;
        if (state[i] == kFinal) ++finals;
        if (r & kBlock) bytes.Done += state[i] == kPartial ? int64_t(kPrefixSize) : list[i].Size;
        progress.SetPosition(ClampToInt(finals));
        if (r & kBlock) timer.Pump();
      }
    };
    // On a share each thread reads through a pipe rather than its buffer,
    // whose pages then stay untouched: memory as on a local disk, with
    // more threads.
    const bool piped = batch == 1;
    auto processBatch = [&](TFolderCache& folders, char* buf, TPipeReader* pipe, bool callerThread) {
      const size_t begin = next.fetch_add(batch, std::memory_order_relaxed);
      if (begin >= n) return false;
      const size_t end = std::min(n, begin + batch);
      for (size_t i = begin; i < end && !stop.load(std::memory_order_relaxed); ++i) {
        uint32_t crc = 0;
        uint32_t where = UINT32_MAX;
        int blocks = 0;
        const uint8_t early = IsReadEarly(list[i]) ? kEarly : 0;
        uint8_t result = ReadFirstBlock(list[i], folders, buf, crc, where, blocks, errors[i], pipe);
        prefixCrc[i] = crc;
        physical[i] = where;
        state[i] = result;
        read[i].store(uint8_t(kRead | early | (blocks ? kBlock : 0)), std::memory_order_release);
        if (callerThread) {
          settleReady();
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
              UseOwnDescriptorTable();  // each file is opened and closed here
              TFolderCache folders;
              std::optional<TPipeReader> pipe;
              if (piped) pipe.emplace();
              while (!stop.load(std::memory_order_relaxed) && processBatch(folders, buf, pipe ? &*pipe : nullptr, false)) {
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
        std::optional<TPipeReader> pipe;
        if (piped) pipe.emplace();
        while (!stop.load(std::memory_order_relaxed) &&
               processBatch(folders, buffers.get(), pipe ? &*pipe : nullptr, true)) {
        }
      } catch (...) {
        stop = true;  // the helpers leave their batch; join waits for them
        throw;
      }
    }
    if (helperError) std::rethrow_exception(helperError);
    settleReady();
    firstBlocksSettled = true;
    done = finals;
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
    // On a network share, helpers open the sets to come and have them read
    // into the page cache; joined when the block ends, before compact().
    TContentReadAhead readAhead(list, sets);
    comparer.SetReadAhead(&readAhead);
    uint32_t nextClass = 1;
    for (size_t k = 0; k < sets.size(); ++k) {
      const auto& set = sets[k];
      readAhead.Begin(k, [&] { timer.Tick(); });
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
    // As one reader leaves them: no file after the last settled is read.
    if (!firstBlocksSettled)
      for (size_t i = settled; i < n; ++i) {
        state[i] = kUnread;
        const uint8_t r = read[i].load();
        if ((r & kRead) && !(r & kEarly)) list[i].Checksum = kChecksumNotComputed;
      }
    compact();
    throw;
  }
  compact();
  timer.TellBytes();
}
