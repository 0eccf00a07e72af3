#include "search/Scan.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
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

}  // namespace

struct TFolderScan::TImpl {
  int64_t MinSize;
  TFileList& List;
  TSearchProgress& Progress;
  std::unordered_set<TDirKey, TDirKeyHash> Visited;
  // Entries of the folder being walked at each depth: type byte, name, NUL.
  std::vector<std::vector<char>> Listings;
  std::unique_ptr<char[]> DentBuf{new char[32768]};
  // Items taken, in chunks, so the list grows once at the end rather than
  // doubling (and briefly holding two copies) while the walk runs.
  std::vector<std::unique_ptr<TItemChunk>> Pending;
  size_t PendingCount = 0;

  TImpl(int64_t minSize, TFileList& list, TSearchProgress& progress)
      : MinSize(minSize), List(list), Progress(progress) {}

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
  void Walk(TFd fd, std::string& folder, size_t depth) {
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) return;
    if (!Visited.insert({st.st_dev, st.st_ino}).second) return;

    if (Listings.size() <= depth) Listings.resize(depth + 1);
    std::vector<char>& listing = Listings[depth];
    listing.clear();
    for (;;) {
      ssize_t got = ::getdents64(fd.Get(), DentBuf.get(), 32768);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t pos = 0; pos < got;) {
        auto* d = reinterpret_cast<struct dirent64*>(DentBuf.get() + pos);
        pos += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        switch (d->d_type) {
          case DT_DIR: case DT_REG: case DT_UNKNOWN: break;
          default: continue;  // links, FIFOs, sockets, devices
        }
        listing.push_back(char(d->d_type));
        listing.insert(listing.end(), name, name + std::strlen(name) + 1);
      }
    }

    std::shared_ptr<const std::string> folderShared;
    // The listing of this depth stays put while deeper levels use theirs.
    for (size_t pos = 0; pos < Listings[depth].size();) {
      const std::vector<char>& entries = Listings[depth];
      unsigned char type = static_cast<unsigned char>(entries[pos]);
      std::string name(&entries[pos + 1]);
      pos += name.size() + 2;

      if (type != DT_DIR) {
        if (::fstatat(fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) type = DT_DIR;
        else if (!S_ISREG(st.st_mode)) continue;
      }
      if (type == DT_DIR) {
        PseudoProgress();
        int child = ::openat(fd.Get(), name.c_str(), kDirFlags | O_NOFOLLOW);
        if (child < 0) continue;
        size_t length = folder.size();
        folder.append(name).push_back('/');
        Walk(TFd(child), folder, depth + 1);
        folder.resize(length);
        continue;
      }
      if (MinSize != 0 && int64_t(st.st_size) < MinSize) continue;
      if (!folderShared) folderShared = std::make_shared<const std::string>(folder);
      TFileItem item;
      item.Path = folderShared;
      item.Name = std::move(name);
      item.Size = int64_t(st.st_size);
      item.Checksum = kChecksumNotComputed;
      item.Identity = IdentityOf(st);
      Take(std::move(item));
      Progress.Pump();
    }
  }

  void ScanTop(const std::string& folder) {
    PseudoProgress();
    int fd = ::open(folder.c_str(), kDirFlags);
    if (fd < 0) return;
    std::string path = folder;
    if (path.back() != '/') path.push_back('/');
    Walk(TFd(fd), path, 0);
  }
};

TFolderScan::TFolderScan(int64_t minSize, TFileList& list, TSearchProgress& progress)
    : Impl_(new TImpl(minSize, list, progress)) {}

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
