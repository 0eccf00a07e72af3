// What the search reads: every byte of a file at most once (its first
// block at most twice), files that differ early read no further, and the
// same result as reading every file whole, with one reader or many.
#include <map>
#include <mutex>
#include <set>
#include <sys/wait.h>

#include "search/DiskKind.h"
#include "search/Grouping.h"
#include "search/Scan.h"
#include "search/Search.h"
#include "SearchTestSupport.h"
#include "support/TestFiles.h"

namespace {

// Every range read through the engine's read seam, by inode.
std::mutex gReadsMutex;
std::map<ino_t, std::vector<std::pair<off_t, off_t>>> gReads;

ssize_t RecordingPread(int fd, void* buf, size_t count, off_t offset) {
  const ssize_t got = ::pread(fd, buf, count, offset);
  struct stat st {};
  if (got > 0 && ::fstat(fd, &st) == 0) {
    std::lock_guard<std::mutex> lock(gReadsMutex);
    gReads[st.st_ino].emplace_back(offset, offset + got);
  }
  return got;
}

class TRecordedReads {
 public:
  TRecordedReads() {
    gReads.clear();
    SetPreadForTesting(&RecordingPread);
  }
  ~TRecordedReads() { SetPreadForTesting(nullptr); }
  TRecordedReads(const TRecordedReads&) = delete;
  TRecordedReads& operator=(const TRecordedReads&) = delete;

  // Bytes read of the file at path; fails the test when a byte past the
  // first block was read twice, or one of the first block three times (it
  // is read once to rule files out, and again when compared in step).
  static int64_t Of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    std::vector<std::pair<off_t, int>> edges{{off_t(kPrefixSize), 0}};
    int64_t total = 0;
    for (const auto& [from, to] : gReads[st.st_ino]) {
      edges.emplace_back(from, 1);
      edges.emplace_back(to, -1);
      total += to - from;
    }
    std::sort(edges.begin(), edges.end());
    int depth = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      depth += edges[i].second;
      if (edges[i].first == edges[i + 1].first) continue;
      const int most = edges[i].first < off_t(kPrefixSize) ? 2 : 1;
      EXPECT_LE(depth, most) << path << ": bytes from " << edges[i].first << " read " << depth << " times";
    }
    return total;
  }
};

TEST(ReadOnce, EachByteAtMostOnceAndNoFurtherThanTheDifference) {
  TTree tree;
  const size_t size = 12 * 1048576;
  const std::string content = Bytes(size, 1);
  auto differingAt = [&](size_t at) {
    std::string s = content;
    s[at] ^= 1;
    return s;
  };
  tree.File("same1", content);
  tree.File("same2", content);
  tree.File("early", differingAt(100));                   // inside the first block
  tree.File("late", differingAt(size - 1));               // the last byte
  tree.File("middle", differingAt(kPrefixSize + 1000));   // just past the first block
  tree.File("far", differingAt(size / 2));                // half way
  TFileList list;
  TRecordingProgress progress;
  TRecordedReads reads;
  RunSearch({tree.Root()}, 0, list, progress);

  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Checksum, int64_t(Crc(content)));
  EXPECT_EQ(list[0].Group, list[1].Group);
  // The files compared in step past their last block read their first
  // block a second time.
  struct Case { const char* name; int64_t least, most; };
  const int64_t block = int64_t(kPrefixSize);
  const Case cases[] = {
      {"same1", int64_t(size) + block, int64_t(size) + block},
      {"same2", int64_t(size) + block, int64_t(size) + block},
      {"early", block, block},
      {"late", 2 * block, 2 * block},
      {"middle", 3 * block + 1000, int64_t(size) / 2},
      {"far", int64_t(size) / 2, int64_t(size) - 1 + block},
  };
  for (const auto& c : cases) {
    const int64_t read = TRecordedReads::Of(tree.Path(c.name));
    EXPECT_GE(read, c.least) << c.name;
    EXPECT_LE(read, c.most) << c.name;
  }
}

// ---- access times ----

struct timespec AccessTime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_atim;
}

// Reading for a search leaves the access times as they were, even where
// the mount would record them; a process that may not ask for that (files
// of another owner) still reads the files.
TEST(ReadOnce, AccessTimesStay) {
  TTree tree;
  const std::string big = Bytes(3 * kPrefixSize, 2);
  for (const char* name : {"a", "b"}) tree.File(name, "same small content");
  for (const char* name : {"c", "d"}) tree.File(name, big);
  // Two days old: a relatime mount would move it on the next read.
  const struct timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 3 * 86400, 0}};
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path(name).c_str(), old, 0), 0);
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  ASSERT_EQ(list.size(), 4u);
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_EQ(AccessTime(tree.Path(name)).tv_sec, old[0].tv_sec) << name;

  if (::geteuid() != 0) return;  // the rest needs another user to run as
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    TFileList found;
    TRecordingProgress childProgress;
    RunSearch({tree.Root()}, 0, found, childProgress);
    ::_exit(found.size() == 4 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "files of another owner not read";
}

// ---- the result against a plain reference ----

// The result the search must give, from files read whole: unreadable files
// and files larger than the first block that no other file equals leave;
// the rest are ordered by key as the selection sort orders them; keys no
// other file shares leave; each key's files split into groups of equal
// size and content, in the order of their first file.
struct TExpectedFile {
  std::string Name;
  int64_t Key;
  uint32_t Group;
  bool operator==(const TExpectedFile&) const = default;
};

std::vector<TExpectedFile> Reference(const TTree& tree, const TFileList& scanned) {
  struct TRead {
    std::string Name, Content;
    int64_t Key;
  };
  std::vector<TRead> files;
  for (const auto& item : scanned) {
    struct stat st {};
    if (::lstat(item.FullName().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != item.Size) continue;
    std::string content = ReadAll(item.FullName());
    if (int64_t(content.size()) != item.Size) continue;
    files.push_back({item.FullName().substr(tree.Root().size()), content, int64_t(Crc(content))});
  }
  std::vector<TRead> kept;
  for (const auto& f : files) {
    bool twin = false;
    for (const auto& g : files) twin = twin || (&f != &g && f.Content == g.Content);
    if (f.Content.size() <= kPrefixSize || twin) kept.push_back(f);
  }
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    size_t chosen = i;
    for (size_t j = i + 1; j < kept.size(); ++j)
      if (kept[j].Key > kept[chosen].Key) chosen = j;
    if (chosen != i) std::swap(kept[i], kept[chosen]);
  }
  std::vector<TExpectedFile> result;
  uint32_t group = 0;
  for (size_t a = 0; a < kept.size();) {
    size_t b = a + 1;
    while (b < kept.size() && kept[b].Key == kept[a].Key) ++b;
    std::vector<bool> taken(b - a, false);
    for (size_t i = a; i < b; ++i) {
      if (taken[i - a]) continue;
      std::vector<size_t> members{i};
      for (size_t j = i + 1; j < b; ++j)
        if (!taken[j - a] && kept[j].Content == kept[i].Content) members.push_back(j);
      if (members.size() < 2) continue;
      ++group;
      for (size_t m : members) {
        taken[m - a] = true;
        result.push_back({kept[m].Name, kept[m].Key, group});
      }
    }
    a = b;
  }
  return result;
}

std::vector<TExpectedFile> Found(const TTree& tree, const TFileList& list) {
  std::vector<TExpectedFile> found;
  for (const auto& item : list) found.push_back({item.FullName().substr(tree.Root().size()), item.Checksum, item.Group});
  return found;
}

TEST(SearchIdentity, SameAsReadingWholeWithOneReaderOrMany) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    TTree tree;
    HostileTree(tree, seed);
    TFileList scanned;
    TRecordingProgress scanning;
    {
      // Step 2 below reads every file, with one reader or many.
      TNoSmallFileReads noReadsAhead;
      ScanPaths({tree.Root()}, 0, scanned, scanning);
    }
    TFileList thinned = scanned;
    DropSameFiles(thinned, scanning);
    DropUniqueSizes(thinned, scanning);
    const auto expected = Reference(tree, thinned);

    TFileList whole;
    TRecordingProgress wholeProgress;
    RunSearch({tree.Root()}, 0, whole, wholeProgress);
    EXPECT_EQ(Found(tree, whole), expected) << "seed " << seed;

    // Every progress call as one reader makes it, whichever thread read
    // which file when.
    std::vector<std::vector<int>> calls;
    for (int threads : {1, 2, 8}) {
      TFileList list = thinned;
      TRecordingProgress progress;
      ComputeChecksums(list, progress, threads);
      SortByChecksum(list, progress);
      DropUniqueFiles(list, progress);
      VerifyGroups(list, progress);
      EXPECT_EQ(Found(tree, list), expected) << "seed " << seed << ", " << threads << " readers";
      std::vector<int> seen = progress.Positions;
      seen.insert(seen.end(), progress.PumpsAtPosition.begin(), progress.PumpsAtPosition.end());
      seen.push_back(progress.Pumps);
      calls.push_back(std::move(seen));
    }
    EXPECT_EQ(calls[0], calls[1]) << "seed " << seed;
    EXPECT_EQ(calls[0], calls[2]) << "seed " << seed;
  }
}

// As if every folder lay on a network share: the walk takes its listings
// from helpers that list many folders at once, and helpers open and read
// ahead the sets to be compared. Groups, their order, the files' order and
// every progress call stay those of the local search, also when stopped.
TEST(SearchIdentity, SameOnANetworkShareAsOnALocalDisk) {
  struct TRun {
    std::vector<TExpectedFile> Found;
    std::vector<int> Steps, Positions, PumpsAtPosition;
    int Pumps = 0;
    bool Stopped = false;
  };
  auto search = [](const TTree& tree, bool share, int stopAt) {
    SetAllNetworkForTesting(share);
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    TRun run;
    try {
      RunSearch({tree.Root()}, 0, list, progress);
    } catch (const EMyStop&) {
      run.Stopped = true;
    }
    SetAllNetworkForTesting(false);
    run.Found = Found(tree, list);
    run.Steps = progress.Steps;
    run.Positions = progress.Positions;
    run.PumpsAtPosition = progress.PumpsAtPosition;
    run.Pumps = progress.Pumps;
    return run;
  };
  auto same = [](const TRun& a, const TRun& b) {
    return a.Found == b.Found && a.Steps == b.Steps && a.Positions == b.Positions &&
           a.PumpsAtPosition == b.PumpsAtPosition && a.Pumps == b.Pumps && a.Stopped == b.Stopped;
  };
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    TTree tree;
    HostileTree(tree, seed);
    // Small files are read beside the walk by threads of their own, at
    // times of their own: left out, so that the pumps can be compared.
    TNoSmallFileReads noReadsAhead;
    const TRun local = search(tree, false, 0);
    ASSERT_FALSE(local.Stopped);
    for (int stopAt : {0, 3, local.Pumps / 2, local.Pumps - 1}) {
      const TRun alone = stopAt ? search(tree, false, stopAt) : local;
      for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(same(search(tree, true, stopAt), alone)) << "seed " << seed << ", stop at " << stopAt;
    }
  }
}

}  // namespace
