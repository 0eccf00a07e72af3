#pragma once
// The copy engine of the file operations: a file's content to a new file
// beside its destination, a clone where the file system can share blocks,
// else copy_file_range, else read and write; data extents only, slice by
// slice with the caller's progress between; flushed before it takes its
// name.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "results/FileOperations.h"

namespace file_op_detail {

// Runs flush (an fsync, which waits for the disk and may take long on a
// busy or slow one) on a helper thread while this thread tells progress
// (done = total) every 10 ms, so the caller's window stays alive. progress
// refusing sets stopped; the flush itself cannot be cut short and is
// waited for all the same. Returns the flush's errno, 0 when it succeeded.
int FlushTelling(const std::function<int()>& flush, int64_t total, const TCopyProgress& progress, bool& stopped);
// Copies the open source (as st describes it) to a new temporary name in
// dir, flushed, with look's permissions, owner and times. On failure
// nothing is left; on success temp names it and written describes it.
// mayShare allows a clone or copy_file_range, which may share blocks with
// the source; progress as for CopyResultFile.
TFileOpResult CopyToTemp(int in, const struct stat& st, const TFileLook& look, int dir,
                         std::string& temp, struct stat& written, bool mayShare,
                         const TCopyProgress& progress);
// What st says of a file besides its content.
TFileLook LookOf(const struct stat& st);
// Copies the open source (as st describes it) into dir under name: first
// to a temporary name in dir, which is removed on any failure, then put
// in place without replacing anything. On success placed holds the copy.
// A source written while it was copied (the copy may mix old and new
// bytes) fails with SourceChanged and leaves nothing in dir; so does one
// that progress stopped (Stopped).
TFileOpResult CopyIntoFolder(int in, const struct stat& st, int dir, const std::string& name,
                             struct stat& placed, const TCopyProgress& progress);

}  // namespace file_op_detail
