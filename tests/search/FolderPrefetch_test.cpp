// Reading ahead of the walk: which folders the helpers read, and that the
// walk finds the same with them as without.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_set>

#include "diverse/FileDescriptor.h"
#include "search/FileAccess.h"
#include "search/FolderPrefetch.h"
#include "search/Scan.h"
#include "SearchTestSupport.h"

namespace {

// The folders read, relative to the top, each with how often it was read.
// excludedFolders: relative to the tree, each ending with '/'.
std::map<std::string, int> FoldersRead(const TTree& tree, bool hidden, const std::vector<std::string>& exclude = {},
                                       int threads = 4, const std::vector<std::string>& excludedFolders = {}) {
  std::mutex mutex;
  std::map<std::string, int> read;
  const TExclusions exclusions(exclude);
  std::string top = tree.Root();
  if (top.back() != '/') top += '/';
  std::unordered_set<std::string> excluded;
  for (const std::string& folder : excludedFolders) excluded.insert(top + folder);
  TFd topFd(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_TRUE(topFd.Valid());
  TFolderPrefetch prefetch(topFd.Get(), threads, hidden, &exclusions, [&](const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex);
    ++read[folder];
  }, TFolderPrefetch::kWarmCaches, &excluded, top);
  prefetch.Wait();
  std::lock_guard<std::mutex> lock(mutex);
  return read;
}

std::map<std::string, int> Once(std::initializer_list<std::string> folders) {
  std::map<std::string, int> m;
  for (const auto& f : folders) m[f] = 1;
  return m;
}

// Fills tree with links to folders (one of them a loop), files, a hidden
// folder and a FIFO.
void LinkedTree(const TTree& tree) {
  tree.File("a/one", "1");
  tree.File("a/b/two", "2");
  tree.File("a/b/c/three", "3");
  tree.File(".hidden/four", "4");
  tree.File("skip/five", "5");
  tree.File("keep/skip/six", "6");
  EXPECT_EQ(::symlink("..", tree.Path("a/b/up").c_str()), 0);
  EXPECT_EQ(::symlink(tree.Path("a").c_str(), tree.Path("linked").c_str()), 0);
  EXPECT_EQ(::mkfifo(tree.Path("a/fifo").c_str(), 0600), 0);
}

TEST(FolderPrefetch, ReadsEveryFolderOnceAndFollowsNoLink) {
  TTree tree;
  LinkedTree(tree);
  for (int threads : {1, 4}) {
    EXPECT_EQ(FoldersRead(tree, true, {}, threads),
              Once({"", "a/", "a/b/", "a/b/c/", ".hidden/", "skip/", "keep/", "keep/skip/"}))
        << threads << " threads";
  }
}

TEST(FolderPrefetch, LeavesOutWhatTheWalkLeavesOut) {
  TTree tree;
  LinkedTree(tree);
  EXPECT_EQ(FoldersRead(tree, false, {"skip/"}), Once({"", "a/", "a/b/", "a/b/c/", "keep/"}));
  EXPECT_EQ(FoldersRead(tree, true, {"/skip"}), Once({"", "a/", "a/b/", "a/b/c/", ".hidden/", "keep/", "keep/skip/"}));
  // Folders left out by their whole path, as the window's excluded folders.
  EXPECT_EQ(FoldersRead(tree, true, {}, 4, {"a/b/", "keep/skip/"}), Once({"", "a/", ".hidden/", "skip/", "keep/"}));
}

// A bind mount of the tree inside itself makes a loop on the same device;
// a tmpfs below it is another device. As root only.
TEST(FolderPrefetch, StaysOnTheDeviceAndLeavesALoop) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  TTree tree;
  tree.File("a/one", "1");
  tree.Folder("a/loop");
  tree.Folder("memory");
  if (::mount(tree.Root().c_str(), tree.Path("a/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  if (::mount("quillmere-test", tree.Path("memory").c_str(), "tmpfs", 0, nullptr) != 0) {
    ::umount2(tree.Path("a/loop").c_str(), MNT_DETACH);
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  tree.File("memory/deeper/x", "x");
  const auto read = FoldersRead(tree, true);
  EXPECT_EQ(::umount2(tree.Path("memory").c_str(), MNT_DETACH), 0);
  EXPECT_EQ(::umount2(tree.Path("a/loop").c_str(), MNT_DETACH), 0);
  // The loop's folder is the top itself, already read; its own a/loop is
  // the same folder again.
  EXPECT_EQ(read, Once({"", "a/"}));
}

TEST(FolderPrefetch, StopsWhileFoldersAreLeft) {
  TTree tree;
  for (int i = 0; i < 200; ++i) tree.File("f" + std::to_string(i) + "/g/x", "x");
  TFd top(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int round = 0; round < 20; ++round) {
    TFolderPrefetch prefetch(top.Get(), 8, true, nullptr);
  }  // each destroyed at once: joins without waiting for the tree
  SUCCEED();
}

// The walk with helpers reading ahead from its first folder takes the same
// files in the same order, with the same progress, as without; also when
// stopped.
TEST(TFolderScan, ReadingAheadChangesNothing) {
  TTree tree;
  for (int f = 0; f < 4; ++f)
    for (int i = 0; i < 60; ++i)
      tree.File("d" + std::to_string(f) + "/" + (i % 10 == 0 ? "s" + std::to_string(i) + "/" : "") + "f" +
                    std::to_string(i),
                std::string(size_t(i % 5), 'a'));
  auto scan = [&](TFolderScan::TReadAhead readAhead, int stopAt) {
    TFileList list;
    TRecordingProgress progress;
    progress.SetRange(100);
    progress.StopAt = stopAt;
    TFolderScan scanner(1, list, progress);
    scanner.SetReadAheadForTesting(readAhead);
    try {
      scanner.ScanFolder(tree.Root());
    } catch (const EMyStop&) {
    }
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item.FullName());
    return std::make_pair(names, progress.Positions);
  };
  for (int stopAt : {0, 7, 100}) {
    const auto alone = scan(TFolderScan::TReadAhead::Never, stopAt);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(scan(TFolderScan::TReadAhead::Always, stopAt), alone);
      EXPECT_EQ(scan(TFolderScan::TReadAhead::Listers, stopAt), alone);
    }
  }
}

// The walk that takes its listings from helpers, as on a network share,
// against the walk alone: links to folders and a loop, a FIFO, hidden
// entries, exclusions by name and by path, folders and files of the same
// name, large folders, a bind mount of the tree inside itself (as root),
// with each filter.
TEST(TFolderScan, ListingsFromHelpersChangeNothing) {
  TTree tree;
  LinkedTree(tree);
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 120; ++i)
      tree.File("big" + std::to_string(f) + "/" + (i % 30 == 0 ? "sub" + std::to_string(i) + "/x" : "f" + std::to_string(i)),
                std::string(size_t(i % 7), 'a'));
  tree.File("a/b/skip", "a file named as an excluded folder");
  tree.Folder("keep/loop");
  const bool bound = ::geteuid() == 0 &&
                     ::mount(tree.Root().c_str(), tree.Path("keep/loop").c_str(), nullptr, MS_BIND, nullptr) == 0;
  struct TCase {
    bool Hidden;
    std::vector<std::string> Exclude;
    int64_t MinSize;
  };
  const TCase cases[] = {{true, {}, 0}, {false, {}, 1}, {true, {"skip/"}, 0}, {false, {"/skip", "f1*"}, 3}};
  for (const TCase& c : cases) {
    auto scan = [&](TFolderScan::TReadAhead readAhead, int stopAt) {
      TFileList list;
      TRecordingProgress progress;
      progress.SetRange(100);
      progress.StopAt = stopAt;
      TScanFilter filter;
      filter.Hidden = c.Hidden;
      filter.Exclude = c.Exclude;
      TFolderScan scanner(c.MinSize, filter, list, progress);
      scanner.SetReadAheadForTesting(readAhead);
      try {
        scanner.ScanFolder(tree.Root());
      } catch (const EMyStop&) {
      }
      std::vector<std::string> names;
      for (const auto& item : list)
        names.push_back(item.FullName() + " " + std::to_string(item.Size) + " " + std::to_string(item.Identity.Inode));
      return std::make_tuple(names, progress.Positions, progress.Pumps, progress.Unreadable);
    };
    for (int stopAt : {0, 5, 150}) {
      const auto alone = scan(TFolderScan::TReadAhead::Never, stopAt);
      for (int round = 0; round < 3; ++round)
        EXPECT_EQ(scan(TFolderScan::TReadAhead::Listers, stopAt), alone) << "stop at " << stopAt;
    }
  }
  if (bound) ::umount2(tree.Path("keep/loop").c_str(), MNT_DETACH);
}

std::atomic<int> gWalkOpens{0};
int CountingOpenFolder(int dirFd, const char* name, int flags) {
  ++gWalkOpens;
  return ::openat(dirFd, name, flags);
}

// On a share each folder costs one open, the helper's: the walk takes the
// descriptor a helper listed a folder through instead of opening it again.
// Past the bound of descriptors kept, it opens the others itself. Either
// way it finds what a walk alone finds.
TEST(TFolderScan, OnAShareTheWalkTakesTheHelpersFolders) {
  for (int folders : {30, int(TFolderPrefetch::kMaxKeptFolders) * 3}) {
    TTree tree;
    for (int f = 0; f < folders; ++f)
      tree.File("d" + std::to_string(f % 10) + "/e" + std::to_string(f) + "/f", std::string(size_t(f % 5), 'x'));
    auto scan = [&](TFolderScan::TReadAhead readAhead) {
      TFileList list;
      TRecordingProgress progress;
      progress.SetRange(100);
      TFolderScan scanner(0, list, progress);
      scanner.SetReadAheadForTesting(readAhead);
      gWalkOpens = 0;
      SetOpenFolderForTesting(&CountingOpenFolder);
      scanner.ScanFolder(tree.Root());
      SetOpenFolderForTesting(nullptr);
      std::vector<std::string> names;
      for (const auto& item : list) names.push_back(item.FullName() + " " + std::to_string(item.Identity.Inode));
      return std::make_tuple(names, progress.Positions, progress.Pumps, progress.Unreadable);
    };
    const auto alone = scan(TFolderScan::TReadAhead::Never);
    EXPECT_EQ(gWalkOpens.load(), folders + 11);
    EXPECT_EQ(scan(TFolderScan::TReadAhead::Listers), alone) << folders << " folders";
    // The search folder is the walk's own.
    if (folders < int(TFolderPrefetch::kMaxKeptFolders)) EXPECT_EQ(gWalkOpens.load(), 1);
    else EXPECT_LE(gWalkOpens.load(), folders + 11);
  }
}

// A stop during a walk with helpers listing for it: no helper opens a
// folder once they are told to stop, and all of them have ended when the
// walk returns.
TEST(TFolderScan, StopDuringTheListingOpensNoFolderAfterIt) {
  TTree tree;
  for (int f = 0; f < 40; ++f)
    for (int i = 0; i < 5; ++i) tree.File("d" + std::to_string(f) + "/e" + std::to_string(i) + "/f", "x");
  std::mutex mutex;
  int stops = 0, openedAfterStop = 0;
  bool returned = false, calledAfterReturn = false;
  TFolderPrefetch::SetHooksForTesting(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (stops) ++openedAfterStop;
        if (returned) calledAfterReturn = true;
      },
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++stops;
        if (returned) calledAfterReturn = true;
      });
  for (int stopAt : {1, 10, 60}) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stops = openedAfterStop = 0;
      returned = false;
    }
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    TFolderScan scanner(0, list, progress);
    scanner.SetReadAheadForTesting(TFolderScan::TReadAhead::Listers);
    EXPECT_THROW(scanner.ScanFolder(tree.Root()), EMyStop);
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
    EXPECT_EQ(int(list.size()), stopAt);
    EXPECT_EQ(stops, 1) << "stop at " << stopAt;
    EXPECT_EQ(openedAfterStop, 0) << "stop at " << stopAt;
  }
  TFolderPrefetch::SetHooksForTesting({}, {});
  EXPECT_FALSE(calledAfterReturn);
}

}  // namespace
