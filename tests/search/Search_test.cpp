// The whole search: steps, groups, and the faults of grouping by checksum
// alone that it must not have.
#include <map>
#include <set>

#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

TEST(MinSizeInBytes, Units) {
  struct Case { int32_t value; int unit; int64_t bytes; };
  const Case cases[] = {
      {5, 1, 5120}, {5, 0, 5}, {5, -1, 5}, {5, 7, 5}, {0, 2, 0},
      {2147483647, 2, 2251799812636672ll}, {2147483647, 1, 2199023254528ll}, {3, 2, 3145728},
  };
  for (const auto& c : cases) EXPECT_EQ(MinSizeInBytes(c.value, c.unit), c.bytes) << c.value << " " << c.unit;
}

TEST(FreeFileList, EmptiesTheList) {
  TFileList list(3);
  FreeFileList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), 0u);
  FreeFileList(list);
  EXPECT_TRUE(list.empty());
}

// Groups as sets of paths relative to the tree, and the check that every
// group is one consecutive stretch with its own Group number.
std::set<std::set<std::string>> GroupsOf(const TTree& tree, const TFileList& list) {
  std::map<uint32_t, std::set<std::string>> byGroup;
  std::set<uint32_t> closed;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0 && list[i].Group != list[i - 1].Group) closed.insert(list[i - 1].Group);
    EXPECT_EQ(closed.count(list[i].Group), 0u) << "group split";
    EXPECT_NE(list[i].Group, 0u);
    byGroup[list[i].Group].insert(list[i].FullName().substr(tree.Root().size()));
  }
  std::set<std::set<std::string>> groups;
  for (auto& [id, files] : byGroup) {
    EXPECT_GE(files.size(), 2u);
    groups.insert(files);
  }
  return groups;
}

TEST(RunSearch, GroupsIdenticalFilesOnly) {
  TTree tree;
  const std::string a = Bytes(5000, 1);
  const std::string collide = Bytes(5000, 2);
  const std::string forged = collide.substr(0, 4996) + ForgeCrc(Crc(collide.substr(0, 4996)), Crc(a));
  const std::string longer = Bytes(6000, 3) + ForgeCrc(Crc(Bytes(6000, 3)), Crc(a));
  tree.File("x/a1", a);
  tree.File("y/a2", a);
  tree.File("x/forged", forged);    // same size and key as a, other content
  tree.File("y/longer", longer);    // same key as a, other size
  tree.File("x/e1", "");
  tree.File("y/e2", "");
  tree.File("x/solo", "solo");
  tree.File("y/deep/er/c1", "copy");
  tree.File("x/c2", "copy");
  tree.File("x/c3", "cop!");
  ASSERT_EQ(::link(tree.Path("x/a1").c_str(), tree.Path("x/a1_link").c_str()), 0);
  ASSERT_EQ(::symlink("a1", tree.Path("x/a1_sym").c_str()), 0);
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  auto groups = GroupsOf(tree, list);
  // a1 or its hard link a1_link, whichever the walk met first, stands for both.
  std::set<std::set<std::string>> expected1 = {{"x/a1", "y/a2"}, {"x/e1", "y/e2"}, {"y/deep/er/c1", "x/c2"}};
  std::set<std::set<std::string>> expected2 = {{"x/a1_link", "y/a2"}, {"x/e1", "y/e2"}, {"y/deep/er/c1", "x/c2"}};
  EXPECT_TRUE(groups == expected1 || groups == expected2);
  EXPECT_EQ(progress.Steps, (std::vector<int>{1, 2, 3}));
  // Keys descend through the list.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].Checksum, list[i].Checksum);
}

// Large files of one size and first block whose keys collide though their
// middles differ: two groups, never one.
TEST(RunSearch, ForgedCollisionAfterTheFirstBlockIsTwoGroups) {
  TTree tree;
  const std::string head = Bytes(kPrefixSize + 1000, 1), tail = Bytes(kPrefixSize + 7, 2);
  const std::string midA = Bytes(40, 3), midB0 = Bytes(36, 4);
  const std::string midB = midB0 + ForgeCrc(Crc(midB0, Crc(head)), Crc(midA, Crc(head)));
  const std::string a = head + midA + tail, b = head + midB + tail;
  ASSERT_EQ(Crc(a), Crc(b));
  ASSERT_NE(a, b);
  tree.File("a1", a);
  tree.File("b1", b);
  tree.File("a2", a);
  tree.File("b2", b);
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  EXPECT_EQ(GroupsOf(tree, list), (std::set<std::set<std::string>>{{"a1", "a2"}, {"b1", "b2"}}));
}

TEST(RunSearch, HardLinksAloneAreNoDuplicates) {
  TTree tree;
  tree.File("a", "data");
  ASSERT_EQ(::link(tree.Path("a").c_str(), tree.Path("b").c_str()), 0);
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root(), tree.Root()}, 0, list, progress);
  EXPECT_TRUE(list.empty());
}

TEST(RunSearch, OddNamesAreGroupedLikeAnyOther) {
  TTree tree;
  const std::vector<std::string> names = {"new\nline", "bad\xff\xfe", "a->b", "semi;colon", "gt>", "per%cent"};
  for (const auto& n : names) tree.File(n, "same bytes");
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  std::set<std::string> expected(names.begin(), names.end());
  EXPECT_EQ(GroupsOf(tree, list), std::set<std::set<std::string>>{expected});
}

TEST(RunSearch, SizeLimitAndProgressOfStepTwo) {
  TTree tree;
  tree.File("s1", "tiny");
  tree.File("s2", "tiny");
  tree.File("b1", std::string(2048, 'b'));
  tree.File("b2", std::string(2048, 'b'));
  tree.File("b3", std::string(2049, 'b'));  // size of its own: never read
  TFileList list;
  TRecordingProgress progress;
  RunSearch({tree.Root()}, MinSizeInBytes(2, 1), list, progress);
  EXPECT_EQ(GroupsOf(tree, list), (std::set<std::set<std::string>>{{"b1", "b2"}}));
  // Ranges: scan 100, checksums 2 items, sort 1 pass.
  EXPECT_EQ(progress.Ranges, (std::vector<int>{100, 2, 1}));
  // Pumps: 3 files taken; 2 reads; 1 sort pass, 2 drops examined, 2 compare reads.
  EXPECT_EQ(progress.StepOfPumps, (std::vector<int>{3, 2, 5}));
}

TEST(RunSearch, StopAtAnyPumpLeavesWholeItems) {
  TTree tree;
  for (int i = 0; i < 4; ++i) tree.File("d" + std::to_string(i) + "/same", "identical");
  tree.File("other", "different");
  TRecordingProgress counting;
  TFileList full;
  RunSearch({tree.Root()}, 0, full, counting);
  ASSERT_EQ(full.size(), 4u);
  for (int stopAt = 1; stopAt <= counting.Pumps; ++stopAt) {
    TFileList list;
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(RunSearch({tree.Root()}, 0, list, progress), EMyStop) << stopAt;
    for (const auto& item : list) {
      ASSERT_TRUE(item.Path) << stopAt;
      EXPECT_FALSE(item.Name.empty());
    }
  }
}

}  // namespace
