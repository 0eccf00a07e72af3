/*
 * Walks folders for pictures, gets a hash for each from the cache or by decoding it, and groups
 * those whose hashes lie close. The calling thread does the walking, caching, reporting and
 * grouping; worker threads only read and decode, handing results back through a mutex-guarded
 * crew. Facts are stored by a picture's place in the file list, so the order in which threads
 * finish does not affect the result. Grouping starts once every picture has been taken in, and a
 * stop during decoding leaves the result empty.
 */
#include "pictures/SimilarPictures.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <thread>

#include "pictures/HashGrouping.h"
#include "pictures/PerceptualHash.h"
#include "search/FileAccess.h"
#include "search/Grouping.h"
#include "search/Scan.h"

namespace {

// Zero counts as gone because ReadPicture clears errno before opening: a refusal that sets no
// error is then not reported as a read failure.
bool IsGone(int error) { return error == 0 || error == ENOENT || error == ENOTDIR || error == ELOOP || error == ESTALE; }

// The pictures the decoding threads work through, at most a window ahead
// of what the caller's thread has taken in, so that a pause (a pump that
// does not return) soon holds them too.
class TDecodeCrew {
 public:
  TDecodeCrew(const TFileList& items, const std::vector<uint32_t>& todo, unsigned threads, uint64_t budget)
      : Items_(items), Todo_(todo), Results_(todo.size()), Budget_(budget) {
    Window_ = size_t(threads) * 4;
    Allowed_ = Window_;
    for (unsigned t = 0; t < threads; ++t) Threads_.emplace_back([this] { Work(); });
  }
  ~TDecodeCrew() {
    {
      // Set under the lock so that a worker between testing its condition and going to sleep
      // cannot miss the wake-up. Pictures already being decoded are finished before join returns.
      std::lock_guard lock(Mutex_);
      Stop_ = true;
    }
    WorkCv_.notify_all();
    for (std::thread& t : Threads_) t.join();
  }

  // Waits a little for pictures done; their places in todo.
  std::vector<size_t> TakeDone() {
    std::unique_lock lock(Mutex_);
    // The timeout lets the caller pump even while one large picture takes long, so the returned
    // list may be empty.
    DoneCv_.wait_for(lock, std::chrono::milliseconds(TPumpTimer::kIntervalMs), [this] { return !Done_.empty(); });
    std::vector<size_t> done;
    done.swap(Done_);
    return done;
  }
  // The caller has taken in taken pictures.
  void Taken(size_t taken) {
    {
      std::lock_guard lock(Mutex_);
      // The count is a running total, not an increase: with a window of 32 and 5 taken in, places
      // 0 to 36 may be started.
      Allowed_ = taken + Window_;
    }
    WorkCv_.notify_all();
  }
  // Needs no lock for a place that TakeDone returned: its result was written under the mutex
  // before the place was listed, and no worker writes it again. For any other place it would race.
  const TPictureRead& Result(size_t place) const { return Results_[place]; }

 private:
  void Work() {
    for (;;) {
      size_t place;
      {
        std::unique_lock lock(Mutex_);
        WorkCv_.wait(lock, [this] { return Stop_ || Next_ >= Todo_.size() || Next_ < Allowed_; });
        if (Stop_ || Next_ >= Todo_.size()) return;
        place = Next_++;
      }
      // Done without the lock, so that the other workers can claim and deliver pictures meanwhile.
      TPictureRead read = ReadPicture(Items_[Todo_[place]], &Budget_);
      {
        std::lock_guard lock(Mutex_);
        Results_[place] = std::move(read);
        Done_.push_back(place);
      }
      DoneCv_.notify_one();
    }
  }

  const TFileList& Items_;
  const std::vector<uint32_t>& Todo_;
  std::vector<TPictureRead> Results_;
  TDecodeBudget Budget_;
  std::vector<std::thread> Threads_;
  std::mutex Mutex_;
  std::condition_variable WorkCv_, DoneCv_;
  size_t Next_ = 0, Allowed_ = 0, Window_ = 0;
  std::vector<size_t> Done_;
  bool Stop_ = false;
};

// Adapts the timer to the plain callback and context pointer that GroupNearHashes takes.
void Tick(void* timer) { static_cast<TPumpTimer*>(timer)->TickSometimes(); }

// The decoders' large blocks (a picture's file, its pixels) go back to the
// system when freed. glibc otherwise raises its threshold for that to the
// largest block freed, up to 32 MiB, and each decoding thread's arena keeps
// as much as the largest picture it decoded: three times the memory at
// the peak.
// For the whole process, once; blocks of a megabyte or more are few enough
// that their mapping costs nothing to notice.
void ReturnLargeBlocksAtOnce() {
  static const bool set = ::mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
  (void)set;
}

}  // namespace

TPictureRead ReadPicture(const TFileItem& item, TDecodeBudget* budget) {
  TPictureRead read;
  const std::string name = item.FullName();
  struct stat st;
  errno = 0;
  TFd fd = OpenRegularFile(AT_FDCWD, name.c_str(), &item.Identity, st);
  if (!fd.Valid()) {
    // Saved at once, before a later call can overwrite errno.
    const int error = errno;
    if (IsGone(error)) read.Outcome = TPictureRead::TOutcome::Gone;
    else read = {TPictureRead::TOutcome::Unreadable, error, {}};
    return read;
  }
  if (!UnchangedSince(item.Identity, IdentityOf(st))) {
    read.Outcome = TPictureRead::TOutcome::Gone;
    return read;
  }
  if (st.st_size <= 0) {
    // The outcome stays Read: an empty or oversized file is a fact about the picture, stored and
    // reported like a decoding error, not a failure to read.
    read.Facts.Error = TPictureError::Empty;
    return read;
  }
  if (uint64_t(st.st_size) > kMaxPictureFileBytes) {
    read.Facts.Error = TPictureError::TooLarge;
    return read;
  }
  // Claimed before the buffer is allocated, and declared before it so that it is destroyed after
  // it: the share is not given back while the bytes are still held.
  std::optional<TDecodeBudget::TShare> share;
  if (budget) share.emplace(*budget, uint64_t(st.st_size));
  std::vector<uint8_t> bytes(size_t(st.st_size));
  const ssize_t got = ReadAt(fd.Get(), bytes.data(), bytes.size(), 0);
  if (got < 0) {
    read = {TPictureRead::TOutcome::Unreadable, errno, {}};
    return read;
  }
  if (size_t(got) != bytes.size()) {  // shrunk since the walk
    read.Outcome = TPictureRead::TOutcome::Gone;
    return read;
  }
  const TDecodedPicture picture = DecodePicture(bytes.data(), bytes.size(), share ? &*share : nullptr);
  // Error and format are kept even on failure; dimensions and hash are filled in only for a
  // decoded picture.
  read.Facts.Error = picture.Error;
  read.Facts.Format = picture.Format;
  if (picture.Error == TPictureError::None) {
    read.Facts.Width = picture.Width;
    read.Facts.Height = picture.Height;
    read.Facts.Hash = DctHash(picture.Grey);
  }
  return read;
}

void RunSimilarPictures(const std::vector<std::string>& folders, int64_t minSize, const TScanFilter& filter,
                        const TPictureSearch& how, std::vector<TSimilarPicture>& result,
                        TPicturesProgress& progress) {
  result.clear();
  progress.BeginStep(1);
  TFileList list;
  TScanFilter pictures = filter;
  // Set on a copy, so the caller's filter stays as it was.
  pictures.TakesName = IsPictureName;  // no other file is looked at
  ScanPaths(folders, minSize, list, progress, pictures);
  DropSameFiles(list, progress);

  progress.BeginStep(2);
  ReturnLargeBlocksAtOnce();
  TPictureCache cache(how.CacheFile, [&progress](TCacheTrouble trouble, const std::string& detail) {
    progress.CacheTrouble(trouble, detail);
  });
  TPumpTimer timer(progress);
  std::vector<TPictureFacts> facts(list.size());
  std::vector<bool> known(list.size(), false);  // read, from the cache or now
  std::vector<uint32_t> todo;
  int64_t fromCache = 0;
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (cache.Find(list[i].Identity, facts[i])) {
      known[i] = true;
      ++fromCache;
    } else {
      todo.push_back(i);
    }
    timer.TickSometimes();
  }
  const int64_t total = int64_t(list.size());
  progress.SetRange(int(std::min<int64_t>(total, INT32_MAX)));
  // Cached pictures count as done from the start: with 900 of 1000 found, progress begins at 900.
  int64_t done = fromCache;
  progress.SetPosition(int(done));
  progress.Pictures(done, total, fromCache);
  timer.Pump();
  if (!todo.empty()) {
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one.
    unsigned threads = how.Threads ? how.Threads : std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, todo.size()));
    TDecodeCrew crew(list, todo, threads, how.DecodeBudget);
    size_t taken = 0;
    try {
      while (taken < todo.size()) {
        for (size_t place : crew.TakeDone()) {
          const uint32_t i = todo[place];
          const TPictureRead& read = crew.Result(place);
          // Counted for every outcome, gone and unreadable ones too, or the loop would never end.
          ++taken;
          ++done;
          switch (read.Outcome) {
            case TPictureRead::TOutcome::Gone: break;
            case TPictureRead::TOutcome::Unreadable: progress.FileUnreadable(list[i].FullName(), read.Errno); break;
            case TPictureRead::TOutcome::Read:
              facts[i] = read.Facts;
              known[i] = true;
              cache.Store(list[i].Identity, list[i].FullName(), read.Facts);
              break;
          }
        }
        progress.SetPosition(int(std::min<int64_t>(done, INT32_MAX)));
        progress.Pictures(done, total, fromCache);
        timer.Pump();
        // Comes after the pump so that a pump that holds the search also holds the window, and the
        // workers run dry.
        crew.Taken(taken);
      }
    } catch (...) {
      // Stores what was taken in so far before the exception goes on; the crew's destructor then
      // joins the threads as it leaves the block.
      cache.Flush();
      throw;
    }
  }
  cache.Flush();
  {
    // Holds every file of the walk, including those that could not be read. A stop never gets as
    // far as pruning.
    std::vector<TFileIdentity> seen;
    seen.reserve(list.size());
    for (const TFileItem& item : list) seen.push_back(item.Identity);
    cache.Prune(folders, seen);
  }

  progress.BeginStep(3);
  // Readable pictures in the order of preference.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (!known[i]) continue;
    // Errors found in the cache are reported here along with fresh ones, so a repeated search
    // names the same broken pictures.
    if (facts[i].Error != TPictureError::None) {
      progress.PictureUnreadable(list[i].FullName(), facts[i].Error);
      continue;
    }
    order.push_back(i);
  }
  // 4000 x 3000 (12,000,000 pixels) comes before 1920 x 1080 (2,073,600). Path and name settle the
  // remaining ties.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const uint64_t pa = uint64_t(facts[a].Width) * facts[a].Height, pb = uint64_t(facts[b].Width) * facts[b].Height;
    if (pa != pb) return pa > pb;
    if (list[a].Size != list[b].Size) return list[a].Size > list[b].Size;
    if (*list[a].Path != *list[b].Path) return *list[a].Path < *list[b].Path;
    return list[a].Name < list[b].Name;
  });
  std::vector<uint64_t> hashes(order.size());
  for (size_t k = 0; k < order.size(); ++k) hashes[k] = facts[order[k]].Hash;
  const std::vector<THashGroup> groups = GroupNearHashes(hashes, SimilarityDistance(how.Level), Tick, &timer);
  uint32_t number = 0;
  for (const THashGroup& group : groups) {
    ++number;
    const uint64_t first = hashes[group.Members.front()];
    for (uint32_t member : group.Members) {
      // Members index hashes, which runs parallel to order, and order leads back to the place in
      // list and facts.
      const uint32_t i = order[member];
      TSimilarPicture picture{list[i], facts[i], HammingDistance(first, hashes[member])};
      picture.File.Group = number;
      result.push_back(std::move(picture));
    }
    timer.TickSometimes();
  }
}
