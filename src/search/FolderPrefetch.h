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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "search/ScanFilter.h"

class TFolderPrefetch {
 public:
  // Called on a helper thread with the path, relative to the search folder
  // and ending with '/' ("" for the folder itself), of each folder read.
  using TFolderRead = std::function<void(const std::string&)>;

  // Starts threads helpers on the folder open as topFd (a copy of the
  // descriptor is taken); exclusions, if given, must outlive this object.
  // onRead is for tests.
  TFolderPrefetch(int topFd, int threads, bool hidden, const TExclusions* exclusions,
                  TFolderRead onRead = {});
  // Stops the helpers and waits for them: each ends within the system
  // call it is in.
  ~TFolderPrefetch();
  TFolderPrefetch(const TFolderPrefetch&) = delete;
  TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

  // Waits until every folder has been read (for tests).
  void Wait();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// Whether the walk, having had blocksRead 512-byte blocks read from a
// disk over a stretch of its time, is worth reading ahead of.
bool WalkReadsDisk(int64_t blocksRead);
