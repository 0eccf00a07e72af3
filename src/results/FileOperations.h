#pragma once
// Deleting, moving and copying one file of a result, safely.
//
// Every operation first checks that the path still names the file the
// search saw, unchanged since (UnchangedSince: same device and inode, same
// size and modification time; a regular file and not a symlink); a file
// that changed is left alone. Status change times decide nothing: a link,
// a chmod or an undo moves them while the content stays. A copy checks the source again once it has read it and once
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

#include "diverse/PathParts.h"
#include "results/Trash.h"
#include "search/FileItem.h"

enum class TFileOpStatus {
  Done,
  SourceMissing,        // nothing at the source path
  SourceChanged,        // not the file the search saw any more
  NoTwinLeft,           // every other copy changed or vanished: no longer a duplicate
  ReadOnlyDeclined,     // the user kept a read-only file
  TargetExists,         // a file of that name is in the destination folder
  TargetFolderMissing,  // the destination folder is gone or not a folder
  NoTrash,              // no trash on the file's own file system
  KeptChanged,          // the file a link or clone would share is gone or changed
  NotSameFileSystem,    // a link or clone across file systems
  NotSupported,         // the file system offers no clones
  Protected,            // the file lies in a protected folder
  Stopped,              // the caller stopped a copy midway; nothing changed
  Failed,               // refused by the system; Errno tells why
  ContentDiffers,       // no file that stays holds the same bytes (a group read from a result file)
};

struct TFileOpResult {
  TFileOpStatus Status = TFileOpStatus::Done;
  int Errno = 0;

  bool Ok() const { return Status == TFileOpStatus::Done; }
};

// Where a move or copy puts source: the folder joined with the source's
// name, with one '/' between them unless the folder ends with one.
std::string DestinationPath(std::string_view source, std::string_view folder);

// How far a copy has got: bytes of the file done (holes count as done) and
// its size. Called between the slices of a file larger than one slice, so
// the caller can keep its window alive (a slice moves at most 1 MiB), and
// every 10 ms while the copy is flushed to disk (done = total; the flush
// runs on a helper thread meanwhile). Always on the caller's thread.
// Returning false stops the copy: its temporary file goes (once a flush
// under way has ended), the source and the destination folder are as they
// were, and the operation ends Stopped.
using TCopyProgress = std::function<bool(int64_t done, int64_t total)>;

// A file is read-only when its owner may not write it.
// confirmReadOnly is asked before a read-only file is deleted; without it
// such a file is deleted without a question. Unlinking needs no write
// permission on the file, so its permissions are never changed, and a
// deletion that fails leaves the file exactly as it was.
TFileOpResult DeleteResultFile(const std::string& path, const TFileIdentity& identity,
                               const std::function<bool()>& confirmReadOnly = {});
// Moves the file to the trash of its own file system (see Trash.h) by a
// rename, after the same checks and question as DeleteResultFile; its
// info file is written first. Never copies: without a trash on that file
// system the file stays (NoTrash). trashed, when given, learns where the
// file and its info file went.
TFileOpResult TrashResultFile(const std::string& path, const TFileIdentity& identity,
                              const std::function<bool()>& confirmReadOnly = {},
                              TTrashedFile* trashed = nullptr);
// Puts a trashed file back at original, when the file in the trash is
// still the one trashed (same inode, size and modification time) and
// nothing stands at original; then removes its info file.
TFileOpResult RestoreFromTrash(const TTrashedFile& trashed, const TFileIdentity& identity,
                               const std::string& original);

// Renames within a file system; across file systems copies to a temporary
// name in the destination folder, puts it in place and only then removes
// the source, checked once more right before. A source that changed takes
// its copy back and stays; one that someone else removed after the copy
// was complete leaves the copy, which may be all that is left of it. The
// file keeps its permissions and modification time.
// placed, when given, learns what the file is at its new place; progress,
// when given, follows a copy across file systems (and may stop it).
TFileOpResult MoveResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder, TFileIdentity* placed = nullptr,
                             const TCopyProgress& progress = {});
// A changed source is refused as well: the copy would not be the file the
// user chose from the result.
//
// How a copy (of a move across file systems too) is made: a clone of the
// whole file (FICLONE) where the file system can share blocks, else
// copy_file_range, else read and write; slice by slice, data extents only,
// so a sparse file stays sparse. Writeback of the copy is started as it
// goes, so the flush before it takes its name stays short.
TFileOpResult CopyResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& folder, TFileIdentity* placed = nullptr,
                             const TCopyProgress& progress = {});

// What a file looked like besides its content: permissions, owner, times.
struct TFileLook {
  uint32_t Mode = 0;  // permission bits
  uint32_t Uid = 0, Gid = 0;
  TFileTime ATime, MTime;
};

// Replaces the file at path by a hard link to kept (the copy its group
// keeps): the link is made under a temporary name in the file's folder and
// renamed over the file only when both are still what the search saw;
// otherwise the temporary name goes and the file is as it was. Both must
// lie on one file system; nothing else (a symlink, a copy) is ever made
// instead. look, when given, learns what the replaced file looked like.
TFileOpResult LinkResultFile(const std::string& path, const TFileIdentity& identity,
                             const std::string& kept, const TFileIdentity& keptIdentity,
                             TFileLook* look = nullptr);
// Makes the file share its blocks with kept through FIDEDUPERANGE, which
// compares the contents itself and shares only what is equal. The file
// keeps its inode, permissions, owner and times. Fails with NotSupported
// where the file system offers no such sharing, NotSameFileSystem across
// file systems; whatever fails, the file's content is as it was.
TFileOpResult CloneResultFile(const std::string& path, const TFileIdentity& identity,
                              const std::string& kept, const TFileIdentity& keptIdentity);
// Whether a clone of path from kept can be made, judged cheaply (two
// stats and a statfs) when the command is queued rather than at the run:
// both on one file system (else OtherFileSystem), and that one of a kind
// that can share blocks: Btrfs, XFS or OCFS2 (else NotSupported). An XFS
// made without reflink passes and is found out by the run. Unknown when a
// file cannot be looked at now; the run tells then.
enum class TCloneCheck { Possible, Unknown, OtherFileSystem, NotSupported };
TCloneCheck CheckClonePossible(const std::string& path, const std::string& kept);
// Gives the file at path (still the one described by expected: inode,
// size, modification time) its own inode again: its content is copied to
// a temporary name beside it, given look, and renamed over the name.
// Undoes a hard link or a clone, so the copy is read and written, never
// cloned: its blocks are its own.
TFileOpResult GiveOwnCopy(const std::string& path, const TFileIdentity& expected, const TFileLook& look);
// Undoes a copy: moves the copy at path (still the one described by
// expected: inode, size, modification time) to the trash, but only while
// original is a regular file with the same content, compared byte for
// byte. Otherwise the copy may be all that is left of it and stays
// (NoTwinLeft). Never deletes for good.
TFileOpResult TrashOwnCopy(const std::string& copy, const TFileIdentity& expected, const std::string& original);

// The identity of what lies at path now (lstat), for tests and callers
// that build results themselves. False when there is nothing.
bool ReadFileIdentity(const std::string& path, TFileIdentity& identity);

// Test seam: called before each step; a non-zero return makes that step
// fail with this errno (at Place, as if renameat2 had: EINVAL takes the
// link-and-unlink way of file systems without RENAME_NOREPLACE). A hook may
// also change the disk (a file appearing at the destination just before
// it is placed).
// Write comes before each slice a copy writes, whichever way; Clone before
// the clone of a whole file and CopyRange before each copy_file_range
// (EOPNOTSUPP, EXDEV and the like there take the next way).
enum class TFileOpStep { Unlink, Place, Write, RemoveSource, Clone, CopyRange };
using TFileOpFaultHook = std::function<int(TFileOpStep step)>;
void SetFileOpFaultHook(TFileOpFaultHook hook);
