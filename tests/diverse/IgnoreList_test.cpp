// The ignore list: pairs in either order, the rule that decides which
// files of a group leave it, and the stored text of a pair.
#include <gtest/gtest.h>

#include "diverse/IgnoreList.h"

namespace {
std::vector<std::string> Split(const std::string& letters) {
  std::vector<std::string> paths;
  for (char c : letters) paths.push_back(std::string("/") + c);
  return paths;
}
}  // namespace

TEST(IgnoreList, PairsInEitherOrder) {
  TIgnoreList list;
  EXPECT_TRUE(list.Add("/a", "/b"));
  EXPECT_FALSE(list.Add("/b", "/a"));
  EXPECT_FALSE(list.Add("/a", "/a"));
  EXPECT_TRUE(list.Contains("/b", "/a"));
  EXPECT_FALSE(list.Contains("/a", "/c"));
  list.AddAll(Split("abc"));
  EXPECT_EQ(list.Size(), 3u);
  EXPECT_EQ(list.Pairs(), (std::vector<std::pair<std::string, std::string>>{{"/a", "/b"}, {"/a", "/c"}, {"/b", "/c"}}));
  EXPECT_TRUE(list.Remove("/c", "/a"));
  EXPECT_FALSE(list.Remove("/c", "/a"));
  EXPECT_EQ(list.Size(), 2u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.PartnersOf("/a"), nullptr);
}

TEST(IgnoreList, WhichFilesLeaveTheirGroup) {
  struct TCase {
    const char* Group;
    std::vector<std::string> Pairs;  // two letters each
    const char* Leaving;             // the letters that leave
  } cases[] = {
      {"ab", {}, ""},
      {"ab", {"ab"}, "ab"},                           // the pair ignored: the group goes
      {"abc", {"ab", "bc"}, "b"},                     // b against both: a and c stay
      {"abc", {"ab"}, ""},                            // c still matches both
      {"abc", {"ab", "ac"}, "a"},                     // a leaves; b and c stay, not ignored against each other
      {"abc", {"ab", "ac", "bc"}, "abc"},             // the whole group ignored
      {"abcd", {"ab", "ac", "ad"}, "a"},              // a against every other
      {"abcd", {"ab", "ac", "ad", "bc", "bd"}, "ab"}, // a and b leave, c and d stay
      {"abc", {"ab", "ax", "ay"}, ""},                // partners outside the group do not count
      {"abcd", {"ab", "ac", "ad", "bc", "bd", "cd"}, "abcd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Group);
    TIgnoreList list;
    for (const std::string& pair : c.Pairs) list.Add(std::string("/") + pair[0], std::string("/") + pair[1]);
    const std::vector<std::string> group = Split(c.Group);
    const std::vector<bool> leaves = IgnoredInGroup(group, list);
    std::string leaving;
    for (size_t i = 0; i < group.size(); ++i)
      if (leaves[i]) leaving += c.Group[i];
    EXPECT_EQ(leaving, c.Leaving);
  }
}

// A file with many partners in a small group, and a large group with few
// listed files: both are judged by what is there.
TEST(IgnoreList, LargeListsAndGroups) {
  TIgnoreList list;
  for (int i = 0; i < 10000; ++i) list.Add("/a", "/x" + std::to_string(i));
  list.Add("/a", "/b");
  EXPECT_EQ(IgnoredInGroup({"/a", "/b"}, list), (std::vector<bool>{true, true}));
  std::vector<std::string> big{"/a"};
  for (int i = 0; i < 5000; ++i) big.push_back("/x" + std::to_string(i));
  std::vector<bool> leaves = IgnoredInGroup(big, list);
  EXPECT_TRUE(leaves[0]);
  EXPECT_FALSE(leaves[1]);
}

TEST(IgnoreList, StoredText) {
  const std::string odd = std::string("/d/caf\xe9 1%;x", 13);
  const std::string text = IgnorePairText(odd, "/e/f");
  EXPECT_EQ(text.find(' '), text.rfind(' '));
  std::string a, b;
  ASSERT_TRUE(ParseIgnorePair(text, a, b));
  EXPECT_EQ(a, odd);
  EXPECT_EQ(b, "/e/f");
  for (const char* bad : {"", "/a", "/a /b /c", "/a %zz", "rel /b", "/a /a", " /b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseIgnorePair(bad, a, b));
  }
}
