#pragma once
// Saving a whole file so that a failure never loses the old one, and a
// symbolic link stays a link.
//
// A name that is a symbolic link (or a chain of them) is followed to the
// file it leads to, and that file is written: through a temporary file in
// the target's own folder that takes the target's name only once it is
// complete and on disk. An existing target keeps its permissions, owner
// and group. A link that leads nowhere gets its target created, as a
// shell's redirection or an editor would; the target's folder must exist.
// A folder, or anything else that is not a regular file, is refused and
// nothing is changed.
//
// Renaming gives the target a new inode: other hard links to it keep the
// old content.

#include <string>
#include <string_view>

enum class TSafeWriteFault {
  None,
  Folder,          // the name, or its link's target, is a folder
  NotRegularFile,  // a device, pipe or socket
  LinkLoop,        // too many links in a row, or links in a circle
  OwnerNotKept,    // the new file could not be given the target's owner and group
  Changed,         // the target was replaced by something else while it was written
  System,          // refused by the system; Errno tells why
};

struct TSafeWriteResult {
  TSafeWriteFault Fault = TSafeWriteFault::None;
  int Errno = 0;
  // The file written, or that would have been: the end of the link chain
  // (fileName itself when it is no link).
  std::string Target;

  bool Ok() const { return Fault == TSafeWriteFault::None; }
};

TSafeWriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes);

// Why a write failed, in words for a message ("it is a folder", or the
// system's own text of Errno).
std::string SafeWriteReason(const TSafeWriteResult& result);
