#pragma once
// A whole duplicate search in one call, and the small pieces of its frame.

#include <cstdint>
#include <string>
#include <vector>

#include "search/FileItem.h"
#include "search/ScanFilter.h"
#include "search/SearchProgress.h"

// The size limit in bytes: unit 1 = KB (x 1024), 2 = MB (x 1048576), any
// other = bytes. Formed in 64 bits.
int64_t MinSizeInBytes(int32_t value, int unitIndex);

// Releases every item of the list (and its memory).
void FreeFileList(TFileList& list);

// Step 1 scan, step 2 checksums, step 3 sort, drop and verify, each begun
// with progress.BeginStep(n). Leaves in list only files that have an
// identical file (same size, byte-for-byte same content) in the list, in
// checksum order (descending), each group's files consecutive and sharing
// a Group number (1, 2, ...). folders end with '/'; minSize 0 takes every
// file; filter leaves out more (ScanFilter.h). EMyStop from the pump passes
// through; list then holds whole items.
void RunSearch(const std::vector<std::string>& folders, int64_t minSize, TFileList& list,
               TSearchProgress& progress, const TScanFilter& filter = {});
