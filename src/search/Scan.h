#pragma once
// Step 1 of a search: the folder walk that lists the candidate files.
//
// Only regular files are taken; symbolic links inside the walk (to files or
// folders), FIFOs, sockets and devices are passed over. A search folder that
// is itself a link to a folder is followed, since the user named it. No
// folder is walked twice (same device and inode), so overlapping search
// folders, bind mounts and loops add nothing twice. A folder whose path
// would reach PATH_MAX is not entered: nothing below it could be opened by
// its path. Pseudo file systems (proc, sysfs, cgroup, debugfs, devpts,
// autofs and the like) are not entered either, nor walked when named.
//
// A folder's listing is read whole when it is entered; only the innermost
// few folders stay open, so a tree of any depth is walked within a small
// number of descriptors. A folder that cannot be opened or listed (or only
// partly) is reported through progress.FolderUnreadable; the walk goes on.
// The pump is reached after each file taken and, while files are passed
// over, every few milliseconds (TPumpTimer).
//
// A filter (TScanFilter) leaves out more: its folders are not opened.
//
// Files that step 2 will read whole (small ones whose size was taken
// twice) may be read while the walk goes on (SmallFileReads.h): their
// items then arrive with their key, which ComputeChecksums takes as read.

#include <cstdint>
#include <string>
#include <vector>

#include "search/FileItem.h"
#include "search/ScanFilter.h"
#include "search/SearchProgress.h"

class TFolderScan {
 public:
  // With statHelper, and two or more cores, a helper thread shares the
  // stat calls of large folders with the walk; the walk, the list and every
  // call of progress stay on the calling thread, in the same order.
  TFolderScan(int64_t minSize, TFileList& list, TSearchProgress& progress, bool statHelper = true);
  // With what filter leaves out (ScanFilter.h) left out as well.
  TFolderScan(int64_t minSize, const TScanFilter& filter, TFileList& list, TSearchProgress& progress,
              bool statHelper = true);
  ~TFolderScan();
  TFolderScan(const TFolderScan&) = delete;
  TFolderScan& operator=(const TFolderScan&) = delete;

  // Walks folder (ending with '/') and everything below it, appending a
  // TFileItem for every regular file of at least minSize bytes (0: any),
  // with one pump call per file taken (and timed ones in between). On
  // entering each folder the bar's position becomes 6 * round(ln(n + 1))
  // for n items in the list, when that is at most the maximum less 5. On
  // EMyStop the items taken so far are in the list.
  void ScanFolder(const std::string& folder);

  // The same walk, leaving the items taken in the scan's own store until
  // Finish() appends them to the list (one growth of the list for many
  // folders). On EMyStop the items taken are appended before it passes.
  void Add(const std::string& folder);
  void Finish();
  // Folders entered so far, each counted once however often it was met.
  int64_t FolderCount() const;

  // Helper threads read folders ahead of the walk (FolderPrefetch.h) once
  // the walk is seen reading a disk without moving parts; on a network
  // share (DiskKind.h) they list folders for the walk from the start,
  // many at once. Test seam: never, always (to warm the caches), or
  // listing for the walk as on a share; the result is the same each way.
  enum class TReadAhead { WhenReadingDisk, Never, Always, Listers };
  void SetReadAheadForTesting(TReadAhead readAhead);

 private:
  struct TImpl;
  TImpl* Impl_;
};

// Test seam: whether walks read small files ahead of step 2
// (SmallFileReads.h); on by default where there are two cores or more.
void SetSmallFileReadsForTesting(bool on);

// Bar 0..100; every folder in order (each ending with '/'); bar at its
// maximum at the end.
void ScanPaths(const std::vector<std::string>& folders, int64_t minSize, TFileList& list,
               TSearchProgress& progress, const TScanFilter& filter = {});
