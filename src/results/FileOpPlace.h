#pragma once
// Giving a file its name in a folder without ever replacing what is there,
// and taking back a name this program placed.

#include <string>
#include <sys/stat.h>

namespace file_op_detail {

// Gives from (in fromDir) the name to (in toDir) without ever replacing
// what is there: renameat2 RENAME_NOREPLACE, or link and unlink where the
// file system does not support that flag.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);
// A fresh temporary name (".quillmere-PID-N.part") for a file on its way
// to its own name.
std::string TempName();
// Removes a copy this program has just placed, if it is still that file.
void RemovePlaced(int dir, const std::string& name, const struct stat& placed);
// Flushes a folder's entries, so a name placed in it survives a crash.
int SyncFolder(int dir);

}  // namespace file_op_detail
