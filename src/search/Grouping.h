#pragma once
// Turning the candidate list into groups of identical files (step 3 of a
// search), and the cheap thinning passes done before any file is read.

#include <cstdint>

#include "search/FileItem.h"
#include "search/SearchProgress.h"

// Keeps the first item (in list order) of every file reached under more
// than one name (same device and inode: hard links, bind mounts). Only
// timed pump calls (TPumpTimer); the list is untouched until the end.
void DropSameFiles(TFileList& list, TSearchProgress& progress);

// Removes the items whose size no other item shares; they cannot have a
// duplicate. Order kept. Only timed pump calls, as DropSameFiles.
void DropUniqueSizes(TFileList& list, TSearchProgress& progress);

// Sorts by Checksum, descending, leaving exactly the order of a selection
// sort that, for each place i, swaps in the first place j > i holding the
// greatest key of i+1.. when that key is strictly greater than the key at i
// (keys 5,7,5,7 on a,b,c,d give b,d,c,a). O(n log n). Bar: maximum n - 1
// (0 for fewer than 2 items), position i and one pump call after pass i.
void SortByChecksum(TFileList& list, TSearchProgress& progress);

// On a sorted list: removes every item whose key neither neighbour shares,
// with one pump call per item examined. The bar is left alone. On EMyStop
// the list holds the kept items followed by those not yet examined.
void DropUniqueFiles(TFileList& list, TSearchProgress& progress);

// On a list where equal keys are consecutive: splits every run of one key
// into groups of files of equal size and byte-for-byte equal content (read
// in chunks, one pump call per chunk read and timed ones between), numbers
// the groups 1, 2, ... in
// Group, and keeps only groups of at least two files. Within a key run the
// groups follow the order of their first file, and files keep their order.
// A file that can no longer be read as scanned leaves the list: another
// file, size or modification time than its Identity, or bytes whose
// CRC-32 key is not its Checksum. One that cannot be read for another
// reason is told to progress.FileUnreadable (calling thread). Sets whose
// files all carry a ContentClass (set only by a comparison of every byte)
// are split by it, without a read.
void VerifyGroups(TFileList& list, TSearchProgress& progress);

// Reorders whole groups (runs of one Group) by file size, largest first,
// keeping the order of groups of equal size and of the files inside.
void OrderGroupsLargestFirst(TFileList& list);
