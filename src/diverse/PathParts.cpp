/*
 * Cuts paths at '/' by their bytes alone and never asks the file system, so links and ".." are not
 * resolved. FolderOf and NameOf return views into the caller's text, which must outlive them.
 */
#include "diverse/PathParts.h"

std::string_view FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  // A slash at 0 means a folder such as "/a": its parent is "/", where substr would give "".
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool InFolder(std::string_view path, std::string_view folder) {
  if (folder.empty() || !path.starts_with(folder)) return false;
  return folder.back() == '/' || (path.size() > folder.size() && path[folder.size()] == '/');
}
