// Sorting by key, dropping unique keys, the thinning passes and the
// byte-for-byte confirmation of groups.
#include <algorithm>
#include <map>
#include <random>
#include <sys/resource.h>

#include "search/Grouping.h"
#include "search/Scan.h"
#include "SearchTestSupport.h"

namespace {

// Runs the grouping steps on small lists and compares the outcome with strings that can be read at
// a glance. The steps that work on the list alone get made-up items from Items, where a name
// stands for the starting position, so NamesOf shows both what was kept and in which order.
// VerifyGroups needs real content, so the Verify fixture writes files, scans them and fills in
// their keys. A TRecordingProgress goes into nearly every step: it records the pump calls for the
// tests to count, and with StopAt set it makes the step end in EMyStop, after which the tests
// check what is left of the list.
TFileList Items(const std::vector<int64_t>& keys) {
  TFileList list;
  auto folder = std::make_shared<const std::string>("/f/");
  for (size_t i = 0; i < keys.size(); ++i) {
    TFileItem item;
    item.Path = folder;
    // The first 26 items get a single letter; later ones add their index, so item 27 is "b27" and
    // names stay unique in long lists.
    item.Name = std::string(1, char('a' + i % 26)) + (i >= 26 ? std::to_string(i) : "");
    item.Checksum = keys[i];
    list.push_back(item);
  }
  return list;
}

// Single letters run together ("bdca"); longer names are each followed by a space so that they
// cannot blur into one another.
std::string NamesOf(const TFileList& list) {
  std::string s;
  for (const auto& item : list) s += item.Name + (item.Name.size() > 1 ? " " : "");
  return s;
}

// The quadratic selection sort written out; SortByChecksum must match it.
void LiteralSelectionSort(TFileList& list) {
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    int64_t best = list[i].Checksum;
    // SIZE_MAX means that no later key is larger, so no swap is made. The strict comparison picks
    // the first of several equal maxima.
    size_t chosen = SIZE_MAX;
    for (size_t j = i + 1; j < list.size(); ++j)
      if (list[j].Checksum > best) { best = list[j].Checksum; chosen = j; }
    // The swap throws the displaced item far back, so equal keys do not keep their order: 5 7 5 7
    // (abcd) becomes bacd, then bdca. A stable sort would give bdac instead.
    if (chosen != SIZE_MAX) std::swap(list[i], list[chosen]);
  }
}

TEST(SortByChecksum, OrderOfTheSelectionSort) {
  struct Case { std::vector<int64_t> keys; std::string order; };
  const Case cases[] = {
      {{5, 7, 5, 7}, "bdca"},
      {{1, 2, 2, 2}, "bcda"},
      {{4, 9, 4, 1, 4}, "baced"},
      {{3, 3, 3}, "abc"},
      {{7}, "a"},
      {{}, ""},
      {{0, 4294967295ll, 2147483648ll, 2147483647ll}, "bcda"},
  };
  for (const auto& c : cases) {
    TFileList list = Items(c.keys);
    TRecordingProgress progress;
    SortByChecksum(list, progress);
    EXPECT_EQ(NamesOf(list), c.order);
    // One pass for each item but the last. Lists of none or one item make no pass, yet the range
    // is still announced once, as 0.
    const int passes = c.keys.size() < 2 ? 0 : int(c.keys.size()) - 1;
    EXPECT_EQ(progress.Ranges, std::vector<int>{passes});
    EXPECT_EQ(progress.Pumps, passes);
    std::vector<int> positions;
    for (int i = 0; i < passes; ++i) positions.push_back(i);
    EXPECT_EQ(progress.Positions, positions);
  }
}

TEST(SortByChecksum, SamePermutationAsTheLiteralSortOnRandomLists) {
  std::mt19937 gen(11);
  for (int round = 0; round < 300; ++round) {
    const size_t n = gen() % 60;
    const int distinct = 1 + int(gen() % 6);  // many equal keys
    std::vector<int64_t> keys;
    for (size_t i = 0; i < n; ++i) keys.push_back(int64_t(gen() % distinct) * 1000);
    // Both lists start from the same keys and names, so comparing names afterwards compares the
    // permutations, not just the order of the keys.
    TFileList expected = Items(keys), actual = Items(keys);
    LiteralSelectionSort(expected);
    TRecordingProgress progress;
    SortByChecksum(actual, progress);
    ASSERT_EQ(NamesOf(actual), NamesOf(expected)) << "round " << round;
  }
}

TEST(SortByChecksum, StopLeavesAPermutation) {
  TFileList list = Items({1, 5, 3, 5, 2, 9});
  TRecordingProgress progress;
  progress.StopAt = 3;
  EXPECT_THROW(SortByChecksum(list, progress), EMyStop);
  std::string names = NamesOf(list);
  // How far the sort got is left open; sorting the letters only checks that no item was lost or
  // doubled by the stop.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, "abcdef");
}

TEST(DropUniqueFiles, KeepsExactlyTheSharedKeys) {
  struct Case { std::vector<int64_t> sortedKeys; std::string kept; };
  const Case cases[] = {
      {{7, 7, 5, 5}, "abcd"},
      {{2, 2, 2, 1}, "abc"},
      {{9, 4, 4, 4, 1}, "bcd"},
      {{8}, ""},
      {{}, ""},
      {{9, 8, 7}, ""},
      {{9, 9, 8, 7, 7, 6}, "abde"},
  };
  for (const auto& c : cases) {
    // The items must arrive sorted, with equal keys next to each other. In 9 9 8 7 7 6 the items c
    // and f have no equal neighbour and go, which leaves abde.
    TFileList list = Items(c.sortedKeys);
    TRecordingProgress progress;
    DropUniqueFiles(list, progress);
    EXPECT_EQ(NamesOf(list), c.kept);
    // One pump for each item of the original list, dropped or kept; no range is announced.
    EXPECT_EQ(progress.Pumps, int(c.sortedKeys.size()));
    EXPECT_TRUE(progress.Ranges.empty());
  }
}

TEST(DropUniqueFiles, StopKeepsDecidedAndUndecidedItems) {
  TFileList list = Items({9, 8, 8, 7, 6, 6});
  TRecordingProgress progress;
  progress.StopAt = 2;  // after a (dropped) and b (kept)
  EXPECT_THROW(DropUniqueFiles(list, progress), EMyStop);
  // Only a is gone. The unique d is still there because the stop came before it was decided, and
  // no item may be lost or appear twice from a half-done compaction.
  EXPECT_EQ(NamesOf(list), "bcdef");
}

TEST(DropSameFiles, KeepsTheFirstNameOfEachFile) {
  TFileList list = Items({0, 0, 0, 0, 0});
  // Device and inode count together: c has the inode of a but another device and stays, while d
  // and e repeat the pairs of a and b.
  const std::pair<dev_t, ino_t> ids[] = {{1, 10}, {1, 11}, {2, 10}, {1, 10}, {1, 11}};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].Identity.Device = ids[i].first;
    list[i].Identity.Inode = ids[i].second;
  }
  TRecordingProgress progress;
  DropSameFiles(list, progress);
  EXPECT_EQ(NamesOf(list), "abc");
}

TEST(DropUniqueSizes, KeepsSharedSizesInOrder) {
  TFileList list = Items({0, 0, 0, 0, 0, 0});
  // Size 0 is shared by d and f and counts like any other size; 3 and 7 occur once, so b and e
  // leave.
  const int64_t sizes[] = {5, 3, 5, 0, 7, 0};
  for (size_t i = 0; i < list.size(); ++i) list[i].Size = sizes[i];
  TRecordingProgress progress;
  DropUniqueSizes(list, progress);
  EXPECT_EQ(NamesOf(list), "acdf");
}

// The thinning passes call no pump of their own; over a long list the pump
// is still reached every few milliseconds, and a stop leaves the list as
// it was.
TEST(DropSameFilesAndDropUniqueSizes, LongListsStillReachThePump) {
  using TPass = void (*)(TFileList&, TSearchProgress&);
  const std::pair<const char*, TPass> passes[] = {{"DropSameFiles", &DropSameFiles},
                                                  {"DropUniqueSizes", &DropUniqueSizes}};
  for (const auto& [what, pass] : passes) {
    TFileList list = Items(std::vector<int64_t>(50000, 0));
    for (size_t i = 0; i < list.size(); ++i) {
      // Sizes and inodes are all distinct. A finished DropUniqueSizes would therefore empty the
      // list, so finding it at full length shows that the stop came before any change.
      list[i].Size = int64_t(i);
      list[i].Identity.Inode = ino_t(i + 1);
    }
    TSteppingPumpClock clock(1);
    TRecordingProgress progress;
    progress.StopAt = 1;
    EXPECT_THROW(pass(list, progress), EMyStop) << what;
    ASSERT_EQ(list.size(), 50000u) << what;
    EXPECT_EQ(list[49999].Size, 49999) << what;
  }
}

TEST(OrderGroupsLargestFirst, StableBySize) {
  TFileList list = Items({0, 0, 0, 0, 0, 0, 0});
  const int64_t sizes[] = {10, 10, 5000, 5000, 700, 5000, 5000};
  // Groups 2 and 4 tie at 5000 and keep their order, then come 700 and 10: cd, fg, e, ab.
  const uint32_t groups[] = {1, 1, 2, 2, 3, 4, 4};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].Size = sizes[i];
    list[i].Group = groups[i];
  }
  OrderGroupsLargestFirst(list);
  EXPECT_EQ(NamesOf(list), "cdfgeab");
}

// The groups move in place along the cycles of their new order: every
// item lands once, whatever the cycles look like.
TEST(OrderGroupsLargestFirst, ManyGroupsMovedInPlace) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    TFileList list;
    std::vector<std::pair<int64_t, std::string>> groups;  // size, names
    const int count = 1 + int(random() % 40);
    for (int g = 0; g < count; ++g) {
      // Only six sizes for up to 40 groups, so ties are frequent and a reordering that is not
      // stable would show.
      const int64_t size = int64_t(random() % 6);
      std::string names;
      for (int f = 0, files = 1 + int(random() % 3); f < files; ++f) {
        TFileItem item;
        // The comma makes even a one-digit name two characters long, so NamesOf puts a space after
        // each name, just as the expected string does.
        item.Name = std::to_string(list.size()) + ",";
        item.Size = size;
        item.Group = uint32_t(g + 1);
        names += item.Name + " ";
        list.push_back(item);
      }
      groups.emplace_back(size, names);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::string expected;
    for (const auto& group : groups) expected += group.second;
    OrderGroupsLargestFirst(list);
    EXPECT_EQ(NamesOf(list), expected) << "round " << round;
  }
}

// Files on disk for VerifyGroups: the list as the earlier steps leave it.
class Verify : public ::testing::Test {
 protected:
  // Returns the items in the order given, not in the order of the scan. Nothing is sorted here, so
  // callers must list files of equal key next to each other. Items are looked up by bare name,
  // which must be unique, and at() throws if the scan missed one.
  TFileList ListOf(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) Tree.File(name, content);
    TFileList scanned;
    TRecordingProgress progress;
    ScanFolder(Tree.Root(), 0, scanned, progress);
    std::map<std::string, TFileItem> byName;
    for (auto& item : scanned) byName[item.Name] = item;
    TFileList list;
    for (const auto& [name, content] : files) {
      TFileItem item = byName.at(name);
      item.Checksum = Crc(content);
      list.push_back(item);
    }
    return list;
  }
  // Puts a bar wherever the group number changes between neighbours, and a space otherwise.
  static std::string Groups(const TFileList& list) {
    std::string s;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) s += list[i].Group == list[i - 1].Group ? " " : " | ";
      s += list[i].Name;
    }
    return s;
  }
  TTree Tree;
};

TEST_F(Verify, ForgedCollisionOfEqualSizeIsSplit) {
  const std::string a = Bytes(1004, 1);
  // The forged ending brings b to the 1004 bytes and the key of a, so only comparing the content
  // can tell them apart.
  const std::string b = Bytes(1000, 2) + ForgeCrc(Crc(Bytes(1000, 2)), Crc(a));
  ASSERT_EQ(Crc(a), Crc(b));
  ASSERT_NE(a, b);
  TFileList list = ListOf({{"a1", a}, {"b1", b}, {"a2", a}, {"b2", b}, {"b3", b}});
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  // The groups come in the order of their first file, and members keep their order within a group,
  // so a2 moves ahead of b1.
  EXPECT_EQ(Groups(list), "a1 a2 | b1 b2 b3");
  EXPECT_EQ(list[0].Group, 1u);
  EXPECT_EQ(list[2].Group, 2u);
  EXPECT_EQ(progress.Pumps, 5);
}

TEST_F(Verify, CollisionWithoutPartnerLeaves) {
  const std::string a = Bytes(1004, 1);
  const std::string b = Bytes(1000, 2) + ForgeCrc(Crc(Bytes(1000, 2)), Crc(a));
  TFileList list = ListOf({{"a", a}, {"b", b}});
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  EXPECT_TRUE(list.empty());
}

TEST_F(Verify, EqualKeysOfDifferentSizesNeverGroup) {
  const std::string a = Bytes(1000, 1);
  const std::string b = Bytes(2000, 2) + ForgeCrc(Crc(Bytes(2000, 2)), Crc(a));
  ASSERT_EQ(Crc(a), Crc(b));
  // All three share one key, but a is shorter than the two others and is left without a partner.
  TFileList list = ListOf({{"a", a}, {"b", b}, {"b2", b}});
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  EXPECT_EQ(Groups(list), "b b2");
}

TEST_F(Verify, LargeFilesDifferingPastTheFirstChunks) {
  // Same prefix, a forged difference in the middle, same tail: equal size
  // and key, different content, over several compare chunks.
  const std::string head = Bytes(200000, 3), tail = Bytes(150000, 4);
  const std::string midA = Bytes(20, 5), midB0 = Bytes(16, 6);
  // Both CRCs continue from that of head, so the two middles end in the same CRC state. The common
  // tail then keeps the keys of the whole files equal.
  const std::string midB = midB0 + ForgeCrc(Crc(midB0, Crc(head)), Crc(midA, Crc(head)));
  const std::string a = head + midA + tail, b = head + midB + tail;
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(Crc(a), Crc(b));
  TFileList list = ListOf({{"a", a}, {"b", b}, {"c", a}, {"d", b}});
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  EXPECT_EQ(Groups(list), "a c | b d");
}

TEST_F(Verify, RunsOfKeysAndEmptyFiles) {
  TFileList list = ListOf({{"x1", "same"}, {"x2", "same"}, {"e1", ""}, {"e2", ""}, {"u", "solo"}});
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  EXPECT_EQ(Groups(list), "x1 x2 | e1 e2");
  EXPECT_EQ(list[0].Group, 1u);
  EXPECT_EQ(list[2].Group, 2u);
  // The two pumps belong to x1 and x2; u is alone in its run and adds none.
  EXPECT_EQ(progress.Pumps, 2);  // empty files need no read
}

TEST_F(Verify, FileChangedSinceTheScanLeaves) {
  TFileList list = ListOf({{"a", "content"}, {"b", "content"}, {"c", "content"}, {"d", "content"}});
  Tree.File("b", "contend");       // same size, other content: not identical
  Tree.File("c", "content+");      // other size: not the scanned file
  ASSERT_EQ(::unlink(Tree.Path("d").c_str()), 0);
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  // Only a still holds its scanned content, and a single file makes no group.
  EXPECT_TRUE(list.empty());
}

TEST_F(Verify, ManyFilesInOneGroup) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string big = Bytes(70000, 9);
  for (int i = 0; i < 100; ++i) files.push_back({"f" + std::to_string(i), big});
  TFileList list = ListOf(files);
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  ASSERT_EQ(list.size(), 100u);
  for (const auto& item : list) EXPECT_EQ(item.Group, 1u);
}

// Files that can no longer be opened need no read, so no pump of their
// own; the pump is still reached.
TEST_F(Verify, FilesThatCannotBeOpenedStillReachThePump) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 200; ++i) files.push_back({"f" + std::to_string(i), "same"});
  TFileList list = ListOf(files);
  for (const auto& [name, content] : files) ASSERT_EQ(::unlink(Tree.Path(name).c_str()), 0);
  TSteppingPumpClock clock(1);
  TRecordingProgress progress;
  progress.StopAt = 1;
  EXPECT_THROW(VerifyGroups(list, progress), EMyStop);
  EXPECT_EQ(list.size(), 200u);
}

// Files of one set stay open between chunks only as far as the process
// may open them: under a low limit every copy is still compared.
TEST_F(Verify, ALowDescriptorLimitLosesNoFile) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string big = Bytes(200000, 7);
  for (int i = 0; i < 40; ++i) files.push_back({"f" + std::to_string(i), big});
  TFileList list = ListOf(files);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit lowered = saved;
  // Fewer descriptors than the 40 copies, so they cannot all be open at once. Only the soft limit
  // is lowered, which lets the process raise it again; that happens before the asserts below,
  // since a failing assert leaves the test and would keep the low limit for later ones.
  lowered.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(list.size(), 40u);
  for (const auto& item : list) EXPECT_EQ(item.Group, 1u);
}

TEST_F(Verify, StopLeavesWholeItems) {
  TFileList list = ListOf({{"a", "1"}, {"b", "1"}, {"c", "22"}, {"d", "22"}});
  TRecordingProgress progress;
  progress.StopAt = 3;
  EXPECT_THROW(VerifyGroups(list, progress), EMyStop);
  // Nothing is rewritten before every comparison is done.
  EXPECT_EQ(Groups(list), "a b c d");
  // Group 0 is the state before numbering, which is also why the string above has no bar.
  for (const auto& item : list) EXPECT_EQ(item.Group, 0u);
}

TEST_F(Verify, ManySetsShareTheWorkAndKeepTheOrder) {
  // Enough key runs for the helper thread; the result must not depend on
  // which thread compared what.
  std::vector<std::pair<std::string, std::string>> files;
  for (int g = 0; g < 150; ++g) {
    const std::string content = Bytes(100 + size_t(g), uint32_t(g));
    for (int c = 0; c < 3; ++c) files.push_back({"g" + std::to_string(g) + "_" + std::to_string(c), content});
    if (g % 10 == 0) {
      std::string other = content;
      // One flipped bit is certain to change a CRC, so this file lands in another run of keys than
      // its three siblings.
      other[0] ^= 1;
      files.push_back({"g" + std::to_string(g) + "_x", other});  // same size, other key
    }
  }
  TFileList list = ListOf(files);
  // Equal keys must be consecutive, as after the sort.
  std::stable_sort(list.begin(), list.end(),
                   [](const TFileItem& a, const TFileItem& b) { return a.Checksum > b.Checksum; });
  // Taken after the sort: this order, less the odd files, is what VerifyGroups has to preserve.
  std::vector<std::string> before;
  for (const auto& item : list) before.push_back(item.Name);
  TRecordingProgress progress;
  VerifyGroups(list, progress);
  ASSERT_EQ(list.size(), 450u);
  EXPECT_EQ(progress.Pumps, 450 + 15 - 15);  // the odd ones out are alone in their run
  std::vector<std::string> after;
  for (const auto& item : list) after.push_back(item.Name);
  // Names of copies end in 0, 1 or 2, so a final x marks the 15 odd files, one for every tenth
  // set.
  before.erase(std::remove_if(before.begin(), before.end(),
                              [](const std::string& n) { return n.back() == 'x'; }),
               before.end());
  EXPECT_EQ(after, before);
  // Numbers follow the list, not the order in which sets were finished: items 0 to 2 are group 1,
  // items 3 to 5 group 2, and item 449 is in group 150.
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Group, uint32_t(i / 3 + 1));
}

}  // namespace
