/*
 * Runs the steps of a search in a fixed order over one list, which they share and change in place.
 */
#include "search/Search.h"

#include "search/Checksum.h"
#include "search/Grouping.h"
#include "search/Scan.h"

int64_t MinSizeInBytes(int32_t value, int unitIndex) {
  switch (unitIndex) {
    // Widened before multiplying: 2048 MB gives 2147483648, one more than 32 signed bits hold.
    case 1: return int64_t(value) * 1024;
    case 2: return int64_t(value) * 1048576;
    default: return int64_t(value);
  }
}

// Swapping with an empty temporary gives up the capacity too, which clear() would keep.
void FreeFileList(TFileList& list) { TFileList().swap(list); }

void RunSearch(const std::vector<std::string>& folders, int64_t minSize, TFileList& list,
               TSearchProgress& progress, const TScanFilter& filter) {
  progress.BeginStep(1);
  ScanPaths(folders, minSize, list, progress, filter);

  progress.BeginStep(2);
  DropSameFiles(list, progress);
  DropUniqueSizes(list, progress);
  ComputeChecksums(list, progress);

  progress.BeginStep(3);
  SortByChecksum(list, progress);
  DropUniqueFiles(list, progress);
  VerifyGroups(list, progress);
}
