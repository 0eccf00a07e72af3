#pragma once
// Picture hashes kept between searches, in an SQLite file. An entry is
// found by device and inode and used only while the file keeps its size
// and modification time (to the nanosecond) and the hash its kind and
// version (PerceptualHash.h); any other file is hashed again and its entry
// replaced. Pictures that could not be read are kept with their reason.
//
// Two programs may use one cache at once: write-ahead log, a busy
// timeout, each batch of writes in one transaction. A cache that is not
// an SQLite file or is damaged is set aside (renamed with ".broken") and
// begun anew; one that stays locked is left alone and the search goes on
// without it. Every trouble is told to the caller and none stops a search.
// Paths are bound as values of prepared statements, never put in SQL.
//
// One thread uses an object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pictures/PictureDecode.h"
#include "search/FileItem.h"

// What the cache holds of one picture.
struct TPictureFacts {
  TPictureError Error = TPictureError::None;
  TPictureFormat Format = TPictureFormat::Unknown;
  uint32_t Width = 0, Height = 0;
  uint64_t Hash = 0;

  bool operator==(const TPictureFacts&) const = default;
};

enum class TCacheTrouble {
  SetAside,     // damaged or not a cache: renamed to detail, begun anew
  Locked,       // another program held it too long: not used this time
  Unavailable,  // cannot be created or opened (detail: why): not used
};

// $XDG_CACHE_HOME/quillmere/pictures.sqlite, ~/.cache/quillmere/ without
// it; "" when neither is known.
std::string DefaultPictureCacheFile();

// Bytes the cache file takes with its log; 0 when there is none.
int64_t PictureCacheBytes(const std::string& file);
// Removes the cache file and its log. 0 or the errno.
int RemovePictureCache(const std::string& file);

class TPictureCache {
 public:
  using TTroubleFunction = std::function<void(TCacheTrouble trouble, const std::string& detail)>;

  // Opens or creates file ("" or a failed open: a cache that holds and
  // keeps nothing).
  TPictureCache(const std::string& file, TTroubleFunction trouble);
  ~TPictureCache();
  TPictureCache(const TPictureCache&) = delete;
  TPictureCache& operator=(const TPictureCache&) = delete;

  bool Usable() const;

  // The facts kept for this identity, when still valid for it.
  bool Find(const TFileIdentity& identity, TPictureFacts& facts);
  // Kept in memory until Flush (or a full batch).
  void Store(const TFileIdentity& identity, const std::string& path, const TPictureFacts& facts);
  // Writes what Store kept, in one transaction.
  void Flush();

  // Removes entries under the folders (each ending with '/') that the
  // search did not see (seen: device and inode) and whose path no longer
  // names that file.
  void Prune(const std::vector<std::string>& folders, const std::vector<TFileIdentity>& seen);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};
