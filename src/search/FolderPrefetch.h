#pragma once
// Reading ahead of the folder walk on a cold disk. Helper threads list the
// folders below a search folder and ask for their files' status, so that
// the disk has many requests in flight and the walk, which comes after
// them, finds listings and inodes in the kernel's caches. The helpers only
// read, and nothing they find is used: the walk's result and order are
// the same with them or without.
//
// They stay on the search folder's device (no mount point is crossed, so
// no automount is set off and no pseudo file system is read), never follow
// a link, read no folder twice, and pass over what the walk would leave
// out for being hidden or excluded.
//
// On a network share the kernel keeps little of what was read, so the
// helpers keep each folder's listing and its files' status for the walk
// (kKeepListings), which takes them when it enters the folder (Take). The
// walk takes a listing only for the folder of the same device and inode;
// it filters the listing as its own, so its result and its order stay
// those of a walk alone. Listings kept wait for the walk within a bound
// (kMaxKeptEntries): past it the helpers wait too.
//
// A listing kept also holds the descriptor its helper listed the folder
// through (up to kMaxKeptFolders of them), and the identity of each
// subfolder as the helper found it in the folder. A folder has one parent
// and one identity, so the walk, having the identity of a subfolder from
// its own folder's listing, takes that descriptor in place of opening the
// subfolder itself: one round trip less a folder. The search folder, and
// any folder whose descriptor was not kept, the walk opens itself.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "diverse/FileDescriptor.h"
#include "search/ScanFilter.h"

// A folder's listing as a helper read it: every entry of the kinds the
// walk looks at (folder, regular file, unknown), and the status of each
// file entry that could be taken.
// Its memory is mapped from the system (MappedBuffer.h) and goes back
// when the walk is done with it, so the helpers' heaps do not keep it.
struct TKeptListing {
  TKeptListing();
  ~TKeptListing();
  TKeptListing(const TKeptListing&) = delete;
  TKeptListing& operator=(const TKeptListing&) = delete;

  std::pmr::monotonic_buffer_resource Memory;  // declared first: destroyed last
  std::pmr::vector<char> Entries;       // type byte, name, NUL; one after another
  std::pmr::vector<uint32_t> Files;     // offsets of the entries that are not folders
  std::pmr::vector<struct stat> Stats;  // by file entry
  std::pmr::vector<uint8_t> StatTaken;  // by file entry: 1 when Stats holds its status
  // The folder entries (DT_DIR) whose status the helper took, in listing
  // order: their offsets and the identities they had then.
  std::pmr::vector<uint32_t> Folders;
  std::pmr::vector<std::pair<dev_t, ino_t>> FolderIds;
  // The folder itself, open as the helper listed it (may be invalid), and
  // the status of that descriptor.
  TFd Fd;
  struct stat Status {};
};

class TFolderPrefetch {
 public:
  // Listings kept for the walk and not taken yet hold at most this many
  // entries (about 200 bytes each: some 3 MiB), beside one listing each
  // helper is reading.
  static constexpr size_t kMaxKeptEntries = 16384;
  // Descriptors held with the listings kept: past this many, a listing is
  // kept without its folder's, and the walk opens that folder itself.
  static constexpr size_t kMaxKeptFolders = 128;

  // Called on a helper thread with the path, relative to the search folder
  // and ending with '/' ("" for the folder itself), of each folder read.
  using TFolderRead = std::function<void(const std::string&)>;

  // Starts threads helpers on the folder open as topFd (a copy of the
  // descriptor is taken); exclusions, if given, must outlive this object.
  // onRead is for tests.
  enum TMode { kWarmCaches, kKeepListings };
  // excludedFolders: folders the walk leaves out by their whole path (as
  // the walk names them, from topPath, the search folder's path ending
  // with '/'); must outlive this object too.
  TFolderPrefetch(int topFd, int threads, bool hidden, const TExclusions* exclusions,
                  TFolderRead onRead = {}, TMode mode = kWarmCaches,
                  const std::unordered_set<std::string>* excludedFolders = nullptr, std::string topPath = {});
  // Stops the helpers and waits for them: each ends within the system
  // call it is in.
  ~TFolderPrefetch();
  TFolderPrefetch(const TFolderPrefetch&) = delete;
  TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

  // Waits until every folder has been read (for tests).
  void Wait();

  // The listing kept for the folder of that device and inode, waiting for
  // a helper that is reading it, or that will (calling tick every few
  // milliseconds, which may throw); null when none was read, or not all
  // of it. A folder waited for is the next one a helper takes.
  std::unique_ptr<TKeptListing> Take(dev_t device, ino_t inode, const std::function<void()>& tick);

  // Test seams, on the helpers' threads: after each folder a helper opened,
  // and once the helpers are told to stop (no folder is opened after it).
  static void SetHooksForTesting(std::function<void()> opened, std::function<void()> stopping);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// Whether the walk, having had blocksRead 512-byte blocks read from a
// disk over a stretch of its time, is worth reading ahead of.
bool WalkReadsDisk(int64_t blocksRead);
