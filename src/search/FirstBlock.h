#pragma once
// The first read of every file in the checksum step: a file of at most
// kPrefixSize bytes gets its key from it, a larger one the register of its
// prefix, which rules out files no other file shares (size, prefix) with.

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

#include "diverse/FileDescriptor.h"
#include "search/FileItem.h"

// The first read of every file; a file no longer than this is done with it.
inline constexpr size_t kPrefixSize = 65536;

class TFolderCache;

// The first read of ComputeChecksums for a file of 1 to kPrefixSize bytes,
// done ahead: item.Checksum becomes its key, or kChecksumUnreadable when
// it is no longer the file the scan saw. As in ComputeChecksums, a file
// opened gets its Identity from the status it had then. A file that cannot
// be opened or read stays unread (kChecksumNotComputed) and the errno is
// returned; 0 otherwise. Other sizes are left alone. buf holds
// kPrefixSize + 1 bytes; with a pipe (on a share) it is not used, the
// bytes go through the pipe. Any thread.
class TPipeReader;
int ReadSmallFile(TFileItem& item, TFolderCache& folders, char* buf, TPipeReader* pipe = nullptr);
// For a file that could not be opened as the one the walk saw (openError:
// the errno of the attempt): 0 when it is gone or no longer that file (a
// change, nothing to tell), else the error that makes it unreadable.
int UnreadableError(const TFileItem& item, int openError);
// Whether ReadSmallFile has read item.
inline bool IsReadEarly(const TFileItem& item) {
  return item.Size > 0 && item.Size <= int64_t(kPrefixSize) && item.Checksum != kChecksumNotComputed;
}

// Where a file stands in the checksum step.
enum TFirstRead : uint8_t { kUnread, kFinal, kPartial, kDropped };

// Opens item for reading when it is still the file the walk saw: the same
// regular file, of the same size. The first read of a file (refresh) takes
// its identity as it is then; any later read, for a comparison under way,
// needs it unchanged since (a file rewritten meanwhile is "changed").
// error: 0 when the file is gone or changed, else why it cannot be opened.
TFd OpenScanned(TFileItem& item, TFolderCache& folders, struct stat& st, int& error, bool refresh);

// The first read of a file: a file that fits in it gets its key (kFinal),
// a larger one the register of its prefix (kPartial) and, in physical, the
// 4 KiB block of its device where its bytes after the prefix lie
// (UINT32_MAX when unknown). blocks is the number of blocks read (0 or 1);
// error, for a file dropped, why it could not be read (0: gone or changed).
// buf and pipe as for ReadSmallFile.
uint8_t ReadFirstBlock(TFileItem& item, TFolderCache& folders, char* buf, uint32_t& prefixCrc,
                       uint32_t& physical, int& blocks, int& error, TPipeReader* pipe = nullptr);
