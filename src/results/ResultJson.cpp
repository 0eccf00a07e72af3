// A result file's records, and plain path texts.
#include "results/ResultJson.h"

std::string PlainPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      if (out.empty() || out.back() != '/') out += '/';
      ++i;
      // "./" or a final "." after a slash says nothing more.
      while (i < path.size() && path[i] == '.' && (i + 1 == path.size() || path[i + 1] == '/')) ++i;
      continue;
    }
    out += path[i++];
  }
  return out;
}

TSavedFile SavedFileOf(std::string path, const TFileIdentity& identity) {
  TSavedFile file;
  file.Path = std::move(path);
  file.Size = identity.Size;
  file.Device = uint64_t(identity.Device);
  file.Inode = uint64_t(identity.Inode);
  file.MTime = {identity.MTime.Sec, identity.MTime.Nsec};
  file.CTime = {identity.CTime.Sec, identity.CTime.Nsec};
  return file;
}

TFileIdentity SavedIdentity(const TSavedFile& file) {
  TFileIdentity identity;
  identity.Device = dev_t(file.Device);
  identity.Inode = ino_t(file.Inode);
  identity.Size = file.Size;
  identity.MTime = {file.MTime.Sec, int32_t(file.MTime.Nsec)};  // 0..999999999
  identity.CTime = {file.CTime.Sec, int32_t(file.CTime.Nsec)};
  return identity;
}
