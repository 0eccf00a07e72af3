// What the walk leaves out: exclusion patterns (on bytes, by name or by
// path below the search folder, folders only), hidden entries, files above
// a size, other file systems; and that a folder left out is never opened.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

#include "search/FileAccess.h"
#include "search/Scan.h"
#include "search/ScanFilter.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

std::set<std::string> Found(const TTree& tree, const std::vector<std::string>& folders, const TScanFilter& filter,
                            int64_t minSize = 0) {
  TFileList list;
  TRecordingProgress progress;
  ScanPaths(folders, minSize, list, progress, filter);
  EXPECT_TRUE(progress.Unreadable.empty());
  std::set<std::string> names;
  for (const TFileItem& item : list) names.insert(item.FullName().substr(tree.Root().size()));
  return names;
}

TScanFilter Excluding(std::vector<std::string> patterns) {
  TScanFilter filter;
  filter.Exclude = std::move(patterns);
  return filter;
}

TEST(GlobMatch, BytewiseLikeFnmatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool pathname, match;
  };
  const Case cases[] = {
      {"*.tmp", "a.tmp", false, true},
      {"*.tmp", ".tmp", false, true},  // a leading dot is no exception
      {"*.tmp", "a.tmpx", false, false},
      {"*.TMP", "a.tmp", false, false},  // case counts
      {"a?c", "abc", false, true},
      {"a?c", "ac", false, false},
      {"*", "", false, true},
      {"", "", false, true},
      {"", "a", false, false},
      {"a*b*c", "axxbyyc", false, true},
      {"a*b*c", "axxbyy", false, false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
      {"[abc]x", "bx", false, true},
      {"[!abc]x", "bx", false, false},
      {"[^abc]x", "dx", false, true},
      {"[a-c]", "b", false, true},
      {"[a-c]", "d", false, false},
      {"[]]", "]", false, true},
      {"[!]]", "a", false, true},
      {"[a-]", "-", false, true},
      {"[[:digit:]]x", "7x", false, true},
      {"[[:digit:]]x", "ax", false, false},
      {"[[:upper:][:punct:]]", "!", false, true},
      {"[[:alpha:]]", "\xc3", false, false},  // classes are ASCII, never the locale's
      {"[", "[", false, true},                // no "]": "[" stands for itself
      {"[ab", "[ab", false, true},
      {"\\*", "*", false, true},
      {"\\*", "a", false, false},
      {"a\\", "a\\", false, true},
      {"[\\]]", "]", false, true},
      // Bytes that are not UTF-8, as themselves; "?" is one byte.
      {"bad\xff*", "bad\xff\xfe", false, true},
      {"bad?", "bad\xff", false, true},
      {"bad??", "bad\xc3\xa9", false, true},
      {"[\x80-\xff]", "\xfe", false, true},
      {"[\x80-\xff]", "~", false, false},
      {"\xd0\x9f*", "\xd0\x9f\xd1\x80\xd0\xb8", false, true},
      // With pathname, "/" is matched by "/" alone.
      {"a/*", "a/b", true, true},
      {"a/*", "a/b/c", true, false},
      {"*", "a/b", true, false},
      {"*", "a/b", false, true},
      {"a?b", "a/b", true, false},
      {"a[/]b", "a/b", true, false},
      {"*/*.o", "src/x.o", true, true},
      {"*/*.o", "src/sub/x.o", true, false},
      {"*x/*y", "ax/bx/cy", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GlobMatch(c.pattern, c.text, c.pathname), c.match)
        << "'" << c.pattern << "' on '" << c.text << "'" << (c.pathname ? " (pathname)" : "");
}

// The fixture of the walk's tables:
//   top.txt  a.tmp  .hidden  .config/c  keep/k.txt  keep/b.tmp
//   build/x.o  src/build/y.o  src/main.c  src/.git/obj  bad\xff/n
//   odd\xfe\xff.bin  file-named-build/build (a file called build)
void MakeFilterTree(TTree& tree) {
  for (const char* name : {"top.txt", "a.tmp", ".hidden", ".config/c", "keep/k.txt", "keep/b.tmp", "build/x.o",
                           "src/build/y.o", "src/main.c", "src/.git/obj", "bad\xff/n", "odd\xfe\xff.bin",
                           "file-named-build/build"})
    tree.File(name, name);
}

const std::set<std::string> kEverything = {
    "top.txt",      "a.tmp",       "keep/k.txt",   ".hidden",      ".config/c", "keep/b.tmp",
    "build/x.o",    "src/build/y.o", "src/main.c", "src/.git/obj", "bad\xff/n", "odd\xfe\xff.bin",
    "file-named-build/build"};

std::set<std::string> Without(std::set<std::string> all, const std::set<std::string>& gone) {
  for (const std::string& name : gone) EXPECT_EQ(all.erase(name), 1u) << name;
  return all;
}

struct TFilterCase {
  const char* what;
  TScanFilter filter;
  std::set<std::string> leftOut;
};

std::vector<TFilterCase> FilterCases() {
  TScanFilter noHidden;
  noHidden.Hidden = false;
  TScanFilter maxSize;
  maxSize.MaxSize = 9;  // each file holds its own path: 9 bytes for "build/x.o"
  TScanFilter textNames;
  textNames.TakesName = [](std::string_view name) { return name.ends_with(".txt") || name.ends_with(".c"); };
  return {
      {"default", {}, {}},
      {"name pattern at any depth", Excluding({"*.tmp"}), {"a.tmp", "keep/b.tmp"}},
      {"name of folders and files", Excluding({"build"}),
       {"build/x.o", "src/build/y.o", "file-named-build/build"}},
      {"folders only", Excluding({"build/"}), {"build/x.o", "src/build/y.o"}},
      {"path below the search folder", Excluding({"src/build"}), {"src/build/y.o"}},
      {"leading slash: at the top only", Excluding({"/build"}), {"build/x.o"}},
      {"path pattern with a star", Excluding({"*/build/"}), {"src/build/y.o"}},
      {"path pattern reaches into a folder", Excluding({"keep/*.txt"}), {"keep/k.txt"}},
      {"several patterns", Excluding({"*.tmp", ".git/", "main.?"}),
       {"a.tmp", "keep/b.tmp", "src/.git/obj", "src/main.c"}},
      {"name that is not UTF-8", Excluding({"bad\xff"}), {"bad\xff/n"}},
      {"glob over bytes that are not UTF-8", Excluding({"*\xfe?.bin"}), {"odd\xfe\xff.bin"}},
      {"set of high bytes", Excluding({"*[\x80-\xff]*"}), {"bad\xff/n", "odd\xfe\xff.bin"}},
      {"case counts", Excluding({"*.TMP", "BUILD"}), {}},
      {"slashes only match nothing", Excluding({"/", "//"}), {}},
      {"hidden left out", noHidden, {".hidden", ".config/c", "src/.git/obj"}},
      {"names the filter does not take (folders are still entered)", textNames,
       {"a.tmp", ".hidden", ".config/c", "keep/b.tmp", "build/x.o", "src/build/y.o", "src/.git/obj", "bad\xff/n",
        "odd\xfe\xff.bin", "file-named-build/build"}},
      {"files above the maximum", maxSize,
       {"keep/k.txt", "keep/b.tmp", "src/build/y.o", "src/main.c", "src/.git/obj", "file-named-build/build"}},
  };
}

TEST(ScanFilter, WhatEachFilterLeavesOut) {
  TTree tree;
  MakeFilterTree(tree);
  for (const TFilterCase& c : FilterCases())
    EXPECT_EQ(Found(tree, {tree.Root()}, c.filter), Without(kEverything, c.leftOut)) << c.what;
}

// Some file systems do not tell an entry's kind in the listing: the walk
// then learns it from the entry's status, and folders only patterns and
// the other filters still apply as they do with the kind told.
ssize_t ListingWithoutKinds(int fd, void* buf, size_t count) {
  const ssize_t got = ::getdents64(fd, buf, count);
  for (ssize_t pos = 0; pos < got;) {
    auto* d = reinterpret_cast<struct dirent64*>(static_cast<char*>(buf) + pos);
    d->d_type = DT_UNKNOWN;
    pos += d->d_reclen;
  }
  return got;
}

TEST(ScanFilter, TheSameWhenTheListingDoesNotTellKinds) {
  TTree tree;
  MakeFilterTree(tree);
  SetReadFolderForTesting(&ListingWithoutKinds);
  for (const TFilterCase& c : FilterCases())
    EXPECT_EQ(Found(tree, {tree.Root()}, c.filter), Without(kEverything, c.leftOut)) << c.what;
  SetReadFolderForTesting(nullptr);
}

// Folders opened by the walk, by name as it asked for them.
std::vector<std::string> gOpened;
int OpenFolderCounted(int dirFd, const char* name, int flags) {
  gOpened.emplace_back(name);
  return ::openat(dirFd, name, flags);
}

TEST(ScanFilter, AFolderLeftOutIsNeverOpened) {
  TTree tree;
  MakeFilterTree(tree);
  tree.File("build/deeper/z", "z");
  TScanFilter filter = Excluding({"build/", "bad\xff"});
  filter.Hidden = false;
  for (bool kindsTold : {true, false}) {
    SCOPED_TRACE(kindsTold ? "kinds told" : "kinds not told");
    gOpened.clear();
    SetOpenFolderForTesting(&OpenFolderCounted);
    SetReadFolderForTesting(kindsTold ? nullptr : &ListingWithoutKinds);
    const std::set<std::string> found = Found(tree, {tree.Root()}, filter);
    SetOpenFolderForTesting(nullptr);
    SetReadFolderForTesting(nullptr);
    EXPECT_EQ(found, (std::set<std::string>{"top.txt", "a.tmp", "keep/k.txt", "keep/b.tmp", "src/main.c",
                                            "odd\xfe\xff.bin", "file-named-build/build"}));
    const std::multiset<std::string> opened(gOpened.begin(), gOpened.end());
    EXPECT_EQ(opened, (std::multiset<std::string>{tree.Root(), "keep", "src", "file-named-build"}));
  }
}

// A search folder is walked whatever the filter says of its own name; the
// filter applies below it, paths relative to it.
TEST(ScanFilter, ANamedSearchFolderIsWalkedItself) {
  TTree tree;
  MakeFilterTree(tree);
  TScanFilter filter = Excluding({"build", "src/build/", "*.o"});
  filter.Hidden = false;
  EXPECT_EQ(Found(tree, {tree.Path("build/"), tree.Path(".config"), tree.Path("src/")}, filter),
            (std::set<std::string>{".config/c", "src/main.c"}));
  // "build/" relative to src/ is src/build: left out there.
  EXPECT_EQ(Found(tree, {tree.Path("src/")}, Excluding({"/build/"})),
            (std::set<std::string>{"src/main.c", "src/.git/obj"}));
  filter = Excluding({"*"});
  EXPECT_EQ(Found(tree, {tree.Path("keep")}, filter), std::set<std::string>{});
  filter = Excluding({"*/"});
  EXPECT_EQ(Found(tree, {tree.Path("keep")}, filter), (std::set<std::string>{"keep/k.txt", "keep/b.tmp"}));
}

// The size bounds meet: a file of exactly the minimum and of exactly the
// maximum is taken.
TEST(ScanFilter, MaximumSizeWithTheMinimum) {
  TTree tree;
  for (int size : {0, 1, 9, 10, 11, 100}) tree.File("f" + std::to_string(size), std::string(size_t(size), 'x'));
  tree.Sparse("huge", 5 * 1073741824ll);
  struct Case {
    int64_t minSize, maxSize;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {0, -1, {"f0", "f1", "f9", "f10", "f11", "f100", "huge"}},
      {0, 0, {"f0"}},
      {0, 10, {"f0", "f1", "f9", "f10"}},
      {10, 10, {"f10"}},
      {10, 100, {"f10", "f11", "f100"}},
      {11, 5 * 1073741824ll, {"f11", "f100", "huge"}},
      {11, 5 * 1073741824ll - 1, {"f11", "f100"}},
  };
  for (const Case& c : cases) {
    TScanFilter filter;
    filter.MaxSize = c.maxSize;
    EXPECT_EQ(Found(tree, {tree.Root()}, filter, c.minSize), c.names) << c.minSize << ".." << c.maxSize;
  }
}

// The whole search with a filter: a file left out is no duplicate of
// anything, and pump calls are owed for the files taken only.
TEST(ScanFilter, RunSearchGroupsOnlyWhatIsTaken) {
  TTree tree;
  tree.File("a/one", "same");
  tree.File("b/two", "same");
  tree.File("cache/three", "same");
  tree.File(".trash/four", "same");
  TScanFilter filter = Excluding({"cache/"});
  filter.Hidden = false;
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress, filter);
  std::set<std::string> names;
  for (const TFileItem& item : list) names.insert(item.FullName());
  EXPECT_EQ(names, (std::set<std::string>{tree.Path("a/one"), tree.Path("b/two")}));
  ASSERT_FALSE(progress.StepOfPumps.empty());
  EXPECT_EQ(progress.StepOfPumps[0], 2);
}

// A tmpfs mounted inside the tree (as root): searched by default, passed
// over with OneFileSystem, also when the listing does not tell kinds. The
// search folder's own device counts, also for a search folder that is the
// mounted file system itself.
TEST(ScanFilter, OneFileSystemDoesNotEnterAnotherMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TTree tree;
  tree.File("plain", "x");
  tree.Folder("memory");
  if (::mount("quillmere-test", tree.Path("memory").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  tree.File("memory/in-tmpfs", "x");
  tree.File("memory/deeper/too", "x");
  TScanFilter oneFs;
  oneFs.OneFileSystem = true;
  gOpened.clear();
  SetOpenFolderForTesting(&OpenFolderCounted);
  const std::set<std::string> everything = Found(tree, {tree.Root()}, {});
  const std::set<std::string> same = Found(tree, {tree.Root()}, oneFs);
  SetReadFolderForTesting(&ListingWithoutKinds);
  const std::set<std::string> sameWithoutKinds = Found(tree, {tree.Root()}, oneFs);
  SetReadFolderForTesting(nullptr);
  const std::set<std::string> inside = Found(tree, {tree.Path("memory")}, oneFs);
  SetOpenFolderForTesting(nullptr);
  EXPECT_EQ(::umount2(tree.Path("memory").c_str(), MNT_DETACH), 0);
  EXPECT_EQ(everything, (std::set<std::string>{"plain", "memory/in-tmpfs", "memory/deeper/too"}));
  EXPECT_EQ(same, std::set<std::string>{"plain"});
  EXPECT_EQ(sameWithoutKinds, std::set<std::string>{"plain"});
  EXPECT_EQ(inside, (std::set<std::string>{"memory/in-tmpfs", "memory/deeper/too"}));
  // The mount point is opened by the walk without the filter only.
  EXPECT_EQ(std::count(gOpened.begin(), gOpened.end(), "memory"), 1) << "opened " << gOpened.size();
}

}  // namespace
