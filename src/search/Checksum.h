#pragma once
// CRC-32 keys of file contents (step 2 of a search).
//
// The key of a file is the reflected CRC-32 register (polynomial 0xEDB88320,
// start value 0xFFFFFFFF) after its last byte, with no final complement:
// empty file 0xFFFFFFFF, "123456789" 0x340BC6D9.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "search/FileItem.h"
#include "search/SearchProgress.h"

inline constexpr uint32_t kCrcStart = 0xFFFFFFFFu;
// Files are read in blocks of this size, with one pump call per block.
// (ComputeChecksums reads a block in 1 MiB slices to keep memory low.)
inline constexpr size_t kReadBlockSize = 10485760;
// The first read of every file; a file no longer than this is done with it.
inline constexpr size_t kPrefixSize = 65536;

// Fills the byte table used by UpdateCRC32. Cheap; called again it does
// nothing. UpdateCRC32 calls it itself when needed.
void MakeCRCTable();
const uint32_t* CRCTable();

// Register r updated over len bytes, one byte at a time through the table.
// A null buffer or a length of 0 returns r unchanged.
uint32_t UpdateCRC32(uint32_t r, const void* buf, size_t len);

// The same result as UpdateCRC32, hardware accelerated.
uint32_t UpdateCRC32Fast(uint32_t r, const void* buf, size_t len);

// Key of the whole file, read in slices with one pump call per
// kReadBlockSize bytes read (and timed ones between); -1 when the file is not a regular file, cannot be opened
// or a read fails. Symbolic links are not followed. EMyStop from the pump
// passes through (the file is closed).
int64_t FileCRC(const std::string& fullName, TSearchProgress& progress);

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

class TFolderCache;
// The first read of ComputeChecksums for a file of 1 to kPrefixSize bytes,
// done ahead: item.Checksum becomes its key, or kChecksumUnreadable when
// it is no longer the file the scan saw. As in ComputeChecksums, a file
// opened gets its Identity from the status it had then. A file that cannot
// be opened or read stays unread (kChecksumNotComputed) and the errno is
// returned; 0 otherwise. Other sizes are left alone. buf holds
// kPrefixSize + 1 bytes. Any thread.
int ReadSmallFile(TFileItem& item, TFolderCache& folders, char* buf);
// For a file that could not be opened as the one the walk saw (openError:
// the errno of the attempt): 0 when it is gone or no longer that file (a
// change, nothing to tell), else the error that makes it unreadable.
int UnreadableError(const TFileItem& item, int openError);
// Whether ReadSmallFile has read item.
inline bool IsReadEarly(const TFileItem& item) {
  return item.Size > 0 && item.Size <= int64_t(kPrefixSize) && item.Checksum != kChecksumNotComputed;
}
int DefaultReadThreads();
// Whether device is on a spinning disk (false when unknown), and how many
// threads read first blocks on it: few on a spinning disk, where more
// requests mean more seeks; elsewhere enough to keep a solid-state disk's
// queue full (32, or four a core on more than eight cores).
bool IsRotational(dev_t device);
int ReadThreadsFor(dev_t device);

// Test seam: every content read of the engine goes through this function
// (pread semantics). nullptr restores pread.
using TPreadFunction = ssize_t (*)(int fd, void* buf, size_t count, off_t offset);
void SetPreadForTesting(TPreadFunction fn);
// Test seam: called on the calling thread of ComputeChecksums once every
// first block has been read, before any file is compared in step. An
// empty function: none.
void SetAfterFirstBlocksForTesting(std::function<void()> hook);
