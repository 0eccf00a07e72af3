#pragma once
// Deleting, moving and copying one file of a result, safely.
//
// Every operation first checks that the path still names the file the
// search saw (same device and inode, same size, modification and status
// change times, a regular file and not a symlink); a file that changed is
// left alone. A copy checks the source again once it has read it and once
// the copy has its name: a source written meanwhile could have given a
// copy of mixed old and new bytes, so the copy goes again and the command
// fails. Nothing ever replaces a file at the destination, a failed copy or
// move leaves no partial file behind, and a move across file systems
// flushes its copy to disk before it removes the source.
//
// Remaining race: Linux has no "unlink or rename if this inode" call. The
// file is checked through its parent folder's descriptor right before the
// act, so the window is a few system calls wide; a process that swaps the
// name in that window can still have its file deleted or moved.

#include <functional>
#include <string>
#include <string_view>

#include "search/FileItem.h"

enum class TFileOpStatus {
  Done,
  SourceMissing,        // nothing at the source path
  SourceChanged,        // not the file the search saw any more
  NoTwinLeft,           // every other copy changed or vanished: no longer a duplicate
  ReadOnlyDeclined,     // the user kept a read-only file
  TargetExists,         // a file of that name is in the destination folder
  TargetFolderMissing,  // the destination folder is gone or not a folder
  Failed,               // refused by the system; Errno tells why
};

struct TFileOpResult {
  TFileOpStatus Status = TFileOpStatus::Done;
  int Errno = 0;

  bool Ok() const { return Status == TFileOpStatus::Done; }
};

// Folder part of a path, up to and including its last '/' ("" when none).
std::string_view FolderPart(std::string_view path);
// Name part of a path, after its last '/'.
std::string_view NamePart(std::string_view path);
// Where a move or copy puts source: the folder joined with the source's
// name, with one '/' between them unless the folder ends with one.
std::string DestinationPath(std::string_view source, std::string_view folder);

// A file is read-only when its owner may not write it.
// confirmReadOnly is asked before a read-only file is deleted; without it
// such a file is deleted without a question. Unlinking needs no write
// permission on the file, so its permissions are never changed, and a
// deletion that fails leaves the file exactly as it was.
TFileOpResult DeleteResultFile(const std::string& path, const TFileIdentity& identity,
                               const std::function<bool()>& confirmReadOnly = {});
// Renames within a file system; across file systems copies to a temporary
// name in the destination folder, puts it in place and only then removes
// the source, checked once more right before. A source that changed takes
// its copy back and stays; one that someone else removed after the copy
// was complete leaves the copy, which may be all that is left of it. The
// file keeps its permissions and modification time.
TFileOpResult MoveResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder);
// A changed source is refused as well: the copy would not be the file the
// user chose from the result.
TFileOpResult CopyResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder);

// The identity of what lies at path now (lstat), for tests and callers
// that build results themselves. False when there is nothing.
bool ReadFileIdentity(const std::string& path, TFileIdentity& identity);

// Test seam: called before each step; a non-zero return makes that step
// fail with this errno (at Place, as if renameat2 had: EINVAL takes the
// link-and-unlink way of file systems without RENAME_NOREPLACE). A hook may
// also change the disk (a file appearing at the destination just before
// it is placed).
enum class TFileOpStep { Unlink, Place, Write, RemoveSource };
using TFileOpFaultHook = std::function<int(TFileOpStep step)>;
void SetFileOpFaultHook(TFileOpFaultHook hook);
