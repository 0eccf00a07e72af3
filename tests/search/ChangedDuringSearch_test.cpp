// A file rewritten while the search reads it is never grouped with its old
// twins: neither when its first block changes after it was read to rule
// files out, nor when it changes while it is compared.
#include <map>
#include <set>

#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// Two days ago: a write now surely moves the modification time.
void MakeOld(const std::string& path) {
  const struct timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

struct timespec MTime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mtim;
}

// Writes three bytes at offset 10 of path, in place; with keepTime its
// modification time is put back, so that only its bytes tell.
void Rewrite(const std::string& path, bool keepTime) {
  const struct timespec before = MTime(path);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "new", 3, 10), 3);
  if (keepTime) {
    const struct timespec times[2] = {before, before};
    ASSERT_EQ(::futimens(fd, times), 0);
  }
  ::close(fd);
}

std::set<std::string> Grouped(const TFileList& list) {
  std::set<std::string> names;
  for (const auto& item : list) names.insert(item.Name);
  return names;
}

class TAfterFirstBlocks {
 public:
  explicit TAfterFirstBlocks(std::function<void()> hook) { SetAfterFirstBlocksForTesting(std::move(hook)); }
  ~TAfterFirstBlocks() { SetAfterFirstBlocksForTesting({}); }
  TAfterFirstBlocks(const TAfterFirstBlocks&) = delete;
  TAfterFirstBlocks& operator=(const TAfterFirstBlocks&) = delete;
};

// Three copies of 1 MiB (or of a few bytes); after the first blocks were
// read, the first is rewritten at offset 10. The two others stay a group;
// the rewritten one is in none.
TEST(ChangedDuringSearch, FirstBlockRewrittenAfterItWasRead) {
  for (size_t size : {size_t(1048576), size_t(3000), 2 * kPrefixSize + 1}) {
    for (bool keepTime : {false, true}) {
      TTree tree;
      const std::string content = Bytes(size, 7);
      for (const char* name : {"a", "b", "c"}) {
        tree.File(name, content);
        MakeOld(tree.Path(name));
      }
      int calls = 0;
      TAfterFirstBlocks hook([&] {
        ++calls;
        Rewrite(tree.Path("a"), keepTime);
      });
      TFileList list;
      TRecordingProgress progress;
      RunSearch({tree.Root()}, 0, list, progress);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(Grouped(list), (std::set<std::string>{"b", "c"})) << size << (keepTime ? ", time kept" : "");
    }
  }
}

// The first file of the set is rewritten in its first block just after
// its last slice was read (its first block was compared before): the bytes
// compared are all equal, yet its identity moved while it was compared.
ino_t gInode = 0;
off_t gLastSliceEnd = 0;
std::string gPath;
int gRewrites = 0;
ssize_t RewritingPread(int fd, void* buf, size_t count, off_t offset) {
  const ssize_t got = ::pread(fd, buf, count, offset);
  struct stat st {};
  if (got > 0 && ::fstat(fd, &st) == 0 && st.st_ino == gInode && offset + got == gLastSliceEnd &&
      gRewrites == 0) {
    ++gRewrites;
    Rewrite(gPath, false);
  }
  return got;
}

TEST(ChangedDuringSearch, RewrittenWhileComparedLeaves) {
  TTree tree;
  const size_t size = 1048576;
  const std::string content = Bytes(size, 8);
  for (const char* name : {"a", "b", "c"}) {
    tree.File(name, content);
    MakeOld(tree.Path(name));
  }
  struct stat st {};
  ASSERT_EQ(::stat(tree.Path("a").c_str(), &st), 0);
  gInode = st.st_ino;
  gPath = tree.Path("a");
  gLastSliceEnd = off_t(size - kPrefixSize);  // the slices end where the last block begins
  gRewrites = 0;
  SetPreadForTesting(&RewritingPread);
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  SetPreadForTesting(nullptr);
  EXPECT_EQ(gRewrites, 1);
  EXPECT_EQ(Grouped(list), (std::set<std::string>{"b", "c"}));
}

}  // namespace
