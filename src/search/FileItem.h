#pragma once
// One candidate file of a search, and the list a search works on.

#include <compare>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Checksum key values that are not a checksum.
inline constexpr int64_t kChecksumNotComputed = -2;
inline constexpr int64_t kChecksumUnreadable = -1;

// A file time exactly as the system gives it: whole seconds since the
// epoch (negative before 1970) and the nanoseconds within that second.
// Twelve bytes, not sixteen: a search holds two for each file it sees.
struct __attribute__((packed, aligned(4))) TFileTime {
  int64_t Sec = 0;
  int32_t Nsec = 0;

  auto operator<=>(const TFileTime&) const = default;
};
static_assert(sizeof(TFileTime) == 12);

inline TFileTime FileTimeOf(const struct timespec& t) { return {int64_t(t.tv_sec), int32_t(t.tv_nsec)}; }

// What identifies a file on disk, so a later command can tell whether it
// is still the file the search saw.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  int64_t Size = 0;
  TFileTime MTime;  // modification time
  // Status change time: kept for the result file and the journal; no check
  // compares it (a link, a chmod or an undo moves it).
  TFileTime CTime;
};

// The ways two sightings of a file are alike; every check names the one it
// makes. Status change and access times decide nothing: a link, a chmod or
// an undo moves the status change time of a file whose content stays.
// (The third, same content, is a comparison of bytes.)
// Same file: the same device and inode.
inline bool SameFile(const TFileIdentity& a, const TFileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}
// Unchanged since seen: the same file, of the same size and modification time.
inline bool UnchangedSince(const TFileIdentity& seen, const TFileIdentity& now) {
  return SameFile(seen, now) && seen.Size == now.Size && seen.MTime == now.MTime;
}

// The identity of the file a stat result describes.
inline TFileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, int64_t(st.st_size), FileTimeOf(st.st_mtim), FileTimeOf(st.st_ctim)};
}

struct TFileItem {
  // Folder of the file, ending with '/'; shared by every item of that folder.
  std::shared_ptr<const std::string> Path;
  std::string Name;        // raw bytes as the kernel gave them
  int64_t Size = 0;
  int64_t Checksum = kChecksumNotComputed;
  TFileIdentity Identity;
  uint32_t Group = 0;      // set by the grouping: items of one group share it
  // Set when the checksum step compared the file byte for byte: items of
  // one nonzero class have identical content. 0: not compared.
  uint32_t ContentClass = 0;

  std::string FullName() const { return *Path + Name; }
};

using TFileList = std::vector<TFileItem>;
