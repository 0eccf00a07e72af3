// Small files read while the walk goes on: only those step 2 would read,
// never a file that is no longer what the walk saw, and a search that
// comes out the same as without.
#include "search/SmallFileReads.h"

#include <atomic>
#include <map>
#include <sys/stat.h>

#include "search/Checksum.h"
#include "search/FileAccess.h"
#include "search/Scan.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// An item as the walk takes it.
TFileItem ItemOf(const TTree& tree, const std::string& name) {
  struct stat st;
  EXPECT_EQ(::lstat(tree.Path(name).c_str(), &st), 0) << name;
  TFileItem item;
  item.Path = std::make_shared<const std::string>(tree.Root());
  item.Name = name;
  item.Size = int64_t(st.st_size);
  item.Identity = IdentityOf(st);
  return item;
}

TEST(SmallFileReads, ReadsTheFilesOfASizeTakenTwiceOnly) {
  TTree tree;
  const std::string large = Bytes(kPrefixSize + 1, 3);
  const std::map<std::string, std::string> files = {
      {"a1", "hello"}, {"lone", "hello there"}, {"a2", "world"}, {"a3", "hello"},
      {"e1", ""},      {"e2", ""},              {"big1", large}, {"big2", large},
  };
  for (const auto& [name, content] : files) tree.File(name, content);
  // Items stay where they are while the helpers may write them.
  std::vector<TFileItem> items;
  for (const char* name : {"a1", "lone", "e1", "big1", "a2", "e2", "big2", "a3"}) items.push_back(ItemOf(tree, name));
  TSmallFileReads reads(2);
  for (TFileItem& item : items) reads.Taken(item);
  reads.Wait();
  for (const TFileItem& item : items) {
    const bool shared = item.Name[0] == 'a';
    EXPECT_EQ(item.Checksum, shared ? int64_t(Crc(files.at(item.Name))) : kChecksumNotComputed) << item.Name;
    EXPECT_EQ(IsReadEarly(item), shared) << item.Name;
  }
}

TEST(SmallFileReads, FilesChangedSinceTheWalkAreNotRead) {
  TTree tree;
  for (const char* name : {"kept", "fifo", "replaced", "link", "gone"}) tree.File(name, "same");
  tree.File("other", "else");
  std::vector<TFileItem> items;
  for (const char* name : {"kept", "fifo", "replaced", "link", "gone"}) items.push_back(ItemOf(tree, name));
  ASSERT_EQ(::unlink(tree.Path("fifo").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::rename(tree.Path("other").c_str(), tree.Path("replaced").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("kept").c_str(), tree.Path("link").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("gone").c_str()), 0);
  TSmallFileReads reads(2);
  for (TFileItem& item : items) reads.Taken(item);
  reads.Wait();  // and does not block on the FIFO
  EXPECT_EQ(items[0].Checksum, int64_t(Crc("same")));
  for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].Checksum, kChecksumUnreadable) << items[i].Name;

  // Step 2 takes what was read ahead as read: the changed files leave.
  TFileList list(items.begin(), items.end());
  TRecordingProgress progress;
  ComputeChecksums(list, progress, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "kept");
}

std::atomic<int> gPreads{0};
ssize_t CountingPread(int fd, void* buf, size_t count, off_t offset) {
  ++gPreads;
  return ::pread(fd, buf, count, offset);
}

// Step 2 reads no file again that was read ahead, and gives the same keys
// and the same pump calls and bar as when it reads them itself.
TEST(SmallFileReads, StepTwoReadsNothingTwice) {
  TTree tree;
  for (int i = 0; i < 300; ++i) tree.File("d" + std::to_string(i % 5) + "/f" + std::to_string(i), Bytes(50 + i % 9, i % 4));
  TFileList scanned;
  {
    TNoSmallFileReads noReadsAhead;
    TRecordingProgress scanning;
    ScanFolder(tree.Root(), 0, scanned, scanning);
  }
  TFileList early = scanned;
  {
    TSmallFileReads reads(3);
    for (TFileItem& item : early) reads.Taken(item);
    reads.Wait();
  }
  TFileList plain = scanned;
  TRecordingProgress plainProgress;
  ComputeChecksums(plain, plainProgress, 2);

  SetPreadForTesting(&CountingPread);
  gPreads = 0;
  TRecordingProgress earlyProgress;
  ComputeChecksums(early, earlyProgress, 2);
  SetPreadForTesting(nullptr);
  // Every size is shared, so every file was read ahead.
  EXPECT_EQ(gPreads.load(), 0);
  ASSERT_EQ(early.size(), plain.size());
  for (size_t i = 0; i < early.size(); ++i) {
    EXPECT_EQ(early[i].FullName(), plain[i].FullName());
    EXPECT_EQ(early[i].Checksum, plain[i].Checksum) << early[i].FullName();
  }
  EXPECT_EQ(earlyProgress.Pumps, plainProgress.Pumps);
  EXPECT_EQ(earlyProgress.Pos, plainProgress.Pos);
  EXPECT_EQ(earlyProgress.Ranges, plainProgress.Ranges);
}

// A whole search, with the walk reading ahead and without: the same groups
// in the same order, the same pump calls in each step and the same bar at
// the end.
TEST(SmallFileReads, SameSearchWithOrWithoutReadingAhead) {
  TTree tree;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "d" + std::to_string(i % 11) + "/s" + std::to_string(i % 3) + "/f" + std::to_string(i);
    if (i % 61 == 0) tree.File(name, "");
    else if (i % 89 == 0) tree.File(name, Bytes(kPrefixSize + 100, i % 2));
    else if (i % 7 == 0) tree.File(name, Bytes(1000 + i, 1));  // sizes of their own
    else tree.File(name, Bytes(20 + i % 17, i % 3));
  }
  ASSERT_EQ(::link(tree.Path("d1/s1/f1").c_str(), tree.Path("d1/s1/hard").c_str()), 0);
  auto search = [&](TRecordingProgress& progress) {
    TFileList list;
    RunSearch({tree.Root()}, 0, list, progress);
    return list;
  };
  TRecordingProgress withProgress;
  const TFileList with = search(withProgress);
  TRecordingProgress withoutProgress;
  TFileList without;
  {
    TNoSmallFileReads noReadsAhead;
    without = search(withoutProgress);
  }
  ASSERT_EQ(with.size(), without.size());
  for (size_t i = 0; i < with.size(); ++i) {
    EXPECT_EQ(with[i].FullName(), without[i].FullName());
    EXPECT_EQ(with[i].Checksum, without[i].Checksum);
    EXPECT_EQ(with[i].Group, without[i].Group);
  }
  EXPECT_EQ(withProgress.StepOfPumps, withoutProgress.StepOfPumps);
  EXPECT_EQ(withProgress.Pos, withoutProgress.Pos);
  EXPECT_EQ(withProgress.Ranges, withoutProgress.Ranges);
}

}  // namespace
