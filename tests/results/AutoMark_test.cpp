// Automatic marking: all but the first of each group, all in a folder.
// The files need not exist: marking only adds commands.
#include <gtest/gtest.h>

#include "results/AutoMark.h"
#include "results/Commands.h"

namespace {

class AutoMark : public ::testing::Test {
 protected:
  void Build(const std::vector<std::vector<std::string>>& groups) {
    int64_t size = 100;
    ino_t inode = 1;
    for (const auto& paths : groups) {
      TResultGroup* group = Model.AddGroup(size--);
      for (const std::string& path : paths) ASSERT_NE(Model.AddFile(group, path, {1, inode++, 1, 1}), nullptr);
    }
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i) lines.push_back(List.Line(i));
    return lines;
  }

  TResultModel Model;
  TCommandList List{Model};
};

TEST_F(AutoMark, AllButFirst) {
  Build({{"/a1", "/a2"}, {"/b1", "/b2", "/b3"}, {"/c1"}});
  EXPECT_EQ(MarkAllButFirst(List), 3);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: /a2", "Delete: /b2", "Delete: /b3"}));
  for (const char* p : {"/a2", "/b2", "/b3"}) EXPECT_TRUE(Model.FindResultNode(p)->Marked) << p;
  for (const char* p : {"/a1", "/b1", "/c1"}) EXPECT_FALSE(Model.FindResultNode(p)->Marked) << p;
  EXPECT_EQ(Model.Totals().Marked, 100 + 99 + 99);
  EXPECT_EQ(MarkAllButFirst(List), 0);  // twice adds nothing
  EXPECT_EQ(List.Count(), 3);
}

TEST_F(AutoMark, AllButFirstLeavesExistingCommands) {
  Build({{"/1", "/2", "/3", "/4"}});
  List.Add(Model.FindResultNode("/2"), TCommandKind::Copy, "/backup");
  List.Add(Model.FindResultNode("/1"), TCommandKind::Move, "/backup");
  EXPECT_EQ(MarkAllButFirst(List), 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Copy: /2->/backup", "Move: /1->/backup", "Delete: /3",
                                               "Delete: /4"}));
}

TEST_F(AutoMark, InFolder) {
  const std::string files[] = {"/x/Data/a", "/x/Data/Old/b", "/x/Database/c", "/x/Data2/d",
                               "/x/\xc3\xa4rger/e", "/x/\xff/f", "/x/\xfe/g"};
  struct Case {
    const char* folder;
    bool subfolders;
    std::vector<int> marked;  // indexes into files
  } cases[] = {
      {"/X/DATA/", true, {0, 1}},
      {"/x/data/", false, {0}},
      {"/x/Data", true, {0, 1}},  // taken as "/x/Data/": never Data2 or Database
      {"/x/Data", false, {0}},
      {"/x/Data/Old/", false, {1}},
      {"/x/", false, {}},
      {"/x/", true, {0, 1, 2, 3, 4, 5, 6}},
      {"", true, {}},
      {"/nowhere/", true, {}},
      {"/X/\xc3\x84RGER/", false, {4}},  // letter case ignored beyond ASCII
      {"/x/\xff/", true, {5}},           // raw bytes compare exactly
      {"/x/\xfe", false, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.subfolders ? " +sub" : ""));
    List.Clear();
    Model.Clear();
    Build({{files[0], files[1], files[2]}, {files[3], files[4], files[5], files[6]}});
    std::vector<std::string> expected;
    for (int i : c.marked) expected.push_back("Delete: " + files[i]);
    std::vector<std::string> expectedInResultOrder;
    for (const std::string& f : files)
      for (const std::string& e : expected)
        if (e == "Delete: " + f) expectedInResultOrder.push_back(e);
    EXPECT_EQ(MarkInFolder(List, c.folder, c.subfolders), int(expected.size()));
    EXPECT_EQ(Lines(), expectedInResultOrder);
  }
}

TEST_F(AutoMark, InFolderSkipsMarkedFiles) {
  Build({{"/d/a", "/d/b", "/e/c"}});
  List.Add(Model.FindResultNode("/d/b"), TCommandKind::Move, "/t");
  EXPECT_EQ(MarkInFolder(List, "/d/", true), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Move: /d/b->/t", "Delete: /d/a"}));
  EXPECT_EQ(MarkInFolder(List, "/d/", true), 0);
}

TEST(AutoMarkText, StripAmpersandsAndFoldCase) {
  EXPECT_EQ(StripAmpersands("/home/&user/A&&B/"), "/home/user/AB/");
  EXPECT_EQ(StripAmpersands(""), "");
  EXPECT_EQ(FoldCase("/a\xc3\xa4"), FoldCase("/A\xc3\x84"));
  EXPECT_NE(FoldCase("\xff"), FoldCase("\xfe"));
  EXPECT_NE(FoldCase("\xc3"), FoldCase("\xef\xbf\xbd"));  // a stray byte is not U+FFFD
  EXPECT_NE(FoldCase("\xed\xa0\x80"), FoldCase("\xf0\x90\x80\x80"));  // no surrogates
}

}  // namespace
