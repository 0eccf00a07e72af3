#pragma once
// What every file operation checks before it acts, through the descriptor
// of the file's folder and never following a symlink at the file's own
// name: the path still names the regular file the search saw, a
// destination folder is there and holds nothing of that name. Shared by
// the operations of FileOperations.h.

#include <string>
#include <string_view>
#include <sys/stat.h>

#include "diverse/FileDescriptor.h"
#include "results/FileOperations.h"

namespace file_op_detail {

// The test seam's answer for step (see SetFileOpFaultHook): 0 to go on,
// else the errno the step fails with.
int Fault(TFileOpStep step);

inline TFileOpResult Result(TFileOpStatus status, int error = 0) { return {status, error}; }
inline TFileOpResult Failure(int error) { return {TFileOpStatus::Failed, error}; }

// A regular file (not a link, folder or device) unchanged since seen. Its
// status change time is not looked at: a link made to it, a chmod or
// someone else deleting it while it is open move only that.
bool RegularUnchangedSince(const TFileIdentity& seen, const struct stat& now);
// Whether the open file fd is still the file seen, with its content.
bool OpenUnchangedSince(int fd, const struct stat& seen);

// A folder's descriptor (O_PATH), "." for an empty folder; -1 and errno.
int OpenFolder(std::string_view folder);

// The source as checked: its folder's descriptor, its name, what it was.
struct TSource {
  TFd Dir;
  std::string Name;
  struct stat St {};
};

// The file at path is the regular file identity describes: src learns its
// folder, name and status.
TFileOpResult CheckSource(const std::string& path, const TFileIdentity& identity, TSource& src);
// Checks the name once more right before acting on it.
TFileOpResult Recheck(const TSource& src);
// Opens the destination folder of a move or copy.
TFileOpResult OpenTargetFolder(const std::string& folder, TFd& dir);
// Anything at name in dir, a dangling symlink included, counts as existing.
TFileOpResult CheckFree(int dir, const std::string& name);
// Opens the checked source for reading, and checks it again once open.
TFileOpResult OpenVerified(const TSource& src, const TFileIdentity& identity, TFd& in);

}  // namespace file_op_detail
