// Only files whose every byte was compared make a group: files of one size
// that differ at one place, wherever it lies and whatever the checksums
// say, in sets of two or three and in large sets.
#include <map>
#include <set>

#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// XOR-ed into a file at any offset, these five bytes leave the CRC-32 of
// the file, and of any block that holds them whole, as it was.
const unsigned char kCrcNeutral[] = {0x41, 0x06, 0x71, 0xdb, 0x01};

std::string WithNeutral(std::string s, size_t at) {
  for (size_t k = 0; k < sizeof kCrcNeutral; ++k) s[at + k] = char(s[at + k] ^ kCrcNeutral[k]);
  return s;
}
std::string WithFlip(std::string s, size_t at) {
  s[at] = char(s[at] ^ 0x80);
  return s;
}

constexpr size_t kBlock = kPrefixSize;

TEST(ByteForByte, TheNeutralPatternKeepsTheChecksums) {
  const std::string base = Bytes(3 * kBlock, 11);
  for (size_t at : {size_t(0), size_t(1000), kBlock - 5, kBlock + 1, 3 * kBlock - 5}) {
    const std::string other = WithNeutral(base, at);
    ASSERT_NE(other, base);
    EXPECT_EQ(Crc(other), Crc(base)) << at;
    const size_t block = at / kBlock * kBlock;
    EXPECT_EQ(Crc(other.substr(block, kBlock)), Crc(base.substr(block, kBlock))) << at;
  }
}

// One file of a case: copies of a base, and the base changed at one place.
enum TAnchor { kFromStart, kInTheMiddle, kAtTheEnd };
struct TChange {
  const char* What;
  bool Neutral;    // the CRC-neutral pattern, else one bit flipped
  TAnchor Anchor;  // kAtTheEnd: the change ends at the last byte
  int64_t At;      // from the start
};
const TChange kChanges[] = {
    {"first byte", false, kFromStart, 0},
    {"pattern at 0", true, kFromStart, 0},
    {"pattern at 1000", true, kFromStart, 1000},
    {"pattern ending at 64 KiB - 1", true, kFromStart, int64_t(kBlock) - 5},
    {"64 KiB - 1", false, kFromStart, int64_t(kBlock) - 1},
    {"pattern across 64 KiB", true, kFromStart, int64_t(kBlock) - 2},
    {"64 KiB", false, kFromStart, int64_t(kBlock)},
    {"pattern at 64 KiB + 1", true, kFromStart, int64_t(kBlock) + 1},
    {"pattern in the middle", true, kInTheMiddle, 0},
    {"pattern ending at the last byte", true, kAtTheEnd, 0},
    {"last byte", false, kAtTheEnd, 0},
};
// Around each block the engine uses: the first block, the last block
// (both 64 KiB), slices of 64 KiB to 1 MiB, chunks of 64 KiB; a three-file
// set compares slices of 699050 bytes.
const int64_t kSizes[] = {4097,
                          int64_t(kBlock) - 1,
                          int64_t(kBlock),
                          int64_t(kBlock) + 1,
                          int64_t(kBlock) + 5,
                          2 * int64_t(kBlock) - 1,
                          2 * int64_t(kBlock),
                          2 * int64_t(kBlock) + 1,
                          2 * int64_t(kBlock) + 699050,
                          2 * int64_t(kBlock) + 699051,
                          2 * int64_t(kBlock) + 1048575,
                          2 * int64_t(kBlock) + 1048577,
                          int64_t(kReadBlockSize) + 1};

struct TCase {
  std::string Name;  // folder of the case
  std::string Base, Changed;
};

// Every change that fits each size; the largest size takes only a few.
std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  uint32_t seed = 100;
  for (int64_t size : kSizes) {
    for (const TChange& c : kChanges) {
      const int64_t len = c.Neutral ? int64_t(sizeof kCrcNeutral) : 1;
      const int64_t at = c.Anchor == kFromStart ? c.At : c.Anchor == kInTheMiddle ? size / 2 : size - len;
      if (at + len > size) continue;
      if (size > int64_t(kReadBlockSize) && c.At != 1000 && c.Anchor == kFromStart) continue;
      TCase one;
      one.Name = "s" + std::to_string(size) + "_" + std::to_string(cases.size());
      one.Base = Bytes(size_t(size), ++seed);
      one.Changed = c.Neutral ? WithNeutral(one.Base, size_t(at)) : WithFlip(one.Base, size_t(at));
      EXPECT_NE(one.Changed, one.Base) << c.What;
      if (c.Neutral) EXPECT_EQ(Crc(one.Changed), Crc(one.Base)) << c.What << " at " << at << " of " << size;
      cases.push_back(std::move(one));
    }
  }
  return cases;
}

using TGroups = std::set<std::set<std::string>>;

TGroups GroupsOf(const std::string& root, const TFileList& list) {
  std::map<uint32_t, std::set<std::string>> byGroup;
  for (const auto& item : list) byGroup[item.Group].insert(item.FullName().substr(root.size()));
  TGroups groups;
  for (auto& [group, files] : byGroup) groups.insert(files);
  return groups;
}

TGroups Search(const std::string& root) {
  TFileList list;
  TRecordingProgress progress;
  RunSearch({root}, 0, list, progress);
  return GroupsOf(root, list);
}

// Two copies and the changed file: the copies make the one group, in a
// search of the case alone (a set of three) and in one search of all
// (sets of many files of one size, prefix and checksum).
TEST(ByteForByte, AFileThatDiffersAtOnePlaceIsNeverGrouped) {
  TTree tree;
  const std::vector<TCase> cases = Cases();
  ASSERT_GT(cases.size(), 100u);
  TGroups all;
  for (const TCase& c : cases) {
    tree.File(c.Name + "/copy1", c.Base);
    tree.File(c.Name + "/copy2", c.Base);
    tree.File(c.Name + "/changed", c.Changed);
    all.insert({c.Name + "/copy1", c.Name + "/copy2"});
  }
  for (const TCase& c : cases) {
    EXPECT_EQ(Search(tree.Path(c.Name + "/")), (TGroups{{"copy1", "copy2"}})) << c.Name;
  }
  EXPECT_EQ(Search(tree.Root()), all);
}

// Two files of 300 KiB that differ by the pattern at offset 1000 only.
TEST(ByteForByte, ATwinChangedByThePatternIsNoDuplicate) {
  TTree tree;
  const std::string base = Bytes(300 * 1024, 5);
  tree.File("a", base);
  tree.File("b", WithNeutral(base, 1000));
  EXPECT_EQ(Search(tree.Root()), TGroups{});
}

// Many files of one size that share their first block and differ in their
// last: more contents than a set keeps in memory, each met twice, the
// second copies far behind the first, all of one checksum. Every pair is
// found, and nothing else.
TEST(ByteForByte, ManyFilesOfOnePrefixArePairedByBytes) {
  TTree tree;
  const size_t size = 2 * kBlock;
  const std::string base = Bytes(size, 21);
  const int distinct = 60;
  TGroups expected;
  for (int i = 0; i < distinct; ++i) {
    // The pattern at another place of the last block for each content.
    const std::string content = WithNeutral(base, kBlock + 100 + size_t(i) * 1000);
    ASSERT_EQ(Crc(content), Crc(base));
    const std::string first = "f" + std::to_string(1000 + i), second = "f" + std::to_string(2000 + i);
    tree.File(first, content);
    tree.File(second, content);
    expected.insert({first, second});
  }
  // One more differs from the first pair in its first block only, one from
  // the second pair in both blocks: each alone.
  tree.File("odd1", WithNeutral(WithNeutral(base, kBlock + 100), 1000));
  tree.File("odd2", WithNeutral(WithNeutral(base, kBlock + 1100), 2000));
  // Three copies of the base: a group of three.
  for (const char* name : {"b1", "b2", "b3"}) tree.File(name, base);
  expected.insert({"b1", "b2", "b3"});
  EXPECT_EQ(Search(tree.Root()), expected);
}

}  // namespace
