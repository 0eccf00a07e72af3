#pragma once
// Identities compared field by field, the status change time included, as
// a result file or the journal stores them. No check of the program
// compares them so: this is for tests of what is recorded.

#include <ostream>

#include "search/FileItem.h"

struct TIdentityFields {
  TFileIdentity Identity;
  bool operator==(const TIdentityFields& o) const {
    const TFileIdentity &a = Identity, &b = o.Identity;
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && a.MTime == b.MTime &&
           a.CTime == b.CTime;
  }
};

inline TIdentityFields Fields(const TFileIdentity& identity) { return {identity}; }

inline void PrintTo(const TIdentityFields& f, std::ostream* os) {
  const TFileIdentity& i = f.Identity;
  *os << "{dev " << uint64_t(i.Device) << ", ino " << uint64_t(i.Inode) << ", size " << i.Size << ", mtime "
      << i.MTime.Sec << "." << i.MTime.Nsec << ", ctime " << i.CTime.Sec << "." << i.CTime.Nsec << "}";
}
