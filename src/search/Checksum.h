#pragma once
// CRC-32 keys of file contents (step 2 of a search).
//
// The key of a file is its CRC-32 register (Crc32.h) after its last byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "search/Crc32.h"
#include "search/DiskKind.h"
#include "search/FileItem.h"
#include "search/FirstBlock.h"
#include "search/SearchProgress.h"

// Files are read in blocks of this size, with one pump call per block.
// (ComputeChecksums reads a block in 1 MiB slices to keep memory low.)
inline constexpr size_t kReadBlockSize = 10485760;

// Gives every item its key. The bar's maximum is the number of items on
// entry; its position counts the items whose key is final. Items that are
// no longer what the scan saw (gone, replaced, not a regular file, size
// changed) or whose read fails leave the list; those that fail for another
// reason than a change are told to progress.FileUnreadable, once each, on
// the calling thread. Files larger than kPrefixSize are first checksummed
// over their prefix only, which only rules files out: those whose (size,
// prefix) no other file shares leave the list unread past it. The others
// are compared in step, every byte, with the files that share their size
// and prefix: last block first, then the prefix again (from the page
// cache, as a rule), then the bytes between, in slices; a file that
// differs from all of them leaves the list unread past the difference,
// without a key, and so does a file whose identity (UnchangedSince the
// first read) moves while it is compared. Files that stay identical to
// the end get their key from the bytes compared, and a ContentClass shared
// by exactly the identical ones. Past the prefix no byte is read twice
// from disk.
// One pump call per kReadBlockSize bytes read of a file and after its
// last bytes (the prefix counts as one); empty files need no read and no
// pump. While files or slices pass without one, timed pump calls
// (TPumpTimer) keep coming every few milliseconds.
// On EMyStop the list holds whole items (some with kChecksumNotComputed).
//
// The first blocks of many small files may be read by `threads` threads
// (0: ReadThreadsFor the first file's device), so that many reads are in
// flight on a cold disk; every call of progress, and all reading past the
// first block, stays on the calling thread.
//
// A file of at most kPrefixSize bytes whose key is already there (read
// ahead by ReadSmallFile while the walk went on) counts as read: it is not
// opened again, and it still costs one pump call.
void ComputeChecksums(TFileList& list, TSearchProgress& progress, int threads = 0);

// Test seam: every content read of the engine goes through this function
// (pread semantics). nullptr restores pread.
using TPreadFunction = ssize_t (*)(int fd, void* buf, size_t count, off_t offset);
void SetPreadForTesting(TPreadFunction fn);
// Test seam: called on the calling thread of ComputeChecksums once every
// first block has been read, before any file is compared in step. An
// empty function: none.
void SetAfterFirstBlocksForTesting(std::function<void()> hook);
