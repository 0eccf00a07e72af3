/*
 * Makes a missing path from the top down, calling itself on the parent before its own mkdir.
 */
#include "diverse/MakeFolders.h"

#include <cerrno>
#include <sys/stat.h>

int MakeFolders(const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  // Starting at size - 2 passes over a final '/': "/a/b/" is cut at offset 2, which leaves "/a".
  const size_t slash = folder.find_last_of('/', folder.size() - 2);
  if (slash != std::string::npos && slash > 0) {
    if (int e = MakeFolders(folder.substr(0, slash))) return e;
  }
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}
