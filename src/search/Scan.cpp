#include "search/Scan.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "search/FileAccess.h"

namespace {

struct TDirKey {
  dev_t Device;
  ino_t Inode;
  bool operator==(const TDirKey&) const = default;
};

struct TDirKeyHash {
  size_t operator()(const TDirKey& k) const noexcept {
    uint64_t h = uint64_t(k.Inode) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (uint64_t(k.Device) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2)));
  }
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// Items taken during the walk wait in chunks mapped straight from the
// system, so that each chunk's memory goes back the moment it has been
// moved into the list: the list is allocated once, at its final size, and
// the walk never holds two copies of it.
class TItemChunk {
 public:
  static constexpr size_t kItems = 4096;

  TItemChunk() {
    void* mem = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
    Items_ = static_cast<TFileItem*>(mem);
  }
  ~TItemChunk() {
    for (size_t i = 0; i < Count_; ++i) Items_[i].~TFileItem();
    ::munmap(Items_, kBytes);
  }
  TItemChunk(const TItemChunk&) = delete;
  TItemChunk& operator=(const TItemChunk&) = delete;

  bool Full() const { return Count_ == kItems; }
  size_t Count() const { return Count_; }
  TFileItem& operator[](size_t i) { return Items_[i]; }
  void Push(TFileItem&& item) { new (Items_ + Count_++) TFileItem(std::move(item)); }

 private:
  static constexpr size_t kBytes = kItems * sizeof(TFileItem);
  TFileItem* Items_;
  size_t Count_ = 0;
};

// A folder's listing, shared with the helper thread that stats its files
// from the far end while the walk works from the front. The walk never
// waits for the helper: an entry the helper has not finished is stat'ed by
// the walk itself. The last holder closes the folder.
struct TListing {
  enum : uint8_t { kFree, kHelperBusy, kHelperDone, kHelperFailed, kWalk };

  TFd Fd;
  std::vector<char> Entries;     // type byte, name, NUL; one after another
  std::vector<uint32_t> Files;   // offsets of the entries that are not folders
  std::vector<struct stat> Stats;
  std::unique_ptr<std::atomic<uint8_t>[]> State;
  std::atomic<size_t> WalkAt{0};  // files before this one are the walk's
  size_t HelperAt = 0;            // the helper's next file, counting down

  void Share() {
    Stats.resize(Files.size());
    State.reset(new std::atomic<uint8_t>[Files.size()]);
    for (size_t k = 0; k < Files.size(); ++k) State[k].store(kFree, std::memory_order_relaxed);
    HelperAt = Files.size();
  }
  bool Shared() const { return State != nullptr; }
};

// Folders with fewer files are not worth handing over.
constexpr size_t kMinFilesToShare = 16;

}  // namespace

struct TFolderScan::TImpl {
  int64_t MinSize;
  TFileList& List;
  TSearchProgress& Progress;
  std::unordered_set<TDirKey, TDirKeyHash> Visited;
  std::unique_ptr<char[]> DentBuf{new char[32768]};
  // Items taken, in chunks, so the list grows once at the end rather than
  // doubling (and briefly holding two copies) while the walk runs.
  std::vector<std::unique_ptr<TItemChunk>> Pending;
  size_t PendingCount = 0;

  // The stat helper: it works on Current, published by the walk.
  bool UseHelper = std::thread::hardware_concurrency() >= 2;
  std::thread Helper;
  std::mutex Mutex;
  std::condition_variable Wake;
  std::shared_ptr<TListing> Current;
  std::atomic<TListing*> CurrentRaw{nullptr};
  uint64_t Generation = 0;
  bool Quit = false;

  TImpl(int64_t minSize, TFileList& list, TSearchProgress& progress)
      : MinSize(minSize), List(list), Progress(progress) {}

  ~TImpl() {
    if (!Helper.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Quit = true;
      Current.reset();
      CurrentRaw = nullptr;
    }
    Wake.notify_one();
    Helper.join();
  }

  void HelperLoop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Wake.wait(lock, [&] { return Quit || Generation != seen; });
      if (Quit) return;
      seen = Generation;
      std::shared_ptr<TListing> job = Current;
      if (!job) continue;
      lock.unlock();
      while (job->HelperAt > 0 && CurrentRaw.load(std::memory_order_relaxed) == job.get()) {
        const size_t k = --job->HelperAt;
        if (k < job->WalkAt.load(std::memory_order_relaxed)) break;
        uint8_t expected = TListing::kFree;
        if (!job->State[k].compare_exchange_strong(expected, TListing::kHelperBusy)) break;
        const char* name = &job->Entries[job->Files[k] + 1];
        bool ok = ::fstatat(job->Fd.Get(), name, &job->Stats[k], AT_SYMLINK_NOFOLLOW) == 0;
        job->State[k].store(ok ? TListing::kHelperDone : TListing::kHelperFailed, std::memory_order_release);
      }
      job.reset();
      lock.lock();
    }
  }

  // Lets the helper work on listing (nullptr: on nothing).
  void Publish(const std::shared_ptr<TListing>& listing) {
    if (!UseHelper) return;
    if (!Helper.joinable()) {
      try {
        Helper = std::thread([this] { HelperLoop(); });
      } catch (const std::system_error&) {
        UseHelper = false;
        return;
      }
    }
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Current == listing) return;
      Current = listing;
      CurrentRaw = listing.get();
      ++Generation;
    }
    if (listing) Wake.notify_one();
  }

  // Status of file k of listing, from the helper when it has it.
  bool StatFile(TListing& listing, size_t k, const char* name, struct stat& st) {
    if (listing.Shared()) {
      listing.WalkAt.store(k + 1, std::memory_order_relaxed);
      uint8_t expected = TListing::kFree;
      if (!listing.State[k].compare_exchange_strong(expected, TListing::kWalk, std::memory_order_acquire)) {
        if (expected == TListing::kHelperDone) {
          st = listing.Stats[k];
          return true;
        }
        if (expected == TListing::kHelperFailed) return false;
      }
    }
    return ::fstatat(listing.Fd.Get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  size_t ItemCount() const { return List.size() + PendingCount; }

  void PseudoProgress() {
    size_t n = ItemCount();
    if (n == 0) return;
    long p = 6 * std::lround(std::log(double(n) + 1.0));
    if (p <= long(Progress.Maximum()) - 5) Progress.SetPosition(int(p));
  }

  void Flush() {
    if (PendingCount == 0) return;
    List.reserve(List.size() + PendingCount);
    for (auto& chunk : Pending) {
      for (size_t i = 0; i < chunk->Count(); ++i) List.push_back(std::move((*chunk)[i]));
      chunk.reset();
    }
    Pending.clear();
    PendingCount = 0;
  }

  void Take(TFileItem&& item) {
    if (Pending.empty() || Pending.back()->Full()) Pending.push_back(std::make_unique<TItemChunk>());
    Pending.back()->Push(std::move(item));
    ++PendingCount;
  }

  // Enters the folder open as fd, whose path (ending with '/') is folder.
  void Walk(TFd fd, std::string& folder, const std::shared_ptr<TListing>& parent) {
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return;
    if (!Visited.insert({st.st_dev, st.st_ino}).second) return;

    auto listing = std::make_shared<TListing>();
    listing->Fd = std::move(fd);
    std::vector<char>& entries = listing->Entries;
    for (;;) {
      ssize_t got = ::getdents64(listing->Fd.Get(), DentBuf.get(), 32768);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t pos = 0; pos < got;) {
        auto* d = reinterpret_cast<struct dirent64*>(DentBuf.get() + pos);
        pos += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        switch (d->d_type) {
          case DT_DIR: break;
          case DT_REG: case DT_UNKNOWN: listing->Files.push_back(uint32_t(entries.size())); break;
          default: continue;  // links, FIFOs, sockets, devices
        }
        entries.push_back(char(d->d_type));
        entries.insert(entries.end(), name, name + std::strlen(name) + 1);
      }
    }
    const bool shared = UseHelper && listing->Files.size() >= kMinFilesToShare;
    if (shared) {
      listing->Share();
      Publish(listing);
    }

    std::shared_ptr<const std::string> folderShared;
    size_t fileIndex = 0;
    for (size_t pos = 0; pos < entries.size();) {
      unsigned char type = static_cast<unsigned char>(entries[pos]);
      const char* rawName = &entries[pos + 1];
      const size_t nameLength = std::strlen(rawName);
      pos += nameLength + 2;

      if (type != DT_DIR) {
        if (!StatFile(*listing, fileIndex++, rawName, st)) continue;
        if (S_ISDIR(st.st_mode)) type = DT_DIR;
        else if (!S_ISREG(st.st_mode)) continue;
      }
      if (type == DT_DIR) {
        PseudoProgress();
        // No file below a folder this deep can be opened by its path, and
        // each level entered costs a stack frame and a descriptor.
        if (folder.size() + nameLength + 1 >= PATH_MAX) continue;
        int child = ::openat(listing->Fd.Get(), rawName, kDirFlags | O_NOFOLLOW);
        if (child < 0) continue;
        size_t length = folder.size();
        folder.append(rawName, nameLength).push_back('/');
        Walk(TFd(child), folder, shared ? listing : parent);
        folder.resize(length);
        if (shared) Publish(listing);
        continue;
      }
      if (MinSize != 0 && int64_t(st.st_size) < MinSize) continue;
      if (!folderShared) folderShared = std::make_shared<const std::string>(folder);
      TFileItem item;
      item.Path = folderShared;
      item.Name.assign(rawName, nameLength);
      item.Size = int64_t(st.st_size);
      item.Checksum = kChecksumNotComputed;
      item.Identity = IdentityOf(st);
      Take(std::move(item));
      Progress.Pump();
    }
    if (shared) Publish(parent);
  }

  void ScanTop(const std::string& folder) {
    PseudoProgress();
    int fd = ::open(folder.c_str(), kDirFlags);
    if (fd < 0) return;
    std::string path = folder;
    if (path.back() != '/') path.push_back('/');
    Walk(TFd(fd), path, nullptr);
  }
};

TFolderScan::TFolderScan(int64_t minSize, TFileList& list, TSearchProgress& progress, bool statHelper)
    : Impl_(new TImpl(minSize, list, progress)) {
  Impl_->UseHelper = statHelper && Impl_->UseHelper;
}

TFolderScan::~TFolderScan() { delete Impl_; }

void TFolderScan::Add(const std::string& folder) {
  try {
    Impl_->ScanTop(folder);
  } catch (...) {
    Impl_->Flush();
    throw;
  }
}

void TFolderScan::Finish() { Impl_->Flush(); }

void TFolderScan::ScanFolder(const std::string& folder) {
  Add(folder);
  Finish();
}

void ScanFolder(const std::string& folder, int64_t minSize, TFileList& list,
                TSearchProgress& progress) {
  TFolderScan(minSize, list, progress).ScanFolder(folder);
}

void ScanPaths(const std::vector<std::string>& folders, int64_t minSize, TFileList& list,
               TSearchProgress& progress) {
  progress.SetRange(100);
  TFolderScan scan(minSize, list, progress);
  const size_t count = folders.size();
  for (size_t i = 0; i < count; ++i) scan.Add(folders[i]);
  scan.Finish();
  progress.SetPosition(progress.Maximum());
}
