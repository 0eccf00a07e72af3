/*
 * Lists a folder tree with several threads and asks for each kept entry's status, for the effect
 * on the kernel's caches. The constructor puts the top folder on a shared stack; each helper pops
 * a folder, reads it without the lock, then pushes the subfolders found. The work ends when the
 * stack is empty and no helper is busy, or when the destructor sets Stopping. Folders and entries
 * that fail are passed over silently.
 */
#include "search/FolderPrefetch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "search/FileAccess.h"

namespace {

struct TFolderKey {
  dev_t Device;
  ino_t Inode;
  bool operator==(const TFolderKey&) const = default;
};
struct TFolderKeyHash {
  size_t operator()(const TFolderKey& k) const { return std::hash<uint64_t>()(uint64_t(k.Inode) * 31 + k.Device); }
};

}  // namespace

// Mutex guards ToRead, Read and Busy. Top, Device, Hidden, Exclusions and OnRead are set before
// the first helper starts and not changed after, so helpers read them without it.
struct TFolderPrefetch::TImpl {
  TFd Top;
  dev_t Device = 0;
  bool Hidden;
  const TExclusions* Exclusions;
  TFolderRead OnRead;

  std::mutex Mutex;
  std::condition_variable Changed;
  // Folders still to read, relative to the top; the last one is read
  // next, so the helpers go depth first in listing order, as the walk does.
  std::vector<std::string> ToRead;
  std::unordered_set<TFolderKey, TFolderKeyHash> Read;
  int Busy = 0;  // helpers reading a folder
  std::atomic<bool> Stopping{false};
  std::vector<std::thread> Helpers;

  TImpl(int topFd, bool hidden, const TExclusions* exclusions, TFolderRead onRead)
      : Top(::fcntl(topFd, F_DUPFD_CLOEXEC, 0)), Hidden(hidden), Exclusions(exclusions), OnRead(std::move(onRead)) {
    struct stat st;
    // Returning here leaves ToRead empty, which tells the outer constructor to start no helpers.
    if (!Top.Valid() || ::fstat(Top.Get(), &st) != 0) return;
    Device = st.st_dev;
    Read.insert({st.st_dev, st.st_ino});
    // The empty string stands for the top folder itself.
    ToRead.emplace_back();
  }

  // relative is the caller's scratch string, reused from entry to entry; it is filled only when
  // there are exclusions to match.
  bool LeftOut(const std::string& folder, const char* name, unsigned kinds, std::string& relative) const {
    if (!Hidden && name[0] == '.') return true;
    if (!Exclusions || Exclusions->Empty()) return false;
    relative.assign(folder).append(name);
    return Exclusions->Matches(name, relative, kinds);
  }

  // Lists folder, asks for its entries' status, and returns its
  // subfolders on the same device, in listing order.
  std::vector<std::string> ReadFolder(const std::string& folder, char* buffer, size_t size) {
    std::vector<std::string> subfolders;
    TFd fd(::openat(Top.Get(), folder.empty() ? "." : folder.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) return subfolders;
    std::string relative;
    for (;;) {
      const ssize_t got = ReadFolderEntries(fd.Get(), buffer, size);
      if (got <= 0) break;
      for (ssize_t pos = 0; pos < got && !Stopping.load(std::memory_order_relaxed);) {
        auto* d = reinterpret_cast<struct dirent64*>(buffer + pos);
        pos += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // Some file systems give no type; such entries go on to fstatat, which settles whether
        // they are folders.
        if (d->d_type != DT_DIR && d->d_type != DT_REG && d->d_type != DT_UNKNOWN) continue;
        const unsigned kinds = d->d_type == DT_DIR ? TExclusions::kFolder : TExclusions::kAnyEntry;
        if (LeftOut(folder, name, kinds, relative)) continue;
        struct stat st;
        // This call is what brings the inode into the cache; its result serves only to find
        // subfolders.
        if (::fstatat(fd.Get(), name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        if (!S_ISDIR(st.st_mode) || st.st_dev != Device) continue;
        {
          std::lock_guard<std::mutex> lock(Mutex);
          // Marked when found, not when read, so two helpers cannot both queue one folder.
          if (!Read.insert({st.st_dev, st.st_ino}).second) continue;
        }
        // The closing slash lets names be appended directly: "a/" and "b" give "a/b/".
        subfolders.push_back(folder + name + '/');
      }
      if (Stopping.load(std::memory_order_relaxed)) break;
    }
    if (OnRead) OnRead(folder);
    return subfolders;
  }

  void HelperLoop() {
    std::unique_ptr<char[]> buffer(new char[32768]);
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      // An empty stack alone is not the end: a busy helper may still push subfolders.
      Changed.wait(lock, [&] { return Stopping.load() || !ToRead.empty() || Busy == 0; });
      if (Stopping.load() || ToRead.empty()) return;  // stopped, or every folder read
      std::string folder = std::move(ToRead.back());
      ToRead.pop_back();
      // Raised under the same lock as the pop, so no thread sees an empty stack and Busy at 0
      // while this folder is unread.
      ++Busy;
      lock.unlock();
      std::vector<std::string> subfolders = ReadFolder(folder, buffer.get(), 32768);
      lock.lock();
      --Busy;
      // Pushed in reverse: for a, b, c the stack ends in c, b, a, and a is popped first.
      for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) ToRead.push_back(std::move(*it));
      Changed.notify_all();
    }
  }
};

TFolderPrefetch::TFolderPrefetch(int topFd, int threads, bool hidden, const TExclusions* exclusions,
                                 TFolderRead onRead)
    : Impl_(std::make_unique<TImpl>(topFd, hidden, exclusions, std::move(onRead))) {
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
    std::lock_guard<std::mutex> lock(Impl_->Mutex);
    // Set under the mutex so that a helper between testing its condition and going to sleep cannot
    // miss the notification.
    Impl_->Stopping = true;
  }
  Impl_->Changed.notify_all();
  // Helpers hold a bare pointer to the TImpl, so they must end before it is destroyed.
  for (std::thread& helper : Impl_->Helpers) helper.join();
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
