// CRC-32 keys: the table, the register update, whole-file keys and the
// checksum step over a scanned list.
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>

#include "search/Checksum.h"
#include "search/FileAccess.h"
#include "search/Scan.h"
#include "SearchTestSupport.h"

namespace {

// Key of a whole file read alone, in 1 MiB slices with one pump call per
// kReadBlockSize bytes read (and timed ones between); -1 when the file is
// not a regular file, cannot be opened or a read fails. Symbolic links are
// not followed. EMyStop from the pump passes through (the file is closed).
// The reference the checksum step's keys are held to.
constexpr size_t kReadSliceSize = 1048576;
static_assert(kReadBlockSize % kReadSliceSize == 0);

bool CrcToEnd(int fd, char* slice, uint32_t& r, off_t& offset, TPumpTimer& timer) {
  size_t unpumped = 0;
  for (;;) {
    const ssize_t got = ReadAt(fd, slice, kReadSliceSize, offset);
    if (got < 0) return false;
    r = UpdateCRC32Fast(r, slice, size_t(got));
    offset += got;
    unpumped += size_t(got);
    const bool end = size_t(got) < kReadSliceSize;
    if (unpumped > 0 && (unpumped >= kReadBlockSize || end)) {
      unpumped = 0;
      timer.Pump();
    } else {
      timer.Tick();
    }
    if (end) return true;
  }
}

int64_t FileCRC(const std::string& fullName, TSearchProgress& progress) {
  struct stat st;
  if (::lstat(fullName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kChecksumUnreadable;
  TFileIdentity expected = IdentityOf(st);
  TFd fd = OpenRegularFile(AT_FDCWD, fullName.c_str(), &expected, st);
  if (!fd.Valid()) return kChecksumUnreadable;
  const std::unique_ptr<char[]> slice(new char[kReadSliceSize]);
  TPumpTimer timer(progress);
  uint32_t r = kCrcStart;
  off_t offset = 0;
  if (!CrcToEnd(fd.Get(), slice.get(), r, offset, timer)) return kChecksumUnreadable;
  return int64_t(r);
}

// These tests change files between the walk and step 2 and count what step
// 2 reads: their walks read nothing ahead.
[[maybe_unused]] const bool kNoSmallFileReads = (SetSmallFileReadsForTesting(false), true);

TEST(CrcTable, StandardReflectedTable) {
  const uint32_t* t = CRCTable();
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0x77073096u);
  EXPECT_EQ(t[128], 0xEDB88320u);
  EXPECT_EQ(t[255], 0x2D02EF8Du);
}

TEST(UpdateCrc32, KnownKeys) {
  struct Case { std::string data; uint32_t key; };
  const Case cases[] = {
      {"", 0xFFFFFFFFu},
      {"123456789", 0x340BC6D9u},
      {"abc", 0xCADBBE3Du},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateCRC32(kCrcStart, c.data.data(), c.data.size()), c.key) << c.data;
    EXPECT_EQ(UpdateCRC32Fast(kCrcStart, c.data.data(), c.data.size()), c.key) << c.data;
  }
}

TEST(UpdateCrc32, NullOrEmptyBufferKeepsRegister) {
  EXPECT_EQ(UpdateCRC32(0x12345678u, nullptr, 10), 0x12345678u);
  EXPECT_EQ(UpdateCRC32(0x12345678u, "x", 0), 0x12345678u);
  EXPECT_EQ(UpdateCRC32Fast(0x12345678u, nullptr, 10), 0x12345678u);
  EXPECT_EQ(UpdateCRC32Fast(0x12345678u, "x", 0), 0x12345678u);
}

TEST(UpdateCrc32, FastAgreesWithTableOverSplitsAndLengths) {
  std::mt19937 gen(7);
  for (size_t len : {1u, 3u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 4096u, 100003u}) {
    std::string data = Bytes(len, uint32_t(len));
    uint32_t start = gen();
    size_t split = gen() % (len + 1);
    uint32_t table = UpdateCRC32(UpdateCRC32(start, data.data(), split), data.data() + split, len - split);
    uint32_t fast = UpdateCRC32Fast(UpdateCRC32Fast(start, data.data(), split), data.data() + split, len - split);
    EXPECT_EQ(table, fast) << len;
    EXPECT_EQ(table, UpdateCRC32Fast(start, data.data(), len)) << len;
  }
}

TEST(ForgeCrc, HelperForgesTheRegister) {
  std::string a = Bytes(1000, 1), b = Bytes(1000, 2);
  std::string tail = ForgeCrc(Crc(b), Crc(a));
  EXPECT_EQ(Crc(b + tail), Crc(a));
}

TEST(FileCRC, KeysOfFiles) {
  TTree tree;
  tree.File("empty", "");
  tree.File("digits", "123456789");
  tree.File("abc", "abc");
  TRecordingProgress progress;
  EXPECT_EQ(FileCRC(tree.Path("empty"), progress), 0xFFFFFFFFll);
  EXPECT_EQ(progress.Pumps, 0);
  EXPECT_EQ(FileCRC(tree.Path("digits"), progress), 0x340BC6D9ll);
  EXPECT_EQ(FileCRC(tree.Path("abc"), progress), 0xCADBBE3Dll);
  EXPECT_EQ(progress.Pumps, 2);
}

TEST(FileCRC, OnePumpPerBlock) {
  TTree tree;
  struct Case { int64_t size; int pumps; };
  for (Case c : {Case{int64_t(kReadBlockSize), 1}, Case{int64_t(kReadBlockSize) + 1, 2}}) {
    tree.Sparse("f", c.size);
    TRecordingProgress progress;
    std::string zeros(size_t(c.size), '\0');
    EXPECT_EQ(FileCRC(tree.Path("f"), progress), int64_t(Crc(zeros)));
    EXPECT_EQ(progress.Pumps, c.pumps) << c.size;
  }
}

TEST(FileCRC, NotARegularFileOrMissingGivesMinusOne) {
  TTree tree;
  tree.File("target", "data");
  ASSERT_EQ(::symlink("target", tree.Path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  tree.Folder("dir");
  TRecordingProgress progress;
  for (const char* name : {"missing", "link", "fifo", "dir"})
    EXPECT_EQ(FileCRC(tree.Path(name), progress), -1) << name;
  EXPECT_EQ(progress.Pumps, 0);
}

TEST(FileCRC, StopPassesThrough) {
  TTree tree;
  tree.Sparse("big", 3 * int64_t(kReadBlockSize));
  TRecordingProgress progress;
  progress.StopAt = 2;
  EXPECT_THROW(FileCRC(tree.Path("big"), progress), EMyStop);
  EXPECT_EQ(progress.Pumps, 2);
}

// Reads at or beyond gFailFrom fail, in files of size gFailSize.
off_t gFailFrom = 0;
off_t gFailSize = -1;
ssize_t FailingPread(int fd, void* buf, size_t count, off_t offset) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size == gFailSize && offset + off_t(count) > gFailFrom) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buf, count, offset);
}

class ReadFault : public ::testing::Test {
 protected:
  void TearDown() override { SetPreadForTesting(nullptr); }
  void FailReads(off_t size, off_t from) {
    gFailSize = size;
    gFailFrom = from;
    SetPreadForTesting(&FailingPread);
  }
};

TEST_F(ReadFault, FileCRCFailingInTheMiddleGivesMinusOne) {
  TTree tree;
  tree.Sparse("f", int64_t(kReadBlockSize) + 100);
  FailReads(off_t(kReadBlockSize) + 100, off_t(kReadBlockSize));
  TRecordingProgress progress;
  EXPECT_EQ(FileCRC(tree.Path("f"), progress), -1);
}

// Every read takes 50 ms by the pump clock.
int gSlowReads = 0;
ssize_t SlowPread(int fd, void* buf, size_t count, off_t offset) {
  ++gSlowReads;
  TSteppingPumpClock::Advance(50);
  return ::pread(fd, buf, count, offset);
}

TFileList Scan(const TTree& tree);

// Slow reads: the pump is reached after every slice read, not only after
// each block of kReadBlockSize bytes, so a stop acts within one slice.
TEST_F(ReadFault, SlowReadsReachThePumpAfterEachSlice) {
  TTree tree;
  const int64_t size = int64_t(kPrefixSize) + 2 * int64_t(kReadBlockSize);
  tree.Sparse("a", size);
  tree.Sparse("b", size);
  TFileList list = Scan(tree);
  gSlowReads = 0;
  SetPreadForTesting(&SlowPread);
  TRecordingProgress progress;
  progress.StopAt = 3;  // the two prefixes, then the first slice past them
  EXPECT_THROW(ComputeChecksums(list, progress, 1), EMyStop);
  EXPECT_EQ(gSlowReads, 3);
}

TFileList Scan(const TTree& tree) {
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  std::sort(list.begin(), list.end(), [](const TFileItem& a, const TFileItem& b) { return a.Name < b.Name; });
  return list;
}

TEST_F(ReadFault, ComputeChecksumsDropsFileWhoseReadFails) {
  TTree tree;
  const std::string big = Bytes(3 * kPrefixSize, 5);
  tree.File("a_big", big);
  tree.File("b_big", big);
  tree.File("c_small", Bytes(777, 1));
  tree.File("d_small", Bytes(777, 1));
  TFileList list = Scan(tree);
  // Both large copies share their prefix; the read past it fails for both,
  // the small ones fail at once.
  FailReads(off_t(big.size()), off_t(kPrefixSize));
  TRecordingProgress progress;
  ComputeChecksums(list, progress);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "c_small");
  EXPECT_EQ(list[1].Name, "d_small");
  FailReads(777, 0);
  list = Scan(tree);
  ComputeChecksums(list, progress);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "a_big");
  EXPECT_EQ(list[0].Checksum, int64_t(Crc(big)));
}

TEST(ComputeChecksums, KeysRangeAndPumps) {
  TTree tree;
  const std::string large = Bytes(kPrefixSize + 5000, 3);
  std::string largeOther = large;
  largeOther[10] ^= 1;  // differs inside the prefix: unique, dropped unread
  std::string largeLate = large;
  largeLate.back() ^= 1;  // same prefix, differs at the end: unique, dropped unread between
  tree.File("a_empty", "");
  tree.File("b_abc", "abc");
  tree.File("c_exact", Bytes(kPrefixSize, 4));
  tree.File("d_large", large);
  tree.File("e_large_other", largeOther);
  tree.File("f_large_late", largeLate);
  tree.File("g_large_copy", large);
  TFileList list = Scan(tree);
  TRecordingProgress progress;
  ComputeChecksums(list, progress);

  ASSERT_EQ(progress.Ranges, std::vector<int>{7});
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].Checksum, 0xFFFFFFFFll);
  EXPECT_EQ(list[1].Checksum, 0xCADBBE3Dll);
  EXPECT_EQ(list[2].Checksum, int64_t(Crc(Bytes(kPrefixSize, 4))));
  EXPECT_EQ(list[3].Checksum, int64_t(Crc(large)));
  EXPECT_EQ(list[4].Name, "g_large_copy");
  EXPECT_EQ(list[4].Checksum, int64_t(Crc(large)));
  // Only the compared copies carry a content class, one they share.
  EXPECT_EQ(list[2].ContentClass, 0u);
  EXPECT_NE(list[3].ContentClass, 0u);
  EXPECT_EQ(list[3].ContentClass, list[4].ContentClass);
  // The dropped files never get a final key: the bar stops at 5 of 7.
  EXPECT_EQ(progress.Pos, 5);
  // No pump for the empty file; one per small file; prefix and rest of the
  // large ones; the prefix only of the one that differs there, prefix and
  // last block of the one that differs at its end.
  EXPECT_EQ(progress.Pumps, 2 + 2 * 2 + 1 + 2);
}

// Empty files need no read and files gone since the scan cannot be read:
// neither calls a pump of its own, yet the pump is reached.
TEST(ComputeChecksums, FilesThatNeedNoReadStillReachThePump) {
  struct Case { const char* what; const char* content; bool remove; };
  for (const Case c : {Case{"empty files", "", false}, Case{"files gone since the scan", "content", true}}) {
    TTree tree;
    for (int i = 0; i < 200; ++i) tree.File("f" + std::to_string(i), c.content);
    TFileList list = Scan(tree);
    for (int i = 0; c.remove && i < 200; ++i) ASSERT_EQ(::unlink(tree.Path("f" + std::to_string(i)).c_str()), 0);
    TSteppingPumpClock clock(1);
    TRecordingProgress progress;
    progress.StopAt = 1;
    EXPECT_THROW(ComputeChecksums(list, progress, 1), EMyStop) << c.what;
    EXPECT_LE(clock.Reads(), 3 * TPumpTimer::kIntervalMs) << c.what;
  }
}

TEST(ComputeChecksums, DropsFilesThatChangedSinceTheScan) {
  TTree tree;
  for (const char* name : {"grown", "shrunk", "replaced", "gone", "kept", "to_dir"})
    tree.File(name, "same content");
  tree.File("other", "another content");
  TFileList list = Scan(tree);
  tree.File("grown", "same content plus");
  tree.File("shrunk", "same");
  tree.File("other", "same content");  // rewritten in place: same inode, same size
  ASSERT_EQ(::rename(tree.Path("other").c_str(), tree.Path("replaced").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("gone").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Path("to_dir").c_str()), 0);
  tree.Folder("to_dir");
  TRecordingProgress progress;
  ComputeChecksums(list, progress);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "kept");
}

TEST(ComputeChecksums, SpecialFilesInTheListAreNotRead) {
  TTree tree;
  tree.File("plain", "x");
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  TFileList list = Scan(tree);
  ASSERT_EQ(list.size(), 1u);
  TFileItem fifo = list[0];
  fifo.Name = "fifo";
  fifo.Identity = {};  // as if the scan had seen a regular file there
  list.push_back(fifo);
  TRecordingProgress progress;
  ComputeChecksums(list, progress);  // must not block on the FIFO
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "plain");
}

TEST(ComputeChecksums, LargeFileReadInBlocksWithOnePumpEach) {
  TTree tree;
  const int64_t size = 2 * int64_t(kReadBlockSize) + int64_t(kPrefixSize) + 1;
  tree.Sparse("a", size);
  tree.Sparse("b", size);
  TFileList list = Scan(tree);
  TRecordingProgress progress;
  ComputeChecksums(list, progress);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Checksum, int64_t(Crc(std::string(size_t(size), '\0'))));
  // Per file: the prefix, two full blocks and the last byte.
  EXPECT_EQ(progress.Pumps, 2 * 4);
}

TEST(ComputeChecksums, StopLeavesWholeItems) {
  TTree tree;
  for (int i = 0; i < 6; ++i) tree.File("f" + std::to_string(i), i == 3 ? "" : "content");
  tree.File("g_gone", "content");
  TFileList scanned = Scan(tree);
  ASSERT_EQ(::unlink(tree.Path("g_gone").c_str()), 0);
  for (int stopAt = 1; stopAt <= 5; ++stopAt) {
    TFileList list = scanned;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(ComputeChecksums(list, progress), EMyStop);
    for (const auto& item : list) {
      ASSERT_TRUE(item.Path);
      EXPECT_TRUE(item.Checksum == kChecksumNotComputed || item.Checksum >= 0);
    }
    EXPECT_LE(list.size(), scanned.size());
  }
}

}  // namespace

namespace {

// Many files, read by one thread and by several: the same keys, drops,
// pump calls and bar.
class ThreadedChecksums : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 700; ++i) {
      std::string name = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
      if (i % 50 == 0) {
        Tree.File(name, "");
      } else if (i % 97 == 0) {
        Tree.File(name, Bytes(kPrefixSize + 10, uint32_t(i % 2)));
      } else {
        Tree.File(name, Bytes(100 + i % 13, uint32_t(i % 5)));
      }
    }
    TRecordingProgress progress;
    ScanFolder(Tree.Root(), 0, Scanned, progress);
    for (int i = 3; i < 700; i += 101) {
      ASSERT_EQ(::unlink(Tree.Path("d" + std::to_string(i % 7) + "/f" + std::to_string(i)).c_str()), 0);
    }
  }
  TTree Tree;
  TFileList Scanned;
};

TEST_F(ThreadedChecksums, SameResultWithAnyNumberOfThreads) {
  TFileList single = Scanned;
  TRecordingProgress one;
  ComputeChecksums(single, one, 1);
  for (int threads : {2, 3}) {
    TFileList list = Scanned;
    TRecordingProgress progress;
    ComputeChecksums(list, progress, threads);
    ASSERT_EQ(list.size(), single.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].FullName(), single[i].FullName());
      EXPECT_EQ(list[i].Checksum, single[i].Checksum);
    }
    EXPECT_EQ(progress.Pumps, one.Pumps);
    EXPECT_EQ(progress.Pos, one.Pos);
    EXPECT_EQ(progress.Ranges, one.Ranges);
  }
  EXPECT_EQ(single.size(), Scanned.size() - 7);
}

TEST_F(ThreadedChecksums, StopWithHelpersLeavesWholeItems) {
  for (int stopAt : {1, 100, 500}) {
    TFileList list = Scanned;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(ComputeChecksums(list, progress, 3), EMyStop);
    EXPECT_GE(list.size(), Scanned.size() - 7);  // only the missing files leave
    for (const auto& item : list) {
      ASSERT_TRUE(item.Path);
      EXPECT_TRUE(item.Checksum == kChecksumNotComputed || item.Checksum >= 0);
    }
  }
}

}  // namespace
