#pragma once
// The search for similar pictures, beside the search for identical files
// (search/Search.h): the same walk and progress interface, then each
// picture read once and hashed on every core, hashes kept in the picture
// cache, and groups of pictures whose hashes lie near the first one's.

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/DecodeBudget.h"
#include "pictures/PictureCache.h"
#include "pictures/PictureDecode.h"
#include "pictures/SimilarityLevel.h"
#include "search/FileItem.h"
#include "search/ScanFilter.h"
#include "search/SearchProgress.h"

// A search's additions for pictures. Caller's thread, like every call.
class TPicturesProgress : public TSearchProgress {
 public:
  // A picture that could not be decoded: reported as a file the search
  // could not read (EINVAL) unless a front end tells the reason itself.
  virtual void PictureUnreadable(const std::string& path, TPictureError error) { FileUnreadable(path, EINVAL); }
  // The cache could not be used as it was (PictureCache.h); the search
  // goes on.
  virtual void CacheTrouble(TCacheTrouble trouble, const std::string& detail) {}
  // Step 2: pictures done of all, and how many of them came from the cache.
  virtual void Pictures(int64_t done, int64_t total, int64_t fromCache) {}
};

struct TPictureSearch {
  TSimilarity Level = kDefaultSimilarity;
  // The picture cache; "" keeps no cache.
  std::string CacheFile;
  // Threads that decode; 0: one a core.
  unsigned Threads = 0;
  // The memory the pictures decoding at once may take together.
  uint64_t DecodeBudget = kDecodeBudgetBytes;
};

struct TSimilarPicture {
  TFileItem File;         // Group set: 1, 2, ...
  TPictureFacts Facts;
  int Distance = 0;       // bits from the group's first picture
};

// Step 1 walks the folders (ScanPaths with filter) and keeps the files
// named as pictures (PictureFormat.h), one name a file. Step 2 reads each
// picture (through OpenRegularFile: still the file the walk saw; a file
// changed or gone since is left out unreported) and hashes it, or takes
// its hash from the cache; one that cannot be read or decoded is reported
// and left out. Step 3 groups them (HashGrouping.h) in the order of
// preference: larger dimensions, then larger file, then path. result
// holds the groups, each group's files consecutive and its first the
// picture every other lies within the level's distance of. EMyStop from
// the pump passes through once the decoding threads have ended; what was
// hashed is kept in the cache.
void RunSimilarPictures(const std::vector<std::string>& folders, int64_t minSize, const TScanFilter& filter,
                        const TPictureSearch& how, std::vector<TSimilarPicture>& result,
                        TPicturesProgress& progress);

// How reading one picture went.
struct TPictureRead {
  enum class TOutcome { Read, Gone, Unreadable } Outcome = TOutcome::Read;
  int Errno = 0;          // for Unreadable
  TPictureFacts Facts;    // for Read (Facts.Error may be set)
};

// Reads and decodes one file of a walk; any thread. budget, when given,
// holds the file's bytes and the decoder's memory (DecodeBudget.h).
TPictureRead ReadPicture(const TFileItem& item, TDecodeBudget* budget = nullptr);
