/*
 * Keeps what a picture search reports through its callbacks in public fields, and reduces a result
 * to nested name lists that one expectation can compare. A test hands a recorder to the search and
 * reads the fields afterwards. Counters are overwritten but lists grow, so each run needs a fresh
 * recorder.
 */
#pragma once
// A progress that records what a picture search tells, and a tree of
// picture files.

#include <string>
#include <utility>
#include <vector>

#include "pictures/PictureSamples.h"
#include "pictures/SimilarPictures.h"
#include "search/SearchTestSupport.h"
#include "support/TestFiles.h"

class TPictureRecorder : public TPicturesProgress {
 public:
  void SetRange(int maximum) override { Max = maximum; }
  void SetPosition(int position) override { Pos = position; }
  int Position() const override { return Pos; }
  int Maximum() const override { return Max; }
  void Pump() override {
    ++Pumps;
    // Step and PicturesDone come from BeginStep and Pictures, so the throw waits until step 2 has
    // reported at least one picture done.
    if (StopInStep2 && Step == 2 && PicturesDone > 0) throw EMyStop();
  }
  void BeginStep(int step) override { Step = step; }
  void FileUnreadable(const std::string& path, int error) override { Unreadable.emplace_back(path, error); }
  void PictureUnreadable(const std::string& path, TPictureError error) override { Broken.emplace_back(path, error); }
  void CacheTrouble(TCacheTrouble trouble, const std::string& detail) override { Troubles.emplace_back(trouble, detail); }
  void Pictures(int64_t done, int64_t total, int64_t fromCache) override {
    PicturesDone = done;
    PicturesTotal = total;
    FromCache = fromCache;
  }

  int Max = 0, Pos = 0, Pumps = 0, Step = 0;
  bool StopInStep2 = false;
  int64_t PicturesDone = 0, PicturesTotal = 0, FromCache = 0;
  std::vector<std::pair<std::string, int>> Unreadable;
  std::vector<std::pair<std::string, TPictureError>> Broken;
  std::vector<std::pair<TCacheTrouble, std::string>> Troubles;
};

// The groups of a result as lists of names relative to root.
inline std::vector<std::vector<std::string>> GroupNames(const std::vector<TSimilarPicture>& result,
                                                        const std::string& root) {
  std::vector<std::vector<std::string>> groups;
  for (size_t i = 0; i < result.size(); ++i) {
    // Files of one group must be adjacent: group numbers 0, 0, 1 give lists of two and one. The
    // test for i == 0 also keeps result[i - 1] in range.
    if (i == 0 || result[i].File.Group != result[i - 1].File.Group) groups.emplace_back();
    // Every path must begin with root, and root must end in a slash for names like "a/half.png".
    groups.back().push_back(result[i].File.FullName().substr(root.size()));
  }
  return groups;
}
