// Candidate files the search cannot read: told to the progress once each,
// on the searching thread, and left out of the groups; their readable
// copies are still grouped.
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// Reads of one file (by inode) fail with EIO from its Nth read on, when
// they touch [From, To).
struct TFault {
  ino_t Inode = 0;
  int FromRead = 1;
  off_t From = 0, To = INT64_MAX;
};
std::mutex gMutex;
TFault gFault;
int gReadsOfFile = 0;

ssize_t FaultyPread(int fd, void* buf, size_t count, off_t offset) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (st.st_ino == gFault.Inode && ++gReadsOfFile >= gFault.FromRead && offset < gFault.To &&
        offset + off_t(count) > gFault.From) {
      errno = EIO;
      return -1;
    }
  }
  return ::pread(fd, buf, count, offset);
}

class TFaultyReads {
 public:
  TFaultyReads(const TFault& fault) {
    gFault = fault;
    gReadsOfFile = 0;
    SetPreadForTesting(&FaultyPread);
  }
  ~TFaultyReads() { SetPreadForTesting(nullptr); }
  TFaultyReads(const TFaultyReads&) = delete;
  TFaultyReads& operator=(const TFaultyReads&) = delete;
};

// Records the files told unreadable and the threads that told them.
class TUnreadableProgress : public TRecordingProgress {
 public:
  void FileUnreadable(const std::string& path, int error) override {
    Files.emplace_back(path, error);
    Threads.insert(std::this_thread::get_id());
  }
  std::vector<std::pair<std::string, int>> Files;
  std::set<std::thread::id> Threads;
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

constexpr off_t kBlock = off_t(kPrefixSize);

struct TCase {
  const char* What;
  size_t Size;
  TFault Fault;  // Inode filled in by the test
};

TEST(UnreadableFiles, ToldOnceOnTheSearchingThreadAndLeftOut) {
  const size_t large = 3 * 1048576 + 17;
  const TCase cases[] = {
      {"small file, every read", 3000, {0, 1, 0, INT64_MAX}},
      {"small file, when compared", 3000, {0, 2, 0, INT64_MAX}},
      {"large file, first block", large, {0, 1, 0, 1}},
      {"large file, last block", large, {0, 1, off_t(large) - 1, INT64_MAX}},
      {"large file, first block compared", large, {0, 2, 0, 1}},
      {"large file, between", large, {0, 1, 2 * kBlock, 2 * kBlock + 1}},
  };
  for (const TCase& c : cases) {
    for (bool many : {false, true}) {
      TTree tree;
      const std::string content = Bytes(c.Size, 3);
      for (const char* name : {"a", "b", "c"}) tree.File(std::string("d/") + name, content);
      // Enough other files for helper threads to share the first reads.
      for (int i = 0; many && i < 100; ++i)
        tree.File("more/" + std::to_string(i), Bytes(200 + size_t(i / 2), uint32_t(i / 2)));
      TFault fault = c.Fault;
      fault.Inode = InodeOf(tree.Path("d/b"));
      TUnreadableProgress progress;
      TFileList list;
      {
        TFaultyReads faulty(fault);
        RunSearch({tree.Root()}, 0, list, progress);
      }
      const std::string label = std::string(c.What) + (many ? ", among many" : "");
      EXPECT_EQ(progress.Files, (std::vector<std::pair<std::string, int>>{{tree.Path("d/b"), EIO}})) << label;
      EXPECT_EQ(progress.Threads, std::set<std::thread::id>{std::this_thread::get_id()}) << label;
      std::set<std::string> grouped;
      for (const auto& item : list) {
        if (item.Path->find("/d/") != std::string::npos) grouped.insert(item.Name);
      }
      EXPECT_EQ(grouped, (std::set<std::string>{"a", "c"})) << label;
      EXPECT_EQ(list.size(), many ? 102u : 2u) << label;
    }
  }
}

// A file gone or changed since the walk is no unreadable file.
TEST(UnreadableFiles, FilesGoneOrChangedAreNotTold) {
  TTree tree;
  const std::string small = Bytes(3000, 4), large = Bytes(3 * kPrefixSize, 5);
  for (const char* name : {"s1", "s2", "s_gone", "s_grown"}) tree.File(name, small);
  for (const char* name : {"l1", "l2", "l_gone", "l_shrunk"}) tree.File(name, large);
  TFileList list;
  TRecordingProgress scanning;
  {
    TNoSmallFileReads noReadsAhead;
    ScanFolder(tree.Root(), 0, list, scanning);
  }
  ASSERT_EQ(::unlink(tree.Path("s_gone").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("l_gone").c_str()), 0);
  tree.File("s_grown", small + "x");
  ASSERT_EQ(::truncate(tree.Path("l_shrunk").c_str(), off_t(2 * kPrefixSize)), 0);
  TUnreadableProgress progress;
  ComputeChecksums(list, progress);
  EXPECT_TRUE(progress.Files.empty());
  EXPECT_EQ(list.size(), 4u);
}

}  // namespace
