// A result file's records.
#include "results/ResultJson.h"

// Device and inode are widened to 64 bits, so the record does not depend on the system's own
// types.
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
  // The narrowing loses nothing within that range, as an int32_t reaches 2147483647.
  identity.MTime = {file.MTime.Sec, int32_t(file.MTime.Nsec)};  // 0..999999999
  identity.CTime = {file.CTime.Sec, int32_t(file.CTime.Nsec)};
  return identity;
}
