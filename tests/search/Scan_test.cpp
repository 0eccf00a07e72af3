// The folder walk: which files are taken, their paths, the pseudo-progress
// and the pump calls.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <grp.h>
#include <limits.h>
#include <map>
#include <pthread.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "search/FileAccess.h"
#include "search/Scan.h"
#include "search/Search.h"
#include "SearchTestSupport.h"
#include "support/IdentityFields.h"

namespace {

std::set<std::string> Names(const TFileList& list) {
  std::set<std::string> names;
  for (const auto& item : list) names.insert(item.FullName());
  return names;
}

TEST(ScanFolder, SizeLimit) {
  TTree tree;
  tree.File("below", std::string(1023, 'x'));
  tree.File("at", std::string(1024, 'x'));
  tree.File("empty", "");
  tree.File(".hidden", std::string(2000, 'x'));
  tree.Sparse("huge", 5 * 1073741824ll);
  struct Case { int64_t minSize; std::set<std::string> names; };
  const Case cases[] = {
      {0, {"below", "at", "empty", ".hidden", "huge"}},
      {1024, {"at", ".hidden", "huge"}},
      {1048576, {"huge"}},
  };
  for (const auto& c : cases) {
    TFileList list;
    TRecordingProgress progress;
    ScanFolder(tree.Root(), c.minSize, list, progress);
    std::set<std::string> expected;
    for (const auto& n : c.names) expected.insert(tree.Path(n));
    EXPECT_EQ(Names(list), expected) << c.minSize;
    // One pump per file taken, none for those below the limit.
    EXPECT_EQ(progress.Pumps, int(c.names.size())) << c.minSize;
  }
}

TEST(ScanFolder, ItemFields) {
  TTree tree;
  tree.File("sub/deeper/f", "12345");
  tree.Sparse("big", 3 * 1073741824ll);
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  ASSERT_EQ(list.size(), 2u);
  std::map<std::string, const TFileItem*> byName;
  for (const auto& item : list) byName[item.Name] = &item;
  const TFileItem& f = *byName.at("f");
  EXPECT_EQ(*f.Path, tree.Root() + "sub/deeper/");
  EXPECT_EQ(f.Size, 5);
  EXPECT_EQ(f.Checksum, kChecksumNotComputed);
  struct stat st;
  ASSERT_EQ(::stat(tree.Path("sub/deeper/f").c_str(), &st), 0);
  EXPECT_EQ(f.Identity.Device, st.st_dev);
  EXPECT_EQ(f.Identity.Inode, st.st_ino);
  EXPECT_EQ(f.Identity.Size, 5);
  EXPECT_EQ(f.Identity.MTime, FileTimeOf(st.st_mtim));
  EXPECT_EQ(f.Identity.CTime, FileTimeOf(st.st_ctim));
  EXPECT_EQ(byName.at("big")->Size, 3 * 1073741824ll);
}

TEST(ScanFolder, DepthFirstWithSharedFolderStrings) {
  TTree tree;
  for (const char* f : {"a/1", "a/2", "a/x/1", "a/x/2", "b/1", "b/2", "b/y/z/1", "top"}) tree.File(f, "x");
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  ASSERT_EQ(list.size(), 8u);
  // Depth first: the files under any folder form one stretch of the list.
  for (const char* folder : {"a/", "a/x/", "b/", "b/y/", "b/y/z/"}) {
    const std::string prefix = tree.Path(folder);
    std::vector<size_t> at;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].Path->rfind(prefix, 0) == 0) at.push_back(i);
    ASSERT_FALSE(at.empty()) << folder;
    EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder;
  }
  // Files of one folder share one folder string.
  for (size_t i = 1; i < list.size(); ++i) {
    if (*list[i].Path == *list[i - 1].Path) {
      EXPECT_EQ(list[i].Path.get(), list[i - 1].Path.get());
    }
  }
}

TEST(ScanFolder, OnlyRegularFilesNoLinksFollowed) {
  TTree tree;
  tree.File("real/file", "data");
  ASSERT_EQ(::symlink("real/file", tree.Path("link_to_file").c_str()), 0);
  ASSERT_EQ(::symlink("real", tree.Path("link_to_folder").c_str()), 0);
  ASSERT_EQ(::symlink(".", tree.Path("real/loop").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Path("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = tree.Path("sock");
  if (sockPath.size() < sizeof addr.sun_path) {
    std::strcpy(addr.sun_path, sockPath.c_str());
    EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(::mknod(tree.Path("null").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
  }
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  ::close(sock);
  EXPECT_EQ(Names(list), std::set<std::string>{tree.Path("real/file")});
}

TEST(ScanFolder, FolderWithoutTrailingSlashGetsOne) {
  TTree tree;
  tree.File("sub/f", "x");
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Path("sub"), 0, list, progress);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(*list[0].Path, tree.Path("sub/"));
}

TEST(ScanFolder, SearchFolderThatIsALinkIsFollowed) {
  TTree tree;
  tree.File("real/file", "data");
  ASSERT_EQ(::symlink("real", tree.Path("link").c_str()), 0);
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Path("link/"), 0, list, progress);
  EXPECT_EQ(Names(list), std::set<std::string>{tree.Path("link/file")});
}

TEST(ScanFolder, OddNamesAreTakenAsBytes) {
  TTree tree;
  const std::vector<std::string> names = {"new\nline", "bad\xff\xfe utf8", "a->b", "semi;colon",
                                          "gt>", "per%cent", " lead", "trail "};
  for (const auto& n : names) tree.File("odd\x80/" + n, n);
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  std::set<std::string> expected;
  for (const auto& n : names) expected.insert(tree.Path("odd\x80/" + n));
  EXPECT_EQ(Names(list), expected);
}

TEST(ScanPaths, MissingFolderAddsNothingAndNoPump) {
  TTree tree;
  tree.File("small", "x");
  TFileList list;
  TRecordingProgress progress;
  ScanPaths({tree.Path("missing/"), tree.Path("small/"), tree.Root()}, 10, list, progress);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(progress.Pumps, 0);
  EXPECT_EQ(progress.Ranges, std::vector<int>{100});
  EXPECT_EQ(progress.Pos, 100);
}

TEST(ScanPaths, FoldersInOrderOverlapsWalkedOnce) {
  TTree tree;
  tree.File("one/a", "1");
  tree.File("one/inner/b", "2");
  tree.File("two/c", "3");
  TFileList list;
  TRecordingProgress progress;
  ScanPaths({tree.Path("two/"), tree.Path("one/"), tree.Path("one/inner/"), tree.Path("two/")}, 0, list,
            progress);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].FullName(), tree.Path("two/c"));
  EXPECT_EQ(Names(list), (std::set<std::string>{tree.Path("one/a"), tree.Path("one/inner/b"), tree.Path("two/c")}));
}

TEST(ScanPaths, HardLinksAreBothListed) {
  // The scan lists names; DropSameFiles folds them later.
  TTree tree;
  tree.File("a", "x");
  ASSERT_EQ(::link(tree.Path("a").c_str(), tree.Path("b").c_str()), 0);
  TFileList list;
  TRecordingProgress progress;
  ScanPaths({tree.Root()}, 0, list, progress);
  EXPECT_EQ(list.size(), 2u);
}

TEST(ScanFolder, PseudoProgressOnEnteringAFolder) {
  // A folder holding only an empty subfolder: entering the subfolder sets
  // the position from the number of items already in the list.
  TTree tree;
  tree.Folder("sub");
  struct Case { size_t items; std::vector<int> positions; };
  const Case cases[] = {
      {0, {}}, {1, {6, 6}}, {4, {12, 12}}, {11, {12, 12}}, {12, {18, 18}}, {33, {24, 24}},
  };
  for (const auto& c : cases) {
    TFileList list(c.items);
    TRecordingProgress progress;
    progress.SetRange(100);
    progress.Positions.clear();
    ScanFolder(tree.Root(), 0, list, progress);
    EXPECT_EQ(progress.Positions, c.positions) << c.items;
    EXPECT_EQ(progress.Pumps, 0);
  }
}

TEST(ScanPaths, PseudoProgressFollowsTheFilesFound) {
  TTree tree;
  // A chain of folders, each with more files, so that positions climb.
  std::string folder;
  for (int level = 0; level < 6; ++level) {
    folder += "d" + std::to_string(level) + "/";
    for (int i = 0; i < (1 << level); ++i) tree.File(folder + "f" + std::to_string(i), "x");
  }
  TFileList list;
  TRecordingProgress progress;
  ScanPaths({tree.Root()}, 0, list, progress);
  ASSERT_EQ(list.size(), 63u);
  EXPECT_EQ(progress.Pumps, 63);
  ASSERT_FALSE(progress.Positions.empty());
  EXPECT_EQ(progress.Positions.back(), 100);
  // Each position set on entering a folder belongs to the files found (=
  // pumps) so far: 6 from 1 file, 12 from 4, 18 from 12, 24 from 33.
  for (size_t k = 0; k + 1 < progress.Positions.size(); ++k) {
    const int n = progress.PumpsAtPosition[k];
    const int expected = n >= 33 ? 24 : n >= 12 ? 18 : n >= 4 ? 12 : 6;
    EXPECT_EQ(progress.Positions[k], expected) << n;
  }
}

TEST(ScanPaths, PseudoProgressStopsBelowTheMaximum) {
  // 6 * round(ln(n + 1)) exceeds 95 only from n = 8886111 on; check the cap
  // through the bar's maximum instead: with the maximum at 10, no position
  // above 5 is ever set during the walk.
  class TSmallBar : public TRecordingProgress {
   public:
    void SetRange(int) override { TRecordingProgress::SetRange(10); }
  };
  TTree tree;
  for (int i = 0; i < 30; ++i) tree.File("a/f" + std::to_string(i), "x");
  tree.File("a/b/c/f", "x");
  TFileList list;
  TSmallBar progress;
  ScanPaths({tree.Root()}, 0, list, progress);
  for (size_t k = 0; k + 1 < progress.Positions.size(); ++k) EXPECT_LE(progress.Positions[k], 5);
}

// A chain of one-letter folders far deeper than any path can be long. The
// walk runs on a thread with a 4 MiB stack, which a folder level per call
// frame would overflow long before the bottom.
TEST(ScanFolder, ATreeDeeperThanAnyPathDoesNotExhaustTheStackAndIsReported) {
  constexpr int kDepth = 12000;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < rlim_t(kDepth + 200))
    GTEST_SKIP() << "needs " << kDepth + 200 << " open files";
  struct rlimit raised = saved;
  raised.rlim_cur = saved.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);

  TTree tree;
  tree.File("top", "same");
  const int root = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  std::string shallow = tree.Root();
  int fd = ::dup(root);
  for (int level = 1; level <= kDepth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = child;
    ASSERT_GE(fd, 0);
    if (level <= 5) shallow += "d/";
    if (level == 5 || level == kDepth) {
      int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_EQ(::write(f, "same", 4), 4);
      ::close(f);
    }
  }
  ::close(fd);

  TFileList list;
  std::vector<std::pair<std::string, int>> unreadable;
  struct TJob {
    const std::string* Root;
    TFileList* List;
    std::vector<std::pair<std::string, int>>* Unreadable;
  } job{&tree.Root(), &list, &unreadable};
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setstacksize(&attr, size_t(4) << 20);
  pthread_t thread;
  ASSERT_EQ(::pthread_create(&thread, &attr, [](void* arg) -> void* {
    auto* j = static_cast<TJob*>(arg);
    TRecordingProgress progress;
    ScanFolder(*j->Root, 0, *j->List, progress);
    *j->Unreadable = progress.Unreadable;
    return nullptr;
  }, &job), 0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attr);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  // Found: what a path can still name. The first folder too deep to name
  // is reported as one the search could not read, never passed over
  // silently.
  EXPECT_EQ(Names(list), (std::set<std::string>{tree.Path("top"), shallow + "f"}));
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].second, ENAMETOOLONG);
  EXPECT_GE(unreadable[0].first.size(), size_t(PATH_MAX));
  EXPECT_EQ(unreadable[0].first.compare(0, shallow.size(), shallow), 0);

  // Taken apart from the top, since no path reaches the bottom.
  for (;;) {
    int d = ::openat(root, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) break;
    ::unlinkat(d, "f", 0);
    const bool deeper = ::renameat(d, "d", root, "n") == 0;
    ::close(d);
    ASSERT_EQ(::unlinkat(root, "d", AT_REMOVEDIR), 0);
    if (!deeper) break;
    ASSERT_EQ(::renameat(root, "n", root, "d"), 0);
  }
  ::close(root);
}

TEST(ScanPaths, StopKeepsWholeItemsTakenSoFar) {
  TTree tree;
  for (int i = 0; i < 10; ++i) tree.File("a/f" + std::to_string(i), "x");
  for (int i = 0; i < 10; ++i) tree.File("b/c/f" + std::to_string(i), "x");
  for (int stopAt : {1, 7, 15, 20}) {
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(ScanPaths({tree.Root()}, 0, list, progress), EMyStop);
    ASSERT_EQ(int(list.size()), stopAt);
    for (const auto& item : list) EXPECT_EQ(item.Size, 1);
  }
}

TEST(TFolderScan, StatHelperChangesNothing) {
  // Large folders, where the helper stats files ahead of the walk, mixed
  // with subfolders, links and files below the limit.
  TTree tree;
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 300; ++i) {
      std::string name = "big" + std::to_string(f) + "/" + (i % 50 == 0 ? "sub" + std::to_string(i) + "/x" : "f" + std::to_string(i));
      tree.File(name, std::string(size_t(i % 7), 'a'));
    }
    ASSERT_EQ(::symlink("f1", tree.Path("big" + std::to_string(f) + "/link").c_str()), 0);
  }
  auto scan = [&](bool helper, int64_t minSize) {
    TFileList list;
    TRecordingProgress progress;
    progress.SetRange(100);
    TFolderScan scanner(minSize, list, progress, helper);
    scanner.ScanFolder(tree.Root());
    return std::make_pair(std::move(list), progress);
  };
  for (int64_t minSize : {0, 3}) {
    auto [alone, aloneProgress] = scan(false, minSize);
    for (int round = 0; round < 5; ++round) {
      auto [helped, helpedProgress] = scan(true, minSize);
      ASSERT_EQ(helped.size(), alone.size());
      for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(helped[i].FullName(), alone[i].FullName());
        EXPECT_EQ(helped[i].Size, alone[i].Size);
        EXPECT_EQ(Fields(helped[i].Identity), Fields(alone[i].Identity));
      }
      EXPECT_EQ(helpedProgress.Positions, aloneProgress.Positions);
      EXPECT_EQ(helpedProgress.Pumps, aloneProgress.Pumps);
    }
  }
}

TEST(TFolderScan, StopWithTheHelperAtWork) {
  TTree tree;
  for (int i = 0; i < 500; ++i) tree.File("many/f" + std::to_string(i), "x");
  for (int stopAt : {1, 20, 250, 499}) {
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(ScanFolder(tree.Root(), 0, list, progress), EMyStop);
    EXPECT_EQ(int(list.size()), stopAt);
  }
}

}  // namespace

namespace {

// ---- timed pump calls ----

// Files the walk passes over (below the limit) and folders it enters call
// no pump of their own; the pump is still reached every few milliseconds
// of work, so a Stop acts long before the walk ends.
TEST(ScanFolder, PassingOverFilesStillReachesThePump) {
  TTree tree;
  for (int f = 0; f < 8; ++f)
    for (int i = 0; i < 40; ++i) tree.File("d" + std::to_string(f) + "/f" + std::to_string(i), "x");
  for (int f = 0; f < 100; ++f) tree.Folder("empty/e" + std::to_string(f));
  struct Case { const char* what; std::string folder; };
  const Case cases[] = {{"files below the limit", tree.Root()}, {"empty folders", tree.Path("empty/")}};
  for (const auto& c : cases) {
    TSteppingPumpClock clock(1);  // each entry looked at takes a millisecond
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = 1;
    EXPECT_THROW(ScanFolder(c.folder, 1000, list, progress), EMyStop) << c.what;
    EXPECT_TRUE(list.empty());
    // Stopped within a few milliseconds' worth of entries, not at the end.
    EXPECT_LE(clock.Reads(), 3 * TPumpTimer::kIntervalMs) << c.what;
  }
}

// ---- descriptors ----

// Lowers the soft limit of open files for the life of the object.
class TDescriptorLimit {
 public:
  explicit TDescriptorLimit(rlim_t soft) {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &Saved_), 0);
    struct rlimit lowered = Saved_;
    lowered.rlim_cur = soft;
    Ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~TDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &Saved_); }
  bool Ok() const { return Ok_; }

 private:
  struct rlimit Saved_ {};
  bool Ok_ = false;
};

// A tree far deeper than the process may open folders at once: every
// level holds a side folder with a copy of one file, the bottom two more.
TEST(ScanPaths, DeepTreeUnderALowDescriptorLimit) {
  constexpr int kLevels = 300;
  TTree tree;
  std::string level;
  std::set<std::string> expected;
  for (int i = 0; i < kLevels; ++i) {
    tree.File(level + "s/copy", "the same content");
    expected.insert(tree.Path(level + "s/copy"));
    level += "d/";
  }
  for (const char* name : {"a", "b"}) {
    tree.File(level + name, "the same content");
    expected.insert(tree.Path(level + name));
  }
  TFileList list;
  TRecordingProgress progress;
  {
    TDescriptorLimit limit(64);
    ASSERT_TRUE(limit.Ok());
    RunSearch({tree.Root()}, 0, list, progress);
  }
  EXPECT_EQ(Names(list), expected);
  EXPECT_TRUE(progress.Unreadable.empty());
}

// ---- listings changed or failing while the walk runs ----

std::function<ssize_t(int, void*, size_t)> gReadFolder;
ssize_t ReadFolderThroughTest(int fd, void* buf, size_t count) { return gReadFolder(fd, buf, count); }

// While alive, the walk's folder listings go through fn.
class TReadFolderSeam {
 public:
  explicit TReadFolderSeam(std::function<ssize_t(int, void*, size_t)> fn) {
    gReadFolder = std::move(fn);
    SetReadFolderForTesting(&ReadFolderThroughTest);
  }
  ~TReadFolderSeam() {
    SetReadFolderForTesting(nullptr);
    gReadFolder = nullptr;
  }
};

ino_t InodeOf(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  return st.st_ino;
}
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// The real listing of fd with the entry called first moved to the front.
ssize_t ListingWithFirst(int fd, void* buf, size_t count, const char* first) {
  const ssize_t got = ::getdents64(fd, buf, count);
  if (got <= 0) return got;
  std::vector<char> front, rest;
  for (ssize_t pos = 0; pos < got;) {
    auto* d = reinterpret_cast<struct dirent64*>(static_cast<char*>(buf) + pos);
    auto& out = std::strcmp(d->d_name, first) == 0 ? front : rest;
    out.insert(out.end(), reinterpret_cast<char*>(d), reinterpret_cast<char*>(d) + d->d_reclen);
    pos += d->d_reclen;
  }
  front.insert(front.end(), rest.begin(), rest.end());
  std::memcpy(buf, front.data(), front.size());
  return got;
}

TEST(ScanPaths, FoldersThatCannotBeReadAreReported) {
  TTree tree;
  tree.File("plain/f", "x");
  tree.File("a file", "x");
  tree.File("gone/f", "x");
  for (int i = 0; i < 100; ++i) tree.File("broken/f" + std::to_string(100 + i), "x");
  tree.File("after/f", "x");
  ASSERT_EQ(::symlink("plain", tree.Path("link").c_str()), 0);
  const ino_t rootInode = InodeOf(tree.Root());
  const ino_t brokenInode = InodeOf(tree.Path("broken"));
  int brokenReads = 0;
  // The root's listing names "gone", removed before the walk enters it;
  // the listing of "broken" fails after its first few entries.
  TReadFolderSeam seam([&](int fd, void* buf, size_t count) -> ssize_t {
    const ino_t inode = InodeOf(fd);
    if (inode == brokenInode) {
      if (brokenReads++ == 0) return ::getdents64(fd, buf, 512);
      errno = EIO;
      return -1;
    }
    const ssize_t got = ::getdents64(fd, buf, count);
    if (inode == rootInode && got > 0) {
      ::unlink(tree.Path("gone/f").c_str());
      ::rmdir(tree.Path("gone").c_str());
    }
    return got;
  });
  TFileList list;
  TRecordingProgress progress;
  // The tree named twice, and named inside itself: walked once, nothing
  // reported. A missing folder named twice: reported once.
  ScanPaths({tree.Path("missing"), tree.Root(), tree.Path("a file"), tree.Root(), tree.Path("plain/"),
             tree.Path("missing/")},
            0, list, progress);
  using TReport = std::pair<std::string, int>;
  std::vector<TReport> reported = progress.Unreadable;
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported, (std::vector<TReport>{{tree.Path("a file/"), ENOTDIR},
                                            {tree.Path("broken/"), EIO},
                                            {tree.Path("gone/"), ENOENT},
                                            {tree.Path("missing/"), ENOENT}}));
  const auto names = Names(list);
  EXPECT_EQ(names.count(tree.Path("plain/f")), 1u);
  EXPECT_EQ(names.count(tree.Path("after/f")), 1u);
  EXPECT_EQ(names.count(tree.Path("a file")), 1u);
  size_t fromBroken = 0;
  for (const auto& n : names) fromBroken += n.rfind(tree.Path("broken/"), 0) == 0;
  EXPECT_GT(fromBroken, 0u) << "what was listed before the failure is kept";
  EXPECT_LT(fromBroken, 100u);
}

// A folder the walk had to close while it was deep below it, and that was
// replaced meanwhile, is not walked in its new form: the walk comes back to
// it by name and finds another folder.
TEST(ScanFolder, AFolderReplacedWhileTheWalkWasBelowItIsReported) {
  TTree tree;
  const std::string third = "c/c/c/";
  std::string bottom = third;
  for (int i = 0; i < 37; ++i) bottom += "c/";
  tree.File(third + "side/old", "x");
  tree.File(bottom + "deep", "x");
  const ino_t thirdInode = InodeOf(tree.Path(third));
  const ino_t bottomInode = InodeOf(tree.Path(bottom));
  TReadFolderSeam seam([&](int fd, void* buf, size_t count) -> ssize_t {
    const ino_t inode = InodeOf(fd);
    if (inode == thirdInode) return ListingWithFirst(fd, buf, count, "c");
    const ssize_t got = ::getdents64(fd, buf, count);
    if (inode == bottomInode && got > 0) {
      EXPECT_EQ(::rename(tree.Path(third).c_str(), tree.Path("c/c/moved").c_str()), 0);
      tree.File(third + "side/new", "x");
    }
    return got;
  });
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  EXPECT_EQ(Names(list), std::set<std::string>{tree.Path(bottom + "deep")});
  using TReport = std::pair<std::string, int>;
  EXPECT_EQ(progress.Unreadable, (std::vector<TReport>{{tree.Path(third), ENOENT}}));
}

// A folder the user may not read, for real: as root, the walk runs in a
// child that has given up its rights.
TEST(ScanFolder, AFolderWithoutReadPermissionIsReported) {
  TTree tree;
  tree.File("open/f", "x");
  tree.File("locked/f", "x");
  ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0700), 0);
  auto scan = [&] {
    TFileList list;
    TRecordingProgress progress;
    ScanFolder(tree.Root(), 0, list, progress);
    std::string out = std::to_string(list.size()) + "\n";
    for (const auto& [folder, error] : progress.Unreadable) out += folder + "\n" + std::to_string(error) + "\n";
    return out;
  };
  std::string result;
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(tree.Path("locked").c_str(), 0), 0);
    result = scan();
    ::chmod(tree.Path("locked").c_str(), 0755);
  } else {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(2);
      const std::string out = scan();
      const bool written = ::write(pipeFds[1], out.data(), out.size()) == ssize_t(out.size());
      ::_exit(written ? 0 : 3);
    }
    ::close(pipeFds[1]);
    char buf[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buf, sizeof buf)) > 0;) result.append(buf, size_t(got));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(result, "1\n" + tree.Path("locked/") + "\n" + std::to_string(EACCES) + "\n");
}

// ---- pseudo file systems ----

TEST(ScanFolder, PseudoFileSystemsAreNotWalkedEvenWhenNamed) {
  int tried = 0;
  for (const char* folder : {"/proc/self/", "/proc/", "/sys/kernel/", "/sys/fs/cgroup/"}) {
    struct stat st;
    if (::stat(folder, &st) != 0) continue;
    ++tried;
    TFileList list;
    TRecordingProgress progress;
    ScanFolder(folder, 0, list, progress);
    EXPECT_TRUE(list.empty()) << folder << ": " << list.size() << " files, such as " << list[0].FullName();
    EXPECT_TRUE(progress.Unreadable.empty()) << folder;
  }
  if (tried == 0) GTEST_SKIP() << "no /proc or /sys here";
}

// Mounted inside a searched tree (as root): a tmpfs is searched like any
// folder, proc and sysfs are passed over.
TEST(ScanFolder, PseudoFileSystemInsideTheTreeIsPassedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  TTree tree;
  tree.File("plain", "x");
  tree.Folder("memory");
  tree.Folder("proc");
  tree.Folder("sys");
  struct TMount { std::string Source, Target, Type; unsigned long Flags; };
  const TMount mounts[] = {{"quillmere-test", tree.Path("memory"), "tmpfs", 0},
                           {"/proc", tree.Path("proc"), "", MS_BIND | MS_REC},
                           {"/sys", tree.Path("sys"), "", MS_BIND | MS_REC}};
  std::vector<std::string> mounted;
  for (const auto& m : mounts) {
    if (::mount(m.Source.c_str(), m.Target.c_str(), m.Type.empty() ? nullptr : m.Type.c_str(), m.Flags,
                nullptr) == 0)
      mounted.push_back(m.Target);
  }
  auto unmountAll = [&] {
    for (const auto& target : mounted) EXPECT_EQ(::umount2(target.c_str(), MNT_DETACH), 0) << target;
  };
  if (mounted.size() != 3) {
    unmountAll();
    GTEST_SKIP() << "cannot mount here";
  }
  tree.File("memory/in-tmpfs", "x");
  TFileList list;
  TRecordingProgress progress;
  ScanFolder(tree.Root(), 0, list, progress);
  unmountAll();
  EXPECT_EQ(Names(list), (std::set<std::string>{tree.Path("plain"), tree.Path("memory/in-tmpfs")}));
  EXPECT_TRUE(progress.Unreadable.empty());
}

}  // namespace
