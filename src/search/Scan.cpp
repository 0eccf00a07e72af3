#include "search/Scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "search/Checksum.h"
#include "search/DiskKind.h"
#include "search/FileAccess.h"
#include "search/FolderPrefetch.h"
#include "search/SmallFileReads.h"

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

// File systems whose "files" are views the kernel makes up as they are
// read (sizes of 0 for files with content, reads with side effects) or
// stand for devices, settings and mount triggers: never searched.
bool IsPseudoFileSystem(unsigned long type) {
  switch (type) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0xf97cff8c:  // selinuxfs
    case 0x43415d53:  // smackfs
    case 0x6165676c:  // pstore
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0xde5e81e4:  // efivarfs
    case 0x65735543:  // fusectl
    case 0x1cd1:      // devpts
    case 0x19800202:  // mqueue
    case 0x42494e4d:  // binfmt_misc
    case 0x0187:      // autofs
    case 0x7655821:   // resctrl
    case 0x6e736673:  // nsfs
    case 0x6e667364:  // nfsd
    case 0x67596969:  // rpc_pipefs
    case 0x9fa2:      // usbdevfs
    case 0x9fa1:      // openpromfs
    case 0xabba1974:  // xenfs
      return true;
    default:
      return false;
  }
}

// A folder's listing, read whole when the walk enters the folder. While
// the walk stats its files from the front, a helper thread may stat them
// from the far end; the walk never waits for the helper: an entry the
// helper has not finished is stat'ed by the walk itself.
struct TListing {
  enum : uint8_t { kFree, kHelperBusy, kHelperDone, kHelperFailed, kWalk };

  std::vector<char> Entries;     // type byte, name, NUL; one after another
  std::vector<uint32_t> Files;   // offsets of the entries that are not folders
  // Shared with the helper:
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

// What the helper works on; it holds the folder open until it lets go.
struct THelperJob {
  std::shared_ptr<TListing> Listing;
  std::shared_ptr<TFd> Folder;
};

// Folders with fewer files are not worth handing over.
constexpr size_t kMinFilesToShare = 16;

// Folders this many levels above the one being walked give up their
// descriptor; they are opened again by name, checked to be the same
// folder, when the walk comes back to a subfolder of theirs.
constexpr size_t kOpenLevels = 16;

// The walk is measured over stretches this long to tell whether it reads
// the disk; then this many helpers read ahead of it (they mostly wait).
constexpr int64_t kPrefetchWindowNs = 50'000'000;
constexpr int kPrefetchThreads = 8;
// On a network share, helpers list folders for the walk from the start,
// this many at once: about as many requests in flight.
constexpr int kShareListers = 32;

// What the walk found for a file entry of a listing.
enum : uint8_t { kPassOver, kSubfolder, kTake };

// A folder the walk is in: its listing and how far the walk has got.
struct TFrame {
  TDirKey Key;
  size_t PathLength = 0;  // of the walk's path while in this folder, with its '/'
  std::shared_ptr<TFd> Fd;  // may be closed while deeper folders are walked
  std::shared_ptr<TListing> Listing;
  std::vector<uint8_t> Kinds;        // per file entry
  std::vector<TFileIdentity> Taken;  // per file to take, in order
  // Per folder entry (DT_DIR) of a listing kept by the read-ahead helpers:
  // its identity as they found it ({0, 0}: not known). Empty otherwise.
  std::vector<TDirKey> FolderKeys;
  size_t Pos = 0, FileAt = 0, TakenAt = 0, FolderAt = 0;
  size_t FoldersLeft = 0;  // subfolders not yet entered
  std::shared_ptr<const std::string> PathShared;
};

// Whether walks read small files ahead (a test seam).
std::atomic<bool> gSmallFileReads{true};

}  // namespace

struct TFolderScan::TImpl {
  int64_t MinSize;
  int64_t MaxSize;  // -1: no limit
  // What the filter leaves out; nothing is looked at when it leaves out
  // nothing but files above MaxSize.
  const TScanFilter Filter;
  const TExclusions Exclusions;
  const std::unordered_set<std::string> ExcludedFolders;
  const bool Filtering;
  dev_t TopDevice = 0;       // of the search folder being walked
  size_t TopLength = 0;      // of its path, with its '/'
  std::string Relative;      // scratch: an entry's path relative to it
  TFileList& List;
  TSearchProgress& Progress;
  TPumpTimer Timer;
  std::unordered_set<TDirKey, TDirKeyHash> Visited;
  std::vector<std::pair<dev_t, bool>> PseudoByDevice;
  std::unordered_set<std::string> Reported;
  std::unique_ptr<char[]> DentBuf{new char[32768]};
  // Items taken, in chunks, so the list grows once at the end rather than
  // doubling (and briefly holding two copies) while the walk runs.
  std::vector<std::unique_ptr<TItemChunk>> Pending;
  size_t PendingCount = 0;
  // Files that step 2 reads whole are read while the walk goes on, except
  // on a spinning disk, where reads beside the walk's would cost seeks.
  std::unique_ptr<TSmallFileReads> SmallReads;
  bool ReadEarly = false;  // for files on TopDevice

  // The walk's path and the folders it is in, outermost first.
  std::string Path;
  std::vector<TFrame> Frames;

  // The stat helper: it works on Current, published by the walk.
  bool UseHelper = std::thread::hardware_concurrency() >= 2;
  std::thread Helper;
  std::mutex Mutex;
  std::condition_variable Wake;
  THelperJob Current;
  std::atomic<TListing*> CurrentRaw{nullptr};
  uint64_t Generation = 0;
  bool Quit = false;

  // Reading ahead, once the walk is seen reading the disk.
  bool UsePrefetch = true;
  bool ReadAheadAlways = false;
  bool ListersAlways = false;  // test seam: as on a network share
  std::unique_ptr<TFolderPrefetch> Prefetch;
  TFd TopFd;                                  // the search folder, for the helpers
  int64_t WindowStart = 0, WindowBlocks = 0;  // where the present measuring began
  bool PrefetchRuled = false;                 // started, or not to be on this device

  TImpl(int64_t minSize, const TScanFilter& filter, TFileList& list, TSearchProgress& progress)
      : MinSize(minSize),
        MaxSize(filter.MaxSize < 0 ? -1 : filter.MaxSize),
        Filter(filter),
        Exclusions(filter.Exclude),
        ExcludedFolders(filter.ExcludeFolders.begin(), filter.ExcludeFolders.end()),
        Filtering(!Exclusions.Empty() || !ExcludedFolders.empty() || filter.OneFileSystem || !filter.Hidden),
        List(list),
        Progress(progress),
        Timer(progress) {
    // Beside the walk and its stat helper, enough readers to keep up with
    // the walk without taking much of its time: two on two cores.
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores >= 2 && !filter.TakesName && gSmallFileReads.load(std::memory_order_relaxed))
      SmallReads = std::make_unique<TSmallFileReads>(int(std::clamp(cores / 2, 2u, 16u)));
  }

  // Whether the filter leaves out the entry name of the folder being
  // walked, of the kinds of TExclusions (a folder, or any entry when its
  // kind is not known yet).
  bool LeftOut(const char* name, unsigned kinds) {
    if (!Filter.Hidden && name[0] == '.' && (kinds & TExclusions::kAnyEntry)) return true;
    if (!ExcludedFolders.empty() && (kinds & TExclusions::kFoldersOnly)) {
      Relative.assign(Path).append(name).push_back('/');
      if (ExcludedFolders.count(Relative)) return true;
    }
    if (Exclusions.Empty()) return false;
    if (Exclusions.NeedsPath()) {
      Relative.assign(Path, TopLength, std::string::npos);
      Relative += name;
    }
    return Exclusions.Matches(name, Relative, kinds);
  }

  // Whether the folder name in the folder open as dirFd lies on another
  // device than the search folder (and is not to be entered). Asked
  // before the folder is opened, so that no automount is set off.
  bool OnOtherDevice(int dirFd, const char* name) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return false;
    return st.st_dev != TopDevice;
  }

  ~TImpl() {
    StopSmallReads();
    if (!Helper.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Quit = true;
      Current = {};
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
      THelperJob job = Current;
      if (!job.Listing) continue;
      lock.unlock();
      TListing& listing = *job.Listing;
      while (listing.HelperAt > 0 && CurrentRaw.load(std::memory_order_relaxed) == &listing) {
        const size_t k = --listing.HelperAt;
        if (k < listing.WalkAt.load(std::memory_order_relaxed)) break;
        uint8_t expected = TListing::kFree;
        if (!listing.State[k].compare_exchange_strong(expected, TListing::kHelperBusy)) break;
        const char* name = &listing.Entries[listing.Files[k] + 1];
        bool ok = ::fstatat(job.Folder->Get(), name, &listing.Stats[k], AT_SYMLINK_NOFOLLOW) == 0;
        listing.State[k].store(ok ? TListing::kHelperDone : TListing::kHelperFailed, std::memory_order_release);
      }
      job = {};
      lock.lock();
    }
  }

  // Lets the helper work on job (empty: on nothing).
  void Publish(THelperJob job) {
    if (!UseHelper) return;
    if (job.Listing && !Helper.joinable()) {
      try {
        Helper = std::thread([this] { HelperLoop(); });
      } catch (const std::system_error&) {
        UseHelper = false;
        return;
      }
    }
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Current.Listing == job.Listing) return;
      CurrentRaw = job.Listing.get();
      Current = std::move(job);
      ++Generation;
    }
    if (CurrentRaw.load(std::memory_order_relaxed)) Wake.notify_one();
  }

  // Status of file k of listing (in the folder open as dirFd), from the
  // helper when it has it.
  bool StatFile(TListing& listing, int dirFd, size_t k, const char* name, struct stat& st) {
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
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  size_t ItemCount() const { return List.size() + PendingCount; }

  void PseudoProgress() {
    size_t n = ItemCount();
    if (n == 0) return;
    long p = 6 * std::lround(std::log(double(n) + 1.0));
    if (p <= long(Progress.Maximum()) - 5) Progress.SetPosition(int(p));
  }

  // The early reads write into the items they were handed: they end
  // before the items move.
  void StopSmallReads() {
    if (SmallReads) SmallReads->Stop();
  }

  void Flush() {
    StopSmallReads();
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

  // Tells progress, once per folder, that the walk could not read it all.
  void Unreadable(int error) {
    if (Reported.insert(Path).second) Progress.FolderUnreadable(Path, error);
  }

  bool OnPseudoFileSystem(int fd, dev_t device) {
    for (const auto& [known, pseudo] : PseudoByDevice)
      if (known == device) return pseudo;
    struct statfs fs;
    const bool pseudo = ::fstatfs(fd, &fs) == 0 && IsPseudoFileSystem((unsigned long)(fs.f_type));
    PseudoByDevice.emplace_back(device, pseudo);
    return pseudo;
  }

  // Closes the descriptors of every folder but the one being walked.
  void ShedDescriptors() {
    for (size_t i = 0; i + 1 < Frames.size(); ++i) Frames[i].Fd.reset();
  }

  // OpenFolder, giving up the descriptors of outer folders when the
  // process has run out of them.
  int OpenFolderShedding(int dirFd, const char* name, bool noFollow) {
    int fd = OpenFolder(dirFd, name, noFollow);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      ShedDescriptors();
      fd = OpenFolder(dirFd, name, noFollow);
    }
    return fd;
  }

  // Opens the folder of frame j again, from the nearest outer folder still
  // open (or from the search folder's path), checking at each level that it
  // is the folder walked before. Returns 0 or the error.
  int Reopen(size_t j) {
    size_t from = j;
    while (from > 0 && !Frames[from - 1].Fd) --from;
    std::shared_ptr<TFd> base = from > 0 ? Frames[from - 1].Fd : nullptr;
    TFd current;
    for (size_t level = from; level <= j; ++level) {
      int fd;
      if (level == 0) {
        fd = OpenFolderShedding(AT_FDCWD, Path.substr(0, Frames[0].PathLength).c_str(), false);
      } else {
        const size_t begin = Frames[level - 1].PathLength;
        const std::string name = Path.substr(begin, Frames[level].PathLength - begin - 1);
        fd = OpenFolderShedding(current.Valid() ? current.Get() : base->Get(), name.c_str(), true);
      }
      if (fd < 0) return errno;
      current.Reset(fd);
      struct stat st;
      if (::fstat(current.Get(), &st) != 0) return errno;
      if (TDirKey{st.st_dev, st.st_ino} != Frames[level].Key) return ENOENT;
    }
    Frames[j].Fd = std::make_shared<TFd>(std::move(current));
    return 0;
  }

  // Reads the folder open as fd, whose path (ending with '/') is Path, and
  // stats its files; pushes its frame unless it is not to be walked.
  // taken: a listing the read-ahead helpers kept for the folder of
  // takenKey, already taken; it is used when fd is that folder. status:
  // fd's status, when known.
  void Enter(TFd fd, std::unique_ptr<TKeptListing> taken = nullptr, TDirKey takenKey = {},
             const struct stat* status = nullptr) {
    struct stat st;
    if (status) {
      st = *status;
    } else if (::fstat(fd.Get(), &st) != 0) {
      Unreadable(errno);
      return;
    }
    if (Frames.empty()) TopDevice = st.st_dev;
    else if (Filter.OneFileSystem && st.st_dev != TopDevice) return;
    if (OnPseudoFileSystem(fd.Get(), st.st_dev)) return;
    if (!Visited.insert({st.st_dev, st.st_ino}).second) return;

    auto listing = std::make_shared<TListing>();
    std::vector<char>& entries = listing->Entries;
    size_t folders = 0;
    // An entry of the listing, unless it is left out.
    auto add = [&](unsigned char type, const char* name) {
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return false;
      switch (type) {
        case DT_DIR:
          if (Filtering && LeftOut(name, TExclusions::kFolder)) return false;
          ++folders;
          break;
        case DT_REG: case DT_UNKNOWN:
          // Patterns for folders only wait for the entry's status.
          if (Filtering && LeftOut(name, TExclusions::kAnyEntry)) return false;
          if (type == DT_REG && Filter.TakesName && !Filter.TakesName(name)) return false;
          listing->Files.push_back(uint32_t(entries.size()));
          break;
        default: return false;  // links, FIFOs, sockets, devices
      }
      entries.push_back(char(type));
      entries.insert(entries.end(), name, name + std::strlen(name) + 1);
      return true;
    };
    // A listing the read-ahead helpers read whole, with the status of its
    // files where they took it: by file entry of the walk's listing.
    std::unique_ptr<TKeptListing> kept;
    if (taken && takenKey == TDirKey{st.st_dev, st.st_ino}) kept = std::move(taken);
    else if (Prefetch) kept = Prefetch->Take(st.st_dev, st.st_ino, [&] { Timer.Tick(); });
    taken.reset();
    std::vector<uint32_t> keptStat;  // the kept file entry, or UINT32_MAX
    std::vector<TDirKey> folderKeys;
    if (kept) {
      size_t keptFile = 0, keptFolder = 0;
      for (size_t pos = 0; pos < kept->Entries.size();) {
        const size_t at = pos;
        const unsigned char type = static_cast<unsigned char>(kept->Entries[pos]);
        const char* name = &kept->Entries[pos + 1];
        pos += std::strlen(name) + 2;
        const uint32_t mine = type == DT_DIR ? UINT32_MAX : uint32_t(keptFile++);
        if (!add(type, name)) continue;
        if (type != DT_DIR) {
          keptStat.push_back(kept->StatTaken[mine] ? mine : UINT32_MAX);
          continue;
        }
        while (keptFolder < kept->Folders.size() && kept->Folders[keptFolder] < at) ++keptFolder;
        if (keptFolder < kept->Folders.size() && kept->Folders[keptFolder] == at)
          folderKeys.push_back({kept->FolderIds[keptFolder].first, kept->FolderIds[keptFolder].second});
        else
          folderKeys.push_back({0, 0});
      }
      Timer.Tick();
    } else {
      for (;;) {
        const ssize_t got = ReadFolderEntries(fd.Get(), DentBuf.get(), 32768);
        if (got < 0) Unreadable(errno);
        if (got <= 0) break;
        for (ssize_t pos = 0; pos < got;) {
          auto* d = reinterpret_cast<struct dirent64*>(DentBuf.get() + pos);
          pos += d->d_reclen;
          add(d->d_type, d->d_name);
        }
        Timer.Tick();
      }
    }

    TFrame frame;
    frame.FolderKeys = std::move(folderKeys);
    frame.Key = {st.st_dev, st.st_ino};
    frame.PathLength = Path.size();
    frame.Fd = std::make_shared<TFd>(std::move(fd));
    const int dirFd = frame.Fd->Get();
    const size_t files = listing->Files.size();
    frame.Kinds.resize(files);
    const bool shared = UseHelper && files >= kMinFilesToShare && !kept;
    if (shared) {
      listing->Share();
      Publish({listing, frame.Fd});
    }
    try {
      for (size_t k = 0; k < files; ++k) {
        const char* name = &entries[listing->Files[k] + 1];
        uint8_t kind = kPassOver;
        const bool known = kept && keptStat[k] != UINT32_MAX;
        if (known) st = kept->Stats[keptStat[k]];
        if (known || StatFile(*listing, dirFd, k, name, st)) {
          if (S_ISDIR(st.st_mode)) {
            if (!Filtering || !(LeftOut(name, TExclusions::kFoldersOnly) ||
                                (Filter.OneFileSystem && st.st_dev != TopDevice))) {
              kind = kSubfolder;
              ++folders;
            }
          } else if (S_ISREG(st.st_mode) && (MinSize == 0 || int64_t(st.st_size) >= MinSize) &&
                     (MaxSize < 0 || int64_t(st.st_size) <= MaxSize) &&
                     (!Filter.TakesName || Filter.TakesName(name))) {
            kind = kTake;
            frame.Taken.push_back(IdentityOf(st));
          }
        }
        frame.Kinds[k] = kind;
        Timer.Tick();
      }
    } catch (...) {
      if (shared) Publish({});
      throw;
    }
    if (shared) Publish({});
    frame.FoldersLeft = folders;
    if (folders == 0) frame.Fd.reset();
    frame.Listing = std::move(listing);
    Frames.push_back(std::move(frame));
    if (Frames.size() > kOpenLevels) Frames[Frames.size() - 1 - kOpenLevels].Fd.reset();
    MaybePrefetch();
  }

  // Blocks the walk has had read from a disk so far (512-byte units).
  static int64_t BlocksRead() {
    struct rusage usage;
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? int64_t(usage.ru_inblock) : 0;
  }

  // Starts the helpers that read ahead once the walk is seen reading a
  // disk without moving parts: over a stretch of its time, the folders
  // and file status it asked for were not all in memory.
  void MaybePrefetch() {
    if (PrefetchRuled || !TopFd.Valid()) return;
    if (ReadAheadAlways) {
      StartPrefetch(kPrefetchThreads, TFolderPrefetch::kWarmCaches);
      return;
    }
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t now = int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    if (WindowStart != 0 && now - WindowStart < kPrefetchWindowNs) return;
    const int64_t blocks = BlocksRead();
    const bool reads = WindowStart != 0 && WalkReadsDisk(blocks - WindowBlocks);
    WindowStart = now;
    WindowBlocks = blocks;
    if (!reads) return;
    PrefetchRuled = true;
    if (IsRotational(TopDevice)) return;
    StartPrefetch(kPrefetchThreads, TFolderPrefetch::kWarmCaches);
  }

  // The helpers over the search folder open as TopFd; the walk is ruled.
  void StartPrefetch(int threads, TFolderPrefetch::TMode mode) {
    PrefetchRuled = true;
    Prefetch = std::make_unique<TFolderPrefetch>(TopFd.Get(), threads, Filter.Hidden, &Exclusions,
                                                 TFolderPrefetch::TFolderRead(), mode, &ExcludedFolders,
                                                 Path.substr(0, TopLength));
  }

  void EndPrefetch() {
    const bool helped = Prefetch != nullptr;
    Prefetch.reset();
    // What the helpers' heaps hold free goes back to the system, so that
    // the next step's buffers do not come on top of it.
    if (helped) ::malloc_trim(0);
    TopFd = TFd();
    WindowStart = WindowBlocks = 0;
    PrefetchRuled = false;
  }

  // Takes the files and enters the subfolders of the innermost folder, in
  // the order of its listing, until it is done; then leaves it.
  void Step() {
    TFrame& frame = Frames.back();
    const std::vector<char>& entries = frame.Listing->Entries;
    if (frame.Pos >= entries.size()) {
      Frames.pop_back();
      if (!Frames.empty()) Path.resize(Frames.back().PathLength);
      return;
    }
    unsigned char type = static_cast<unsigned char>(entries[frame.Pos]);
    const char* rawName = &entries[frame.Pos + 1];
    const size_t nameLength = std::strlen(rawName);
    frame.Pos += nameLength + 2;

    if (type != DT_DIR) {
      const uint8_t kind = frame.Kinds[frame.FileAt++];
      if (kind == kPassOver) {
        Timer.Tick();
        return;
      }
      if (kind == kTake) {
        if (!frame.PathShared) frame.PathShared = std::make_shared<const std::string>(Path);
        const TFileIdentity& identity = frame.Taken[frame.TakenAt++];
        TFileItem item;
        item.Path = frame.PathShared;
        item.Name.assign(rawName, nameLength);
        item.Size = identity.Size;
        item.Checksum = kChecksumNotComputed;
        item.Identity = identity;
        Take(std::move(item));
        if (ReadEarly && identity.Device == TopDevice)
          SmallReads->Taken((*Pending.back())[Pending.back()->Count() - 1]);
        Progress.FilesFound(int64_t(ItemCount()));
        Timer.Pump();
        return;
      }
    }

    --frame.FoldersLeft;
    TDirKey known{0, 0};
    if (type == DT_DIR && frame.FolderAt < frame.FolderKeys.size()) known = frame.FolderKeys[frame.FolderAt++];
    PseudoProgress();
    Timer.Tick();
    // No file below a folder this deep can be opened, moved or deleted by
    // its path: the folder is reported as one the search could not read.
    if (Path.size() + nameLength + 1 >= PATH_MAX) {
      const size_t length = Path.size();
      Path.append(rawName, nameLength).push_back('/');
      Unreadable(ENAMETOOLONG);
      Path.resize(length);
      return;
    }
    // A subfolder the read-ahead helpers found in this folder: the
    // descriptor they listed it through, when they kept it, is that
    // folder (a folder has one identity and one parent).
    std::unique_ptr<TKeptListing> taken;
    if (known.Inode != 0 && Prefetch) {
      if (Filter.OneFileSystem && known.Device != TopDevice) return;
      taken = Prefetch->Take(known.Device, known.Inode, [&] { Timer.Tick(); });
      if (taken && taken->Fd.Valid() && TDirKey{taken->Status.st_dev, taken->Status.st_ino} == known) {
        if (frame.FoldersLeft == 0) frame.Fd.reset();
        Path.append(rawName, nameLength).push_back('/');
        TFd fd = std::move(taken->Fd);
        const struct stat status = taken->Status;
        Enter(std::move(fd), std::move(taken), known, &status);  // frame is no longer valid
        if (Frames.back().PathLength != Path.size()) Path.resize(Frames.back().PathLength);
        return;
      }
    }
    if (!frame.Fd) {
      const int error = Reopen(Frames.size() - 1);
      if (error != 0) {
        Unreadable(error);
        frame.Pos = entries.size();
        return;
      }
    }
    std::shared_ptr<TFd> parent = frame.Fd;
    if (frame.FoldersLeft == 0) frame.Fd.reset();
    // A folder whose kind the listing told is checked here; one stat'ed
    // already was checked then.
    if (type == DT_DIR && Filter.OneFileSystem && OnOtherDevice(parent->Get(), rawName)) return;
    Path.append(rawName, nameLength).push_back('/');
    const int child = OpenFolderShedding(parent->Get(), rawName, true);
    const int error = errno;
    parent.reset();
    if (child < 0) {
      Unreadable(error);
    } else {
      Enter(TFd(child), std::move(taken), known);  // may push a frame: frame is no longer valid
    }
    if (Frames.back().PathLength != Path.size()) Path.resize(Frames.back().PathLength);
  }

  void ScanTop(const std::string& folder) {
    PseudoProgress();
    Path = folder;
    if (!Path.empty() && Path.back() != '/') Path.push_back('/');
    TopLength = Path.size();
    const int fd = OpenFolderShedding(AT_FDCWD, folder.c_str(), false);
    if (fd < 0) {
      Unreadable(errno);
      return;
    }
    Frames.clear();
    if (UsePrefetch) TopFd = TFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    try {
      struct stat top;
      const bool topKnown = TopFd.Valid() && ::fstat(fd, &top) == 0;
      if (topKnown && (OnNetworkFileSystem(fd, top.st_dev) || ListersAlways)) {
        // Every request costs a round trip: helpers list the folders and
        // take their files' status ahead of the walk, which takes their
        // listings instead of asking for its own.
        StartPrefetch(kShareListers, TFolderPrefetch::kKeepListings);
      }
      Enter(TFd(fd), nullptr, {}, topKnown ? &top : nullptr);
      ReadEarly = SmallReads && !Frames.empty() && !IsRotational(TopDevice);
      while (!Frames.empty()) Step();
    } catch (...) {
      Frames.clear();
      EndPrefetch();
      throw;
    }
    EndPrefetch();
  }
};

TFolderScan::TFolderScan(int64_t minSize, TFileList& list, TSearchProgress& progress, bool statHelper)
    : TFolderScan(minSize, TScanFilter(), list, progress, statHelper) {}

TFolderScan::TFolderScan(int64_t minSize, const TScanFilter& filter, TFileList& list, TSearchProgress& progress,
                         bool statHelper)
    : Impl_(new TImpl(minSize, filter, list, progress)) {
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

int64_t TFolderScan::FolderCount() const { return int64_t(Impl_->Visited.size()); }

void TFolderScan::SetReadAheadForTesting(TReadAhead readAhead) {
  Impl_->UsePrefetch = readAhead != TReadAhead::Never;
  Impl_->ReadAheadAlways = readAhead == TReadAhead::Always;
  Impl_->ListersAlways = readAhead == TReadAhead::Listers;
}

void TFolderScan::ScanFolder(const std::string& folder) {
  Add(folder);
  Finish();
}

void SetSmallFileReadsForTesting(bool on) { gSmallFileReads = on; }

void ScanPaths(const std::vector<std::string>& folders, int64_t minSize, TFileList& list,
               TSearchProgress& progress, const TScanFilter& filter) {
  progress.SetRange(100);
  TFolderScan scan(minSize, filter, list, progress);
  const size_t count = folders.size();
  for (size_t i = 0; i < count; ++i) scan.Add(folders[i]);
  scan.Finish();
  progress.FoldersWalked(scan.FolderCount());
  progress.SetPosition(progress.Maximum());
}
