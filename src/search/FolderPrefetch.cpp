#include "search/FolderPrefetch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "search/FileAccess.h"
#include "search/MappedBuffer.h"

namespace {

struct TFolderKey {
  dev_t Device;
  ino_t Inode;
  bool operator==(const TFolderKey&) const = default;
};
struct TFolderKeyHash {
  size_t operator()(const TFolderKey& k) const { return std::hash<uint64_t>()(uint64_t(k.Inode) * 31 + k.Device); }
};

std::function<void()> gOpenedHook, gStoppingHook;

// A listing kept for the walk: from when its folder is found until the
// walk takes it.
struct TKeptSlot {
  enum : uint8_t {
    kQueued,     // to be read by a helper
    kReading,    // a helper is reading it
    kReady,      // read; Listing null when not read whole
    kAbandoned,  // the walk read the folder itself: not to be kept
  } State = kQueued;
  std::unique_ptr<TKeptListing> Listing;
};

// A folder to read: its path relative to the top (ending with '/', "" for
// the top) and its identity as found in its parent.
struct TToRead {
  std::string Folder;
  TFolderKey Key;
};

}  // namespace

TKeptListing::TKeptListing()
    : Memory(16384, &TMappedResource::Instance()),
      Entries(&Memory),
      Files(&Memory),
      Stats(&Memory),
      StatTaken(&Memory),
      Folders(&Memory),
      FolderIds(&Memory) {}

TKeptListing::~TKeptListing() = default;

struct TFolderPrefetch::TImpl {
  TFd Top;
  dev_t Device = 0;
  bool Hidden;
  const TExclusions* Exclusions;
  const std::unordered_set<std::string>* ExcludedFolders;
  const std::string TopPath;
  TFolderRead OnRead;
  const bool Keep;

  // Helpers hold it shared while they decide to open a folder and open
  // it; the stop takes it alone, so no folder is opened after the stop.
  std::shared_mutex OpenGate;
  // Listings for the walk, by folder; guarded by Mutex.
  std::unordered_map<TFolderKey, TKeptSlot, TFolderKeyHash> Kept;
  size_t KeptEntries = 0;  // entries of the listings ready and not taken
  size_t KeptFds = 0;      // descriptors of the listings ready and not taken
  std::condition_variable KeptChanged;

  std::mutex Mutex;
  std::condition_variable Changed;
  // Folders still to read, relative to the top; the last one is read
  // next, so the helpers go depth first in listing order, as the walk does.
  std::vector<TToRead> ToRead;
  std::unordered_set<TFolderKey, TFolderKeyHash> Read;
  int Busy = 0;  // helpers reading a folder
  std::atomic<bool> Stopping{false};
  std::vector<std::thread> Helpers;

  TImpl(int topFd, bool hidden, const TExclusions* exclusions, TFolderRead onRead, bool keep,
        const std::unordered_set<std::string>* excludedFolders, std::string topPath)
      : Top(::fcntl(topFd, F_DUPFD_CLOEXEC, 0)),
        Hidden(hidden),
        Exclusions(exclusions),
        ExcludedFolders(excludedFolders),
        TopPath(std::move(topPath)),
        OnRead(std::move(onRead)),
        Keep(keep) {
    struct stat st;
    if (!Top.Valid() || ::fstat(Top.Get(), &st) != 0) return;
    Device = st.st_dev;
    const TFolderKey key{st.st_dev, st.st_ino};
    Read.insert(key);
    if (Keep) Kept.emplace(key, TKeptSlot());
    ToRead.push_back({std::string(), key});
  }

  // Whether the walk leaves out the folder name of folder by its path.
  bool FolderLeftOut(const std::string& folder, const char* name, std::string& path) const {
    if (!ExcludedFolders || ExcludedFolders->empty()) return false;
    path.assign(TopPath).append(folder).append(name).push_back('/');
    return ExcludedFolders->count(path) != 0;
  }

  bool LeftOut(const std::string& folder, const char* name, unsigned kinds, std::string& relative) const {
    if (!Hidden && name[0] == '.') return true;
    if (kinds == TExclusions::kFolder && FolderLeftOut(folder, name, relative)) return true;
    if (!Exclusions || Exclusions->Empty()) return false;
    relative.assign(folder).append(name);
    return Exclusions->Matches(name, relative, kinds);
  }

  // A slot being read that will not be kept is ready with no listing.
  void NotKept(const TFolderKey& key) {
    std::lock_guard<std::mutex> lock(Mutex);
    auto at = Kept.find(key);
    if (at != Kept.end() && at->second.State == TKeptSlot::kReading) at->second.State = TKeptSlot::kReady;
    KeptChanged.notify_all();
  }

  // A folder a helper reads.
  struct TFolderWork {
    TToRead Item;
    TFd Fd;
    struct stat Status {};
    std::unique_ptr<TKeptListing> Kept;  // when kept for the walk
    bool Whole = true;
  };

  // Lists item's folder and asks for its entries' status (one after
  // another: a share, FUSE at least, answers the lookups of one folder one
  // at a time), then hands its listing to the walk. keep: its listing is
  // for the walk (its slot is being read).
  void ReadFolder(const TToRead& item, bool keep, char* buffer, size_t size) {
    const std::string& folder = item.Folder;
    TFolderWork work;
    work.Item = item;
    {
      std::shared_lock<std::shared_mutex> gate(OpenGate);
      if (!Stopping.load())
        work.Fd.Reset(::openat(Top.Get(), folder.empty() ? "." : folder.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (gOpenedHook && work.Fd.Valid()) gOpenedHook();
    }
    // The listing for the walk, when the folder opened is the one found.
    if (keep && work.Fd.Valid() && ::fstat(work.Fd.Get(), &work.Status) == 0 &&
        TFolderKey{work.Status.st_dev, work.Status.st_ino} == item.Key)
      work.Kept = std::make_unique<TKeptListing>();
    if (keep && !work.Kept) NotKept(item.Key);
    if (!work.Fd.Valid()) return;
    TKeptListing* kept = work.Kept.get();
    std::vector<TToRead> subfolders;
    std::string relative;
    for (;;) {
      const ssize_t got = ReadFolderEntries(work.Fd.Get(), buffer, size);
      if (got < 0) work.Whole = false;
      if (got <= 0) break;
      for (ssize_t pos = 0; pos < got && !Stopping.load(std::memory_order_relaxed);) {
        auto* d = reinterpret_cast<struct dirent64*>(buffer + pos);
        pos += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (d->d_type != DT_DIR && d->d_type != DT_REG && d->d_type != DT_UNKNOWN) continue;
        size_t file = SIZE_MAX;
        const uint32_t offset = kept ? uint32_t(kept->Entries.size()) : 0;
        if (kept) {
          // Every entry, filtered or not: the walk filters by its own path.
          if (d->d_type != DT_DIR) {
            file = kept->Files.size();
            kept->Files.push_back(offset);
            kept->Stats.emplace_back();
            kept->StatTaken.push_back(0);
          }
          kept->Entries.push_back(char(d->d_type));
          kept->Entries.insert(kept->Entries.end(), name, name + std::strlen(name) + 1);
        }
        const unsigned kinds = d->d_type == DT_DIR ? TExclusions::kFolder : TExclusions::kAnyEntry;
        if (LeftOut(folder, name, kinds, relative)) continue;
        struct stat st;
        if (::fstatat(work.Fd.Get(), name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        // Only a regular file's status is handed on: the walk asks again
        // for any other (an automount point looks different to it).
        if (file != SIZE_MAX && S_ISREG(st.st_mode)) {
          kept->Stats[file] = st;
          kept->StatTaken[file] = 1;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        const TFolderKey sub{st.st_dev, st.st_ino};
        if (kept && d->d_type == DT_DIR) {
          kept->Folders.push_back(offset);
          kept->FolderIds.emplace_back(sub.Device, sub.Inode);
        }
        if (st.st_dev != Device) continue;
        if (d->d_type != DT_DIR && FolderLeftOut(folder, name, relative)) continue;
        {
          std::lock_guard<std::mutex> lock(Mutex);
          if (!Read.insert(sub).second) continue;
          if (Keep) Kept.emplace(sub, TKeptSlot());
        }
        subfolders.push_back({folder + name + '/', sub});
      }
      if (Stopping.load(std::memory_order_relaxed)) {
        work.Whole = false;
        break;
      }
    }
    std::unique_lock<std::mutex> lock(Mutex);
    // Depth first, in listing order, as the walk goes.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) ToRead.push_back(std::move(*it));
    Changed.notify_all();
    if (work.Kept) {
      TKeptSlot& slot = Kept[item.Key];
      slot.State = TKeptSlot::kReady;
      if (work.Whole) {
        KeptEntries += work.Kept->Files.size() + 1;
        if (KeptFds < kMaxKeptFolders) {
          ++KeptFds;
          work.Kept->Fd = std::move(work.Fd);
          work.Kept->Status = work.Status;
        }
        slot.Listing = std::move(work.Kept);
      }
      KeptChanged.notify_all();
      // Past the bound, the helper waits for the walk to take listings.
      Changed.wait(lock, [&] { return Stopping.load() || KeptEntries <= kMaxKeptEntries; });
    }
    lock.unlock();
    if (OnRead) OnRead(folder);
  }

  std::unique_ptr<TKeptListing> Take(dev_t device, ino_t inode, const std::function<void()>& tick) {
    const TFolderKey key{device, inode};
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      auto at = Kept.find(key);
      if (at == Kept.end()) return nullptr;
      TKeptSlot& slot = at->second;
      if (slot.State == TKeptSlot::kAbandoned) return nullptr;
      if (slot.State == TKeptSlot::kReady) {
        std::unique_ptr<TKeptListing> listing = std::move(slot.Listing);
        Kept.erase(at);
        if (listing) {
          KeptEntries -= listing->Files.size() + 1;
          if (listing->Fd.Valid()) --KeptFds;
          Changed.notify_all();
        }
        return listing;
      }
      if (slot.State == TKeptSlot::kQueued) {
        // Helpers held back by the bound may not come to it: the walk
        // reads it itself. Else it is the next a helper takes.
        if (KeptEntries > kMaxKeptEntries || Helpers.empty()) {
          slot.State = TKeptSlot::kAbandoned;
          return nullptr;
        }
        auto queued = std::find_if(ToRead.begin(), ToRead.end(), [&](const TToRead& t) { return t.Key == key; });
        if (queued != ToRead.end() && queued + 1 != ToRead.end()) std::rotate(queued, queued + 1, ToRead.end());
      }
      KeptChanged.wait_for(lock, std::chrono::milliseconds(5));
      lock.unlock();
      tick();
      lock.lock();
    }
  }

  void HelperLoop() {
    const TMappedBuffer buffer(32768);
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      Changed.wait(lock, [&] { return Stopping.load() || !ToRead.empty() || Busy == 0; });
      if (Stopping.load() || ToRead.empty()) return;  // stopped, or every folder read
      TToRead folder = std::move(ToRead.back());
      ToRead.pop_back();
      bool keep = false;
      if (Keep) {
        auto at = Kept.find(folder.Key);
        if (at != Kept.end() && at->second.State == TKeptSlot::kQueued) {
          at->second.State = TKeptSlot::kReading;
          keep = true;
        } else if (at != Kept.end() && at->second.State == TKeptSlot::kAbandoned) {
          Kept.erase(at);  // read for its subfolders alone
        }
      }
      ++Busy;
      lock.unlock();
      ReadFolder(folder, keep, buffer.Get(), buffer.Size());
      lock.lock();
      --Busy;
      Changed.notify_all();
    }
  }
};

TFolderPrefetch::TFolderPrefetch(int topFd, int threads, bool hidden, const TExclusions* exclusions,
                                 TFolderRead onRead, TMode mode,
                                 const std::unordered_set<std::string>* excludedFolders, std::string topPath)
    : Impl_(std::make_unique<TImpl>(topFd, hidden, exclusions, std::move(onRead), mode == kKeepListings,
                                    excludedFolders, std::move(topPath))) {
  if (Impl_->ToRead.empty()) return;
  for (int i = 0; i < threads; ++i) {
    try {
      Impl_->Helpers.emplace_back([impl = Impl_.get()] { impl->HelperLoop(); });
    } catch (const std::system_error&) {
      break;  // fewer helpers, or none: the walk reads for itself
    }
  }
}

TFolderPrefetch::~TFolderPrefetch() {
  {
    std::unique_lock<std::shared_mutex> gate(Impl_->OpenGate);
    std::lock_guard<std::mutex> lock(Impl_->Mutex);
    Impl_->Stopping = true;
    if (gStoppingHook) gStoppingHook();
  }
  Impl_->Changed.notify_all();
  for (std::thread& helper : Impl_->Helpers) helper.join();
}

std::unique_ptr<TKeptListing> TFolderPrefetch::Take(dev_t device, ino_t inode, const std::function<void()>& tick) {
  return Impl_->Take(device, inode, tick);
}

void TFolderPrefetch::SetHooksForTesting(std::function<void()> opened, std::function<void()> stopping) {
  gOpenedHook = std::move(opened);
  gStoppingHook = std::move(stopping);
}

void TFolderPrefetch::Wait() {
  std::unique_lock<std::mutex> lock(Impl_->Mutex);
  // Without helpers nobody would empty ToRead, and the wait would never end.
  Impl_->Changed.wait(lock, [&] { return Impl_->Helpers.empty() || (Impl_->ToRead.empty() && Impl_->Busy == 0); });
}

bool WalkReadsDisk(int64_t blocksRead) {
  // More than a few folders' worth of 512-byte blocks over the stretch.
  return blocksRead > 256;
}
