// Automatic marking: all but the first of each group, all in a folder.
// The files need not exist: marking only adds commands.
#include <algorithm>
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

// Whatever commands a group already has, all but the first never leaves it
// with a delete command for every file: the first file without one keeps
// the copy, and a group whose every file has one gets nothing more.
TEST_F(AutoMark, AllButFirstAlwaysKeepsOneCopy) {
  struct Case {
    const char* given;  // per file of the group /1../4: '-' none, 'D'elete, 'M'ove, 'C'opy
    const char* after;  // per file afterwards
  } cases[] = {
      {"----", "-DDD"},
      {"D---", "D-DD"},  // the first is to be deleted: the second is kept
      {"DD--", "DD-D"},
      {"DDD-", "DDD-"},  // only the last is left: nothing to add
      {"DDDD", "DDDD"},  // every file already: nothing more
      {"M---", "MDDD"},  // a move keeps a copy, as the design's first file
      {"-C--", "-CDD"},
      {"DC--", "DCDD"},  // the copy command's file is kept
      {"D-M-", "D-MD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    List.Clear();
    Model.Clear();
    Build({{"/1", "/2", "/3", "/4"}});
    for (int i = 0; i < 4; ++i) {
      TResultFile* file = Model.FindResultNode("/" + std::to_string(i + 1));
      switch (c.given[i]) {
        case 'D': List.Add(file, TCommandKind::Delete); break;
        case 'M': List.Add(file, TCommandKind::Move, "/t"); break;
        case 'C': List.Add(file, TCommandKind::Copy, "/t"); break;
      }
    }
    MarkAllButFirst(List);
    std::string after;
    for (int i = 0; i < 4; ++i) {
      const TResultFile* file = Model.FindResultNode("/" + std::to_string(i + 1));
      const TCommand* command = List.CommandOf(file);
      after += !command ? '-' : "DMC"[int(command->Kind)];
      EXPECT_EQ(file->Marked, command != nullptr);
    }
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(AutoMark, InFolder) {
  const std::string files[] = {"/x/Data/a",      "/x/Data/Old/b", "/x/Database/c", "/x/Data2/d",
                               "/x/\xc3\xa4rger/e", "/x/\xff/f",     "/x/\xfe/g",     "/x/Backup/h",
                               "/y/i"};
  struct Case {
    const char* folder;
    bool subfolders;
    std::vector<int> marked;  // indexes into files
  } cases[] = {
      {"/x/Data/", true, {0, 1}},
      {"/x/Data/", false, {0}},
      {"/x/Data", true, {0, 1}},  // taken as "/x/Data/": never Data2 or Database
      {"/x/Data", false, {0}},
      {"/x/Data/Old/", false, {1}},
      // Letter case matters: another case is another folder.
      {"/X/DATA/", true, {}},
      {"/x/data/", false, {}},
      {"/x/backup/", true, {}},
      {"/x/Backup/", true, {7}},
      {"/X/\xc3\x84RGER/", false, {}},
      {"/x/\xc3\xa4rger/", false, {4}},
      {"/x/\xff/", true, {5}},  // bytes that are not UTF-8 compare as they are
      {"/x/\xfe", false, {6}},
      {"/x/", false, {}},
      // Every file of the first two groups lies below /x/: the first of each
      // stays, so no group loses every copy. /y/i keeps the third's.
      {"/x/", true, {1, 2, 4, 5, 6, 7}},
      {"/", true, {1, 2, 4, 5, 6, 8}},
      {"", true, {}},
      {"/nowhere/", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.subfolders ? " +sub" : ""));
    List.Clear();
    Model.Clear();
    Build({{files[0], files[1], files[2]}, {files[3], files[4], files[5], files[6]}, {files[7], files[8]}});
    std::vector<std::string> expected;
    for (int i : c.marked) expected.push_back("Delete: " + files[i]);
    EXPECT_EQ(MarkInFolder(List, c.folder, c.subfolders), int(expected.size()));
    EXPECT_EQ(Lines(), expected);
  }
}

TEST_F(AutoMark, InFolderSkipsMarkedFiles) {
  Build({{"/d/a", "/d/b", "/e/c"}});
  List.Add(Model.FindResultNode("/d/b"), TCommandKind::Move, "/t");
  EXPECT_EQ(MarkInFolder(List, "/d/", true), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Move: /d/b->/t", "Delete: /d/a"}));
  EXPECT_EQ(MarkInFolder(List, "/d/", true), 0);
}

// Marking a folder never leaves a group with a delete command for every
// file; files with a move or copy command, or none, outside the folder keep
// the copy.
TEST_F(AutoMark, InFolderAlwaysKeepsOneCopy) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, char>> group;  // path and its command ('-' none)
    std::vector<std::string> added;
  } cases[] = {
      {"one outside", {{"/d/a", '-'}, {"/d/b", '-'}, {"/e/c", '-'}}, {"/d/a", "/d/b"}},
      {"all inside: the first stays", {{"/d/a", '-'}, {"/d/b", '-'}}, {"/d/b"}},
      {"the one outside is to be deleted", {{"/e/a", 'D'}, {"/d/b", '-'}, {"/d/c", '-'}}, {"/d/c"}},
      {"the only one outside is to be deleted", {{"/d/a", '-'}, {"/e/b", 'D'}}, {}},
      {"a move outside keeps a copy", {{"/e/a", 'M'}, {"/d/b", '-'}}, {"/d/b"}},
      {"a copy inside keeps a copy", {{"/d/a", 'C'}, {"/d/b", '-'}}, {"/d/b"}},
      {"a lone file stays", {{"/d/a", '-'}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    List.Clear();
    Model.Clear();
    TResultGroup* group = Model.AddGroup(10);
    ino_t inode = 1;
    for (const auto& [path, kind] : c.group) {
      TResultFile* file = Model.AddFile(group, path, {1, inode++, 10, 1});
      if (kind == 'D') List.Add(file, TCommandKind::Delete);
      if (kind == 'M') List.Add(file, TCommandKind::Move, "/t");
      if (kind == 'C') List.Add(file, TCommandKind::Copy, "/t");
    }
    const int before = List.Count();
    std::vector<std::string> expected;
    for (const std::string& path : c.added) expected.push_back("Delete: " + path);
    EXPECT_EQ(MarkInFolder(List, "/d/", true), int(expected.size()));
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()), expected);
  }
}

TEST(AutoMarkText, StripAmpersands) {
  EXPECT_EQ(StripAmpersands("/home/&user/A&&B/"), "/home/user/AB/");
  EXPECT_EQ(StripAmpersands(""), "");
}

}  // namespace

namespace {

// Keep rules: one file per group stays, chosen by the rule among the files
// that may stay; protected files are never marked.
class KeepRules : public ::testing::Test {
 protected:
  // Each file as path and modification time.
  void Build(const std::vector<std::vector<std::pair<std::string, int>>>& groups) {
    int64_t size = 100;
    ino_t inode = 1;
    for (const auto& files : groups) {
      TResultGroup* group = Model.AddGroup(size--);
      for (const auto& [path, time] : files) {
        TFileIdentity id{1, inode++, 1, {time, 0}, {time, 0}};
        ASSERT_NE(Model.AddFile(group, path, id), nullptr);
      }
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

TEST_F(KeepRules, EachRuleKeepsItsFile) {
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    TKeepRule rule;
    L lines;
  } cases[] = {
      {"newest", {TKeepRuleKind::Newest}, L{"/a/x/long", "/c/22", "/b/q", "/c/1"}},
      {"oldest", {TKeepRuleKind::Oldest}, L{"/b/y", "/c/22", "/a/x/long2", "/c/1"}},
      {"shortest, the first of equals", {TKeepRuleKind::ShortestPath}, L{"/a/x/long", "/c/22", "/a/x/long2", "/c/1"}},
      {"in folder /c", {TKeepRuleKind::InFolder, {"/c"}}, L{"/a/x/long", "/b/y", "/a/x/long2", "/b/q"}},
      {"in folder /a, no subfolders", {TKeepRuleKind::InFolder, {"/a/"}, false}, L{}},
      {"preferred /d then /b", {TKeepRuleKind::PreferredFolders, {"/d/", "/b"}}, L{"/a/x/long", "/c/22", "/a/x/long2", "/c/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model.Clear();
    Build({{{"/a/x/long", 5}, {"/b/y", 9}, {"/c/22", 7}}, {{"/a/x/long2", 3}, {"/b/q", 1}, {"/c/1", 2}}});
    MarkKeepingOne(List, c.rule);
    std::vector<std::string> lines = Lines();
    std::vector<std::string> want;
    for (const std::string& path : c.lines) want.push_back("Delete: " + path);
    std::sort(lines.begin(), lines.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lines, want);
    List.Clear();
  }
}

// Ties go to the first file; a file with a delete command is never the
// one kept; a group whose files all go gets nothing more.
TEST_F(KeepRules, KeptFileNeverHasADeleteCommand) {
  Build({{{"/1", 5}, {"/2", 9}, {"/3", 9}}, {{"/4", 1}, {"/5", 1}}});
  List.Add(Model.FindResultNode("/2"), TCommandKind::Delete);
  List.Add(Model.FindResultNode("/4"), TCommandKind::Delete);
  List.Add(Model.FindResultNode("/5"), TCommandKind::Delete);
  EXPECT_EQ(MarkKeepingOne(List, {TKeepRuleKind::Newest}), 1);
  EXPECT_EQ(Lines().back(), "Delete: /1");
  EXPECT_FALSE(Model.FindResultNode("/3")->Marked);
}

TEST_F(KeepRules, ProtectedFilesAreNeverMarked) {
  Build({{{"/safe/1", 1}, {"/b/2", 9}, {"/c/3", 5}}, {{"/safe/sub/4", 1}, {"/b/5", 2}}});
  Model.SetProtectedFolders({"/safe"});
  EXPECT_TRUE(Model.FindResultNode("/safe/sub/4")->Protected);
  EXPECT_FALSE(Model.FindResultNode("/b/5")->Protected);
  for (const TKeepRule& rule : {TKeepRule{TKeepRuleKind::Newest}, TKeepRule{TKeepRuleKind::ShortestPath},
                                TKeepRule{TKeepRuleKind::InFolder, {"/c"}}}) {
    MarkKeepingOne(List, rule);
    EXPECT_FALSE(Model.FindResultNode("/safe/1")->Marked);
    EXPECT_FALSE(Model.FindResultNode("/safe/sub/4")->Marked);
    List.Clear();
  }
  MarkAllButFirst(List);
  MarkInFolder(List, "/", true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: /b/2", "Delete: /c/3", "Delete: /b/5"}));
  List.Clear();
  // Protected means no Delete, Move, Link or Clone; a copy leaves it as it is.
  TResultFile* safe = Model.FindResultNode("/safe/1");
  for (TCommandKind kind : {TCommandKind::Delete, TCommandKind::Move, TCommandKind::Link, TCommandKind::Clone}) {
    EXPECT_EQ(CanAddCommand(List, safe, kind), TAddRefusal::Protected);
    EXPECT_EQ(List.Add(safe, kind, "/t"), -1);
  }
  EXPECT_EQ(CanAddCommand(List, safe, TCommandKind::Copy), TAddRefusal::None);
  EXPECT_EQ(List.Add(safe, TCommandKind::Copy, "/t"), 0);
  EXPECT_STREQ(RefusalKey(TAddRefusal::Protected), "mesFileProtected");
}

// A link or clone shares a protected file of its group first, else the
// first file that stays.
TEST_F(KeepRules, LinksShareTheKeptFile) {
  Build({{{"/a", 1}, {"/b", 1}, {"/safe/c", 1}}, {{"/d", 1}, {"/e", 1}}});
  EXPECT_EQ(List.KeptFileFor(Model.FindResultNode("/a"))->Path, "/b");
  Model.SetProtectedFolders({"/safe/"});
  EXPECT_EQ(List.KeptFileFor(Model.FindResultNode("/a"))->Path, "/safe/c");
  ASSERT_EQ(List.Add(Model.FindResultNode("/a"), TCommandKind::Link), 0);
  EXPECT_EQ(List.Line(0), "Link: /a->/safe/c");
  List.Add(Model.FindResultNode("/d"), TCommandKind::Delete);
  EXPECT_EQ(CanAddCommand(List, Model.FindResultNode("/e"), TCommandKind::Clone), TAddRefusal::NoKeptFile);
  EXPECT_EQ(List.Add(Model.FindResultNode("/e"), TCommandKind::Clone), -1);
  List.Remove(1);
  ASSERT_EQ(List.Add(Model.FindResultNode("/e"), TCommandKind::Clone), 1);
  EXPECT_EQ(List.Line(1), "Clone: /e->/d");
}

TEST(Protection, FoldersMatchWholeNames) {
  const std::vector<std::string> folders{"/data", "/x/y/"};
  EXPECT_TRUE(InFolders("/data/a", folders));
  EXPECT_TRUE(InFolders("/data/sub/a", folders));
  EXPECT_FALSE(InFolders("/data2/a", folders));
  EXPECT_TRUE(InFolders("/x/y/z", folders));
  EXPECT_FALSE(InFolders("/x/yz", folders));
  EXPECT_FALSE(InFolders("/data/a", {}));
}

// A chain of criteria: each one decides among the files the ones before
// left equal; a folder criterion that holds no file of a group leaves the
// group to the next criterion; files equal by all, the first.
TEST_F(KeepRules, AChainBreaksTiesCriterionByCriterion) {
  using K = TKeepCriterionKind;
  const TKeepCriterion newest{K::Newest, {}}, oldest{K::Oldest, {}}, shortest{K::ShortestPath, {}};
  const TKeepCriterion inKeep{K::InFolder, "/keep/"}, inNone{K::InFolder, "/none"};
  struct Case {
    const char* what;
    TKeepChain chain;
    std::string kept;  // of the group below
  } cases[] = {
      {"no criterion: the first", {}, "/other/aaaa"},
      {"newest: the first of the two newest", {newest}, "/keep/bbbbbbbb"},
      {"newest, then shortest", {newest, shortest}, "/keep/cc"},
      {"shortest alone", {shortest}, "/keep/cc"},
      {"oldest", {oldest}, "/keep/ddd"},
      {"the folder, then newest, then shortest", {inKeep, newest, shortest}, "/keep/cc"},
      {"the folder, then oldest", {inKeep, oldest}, "/keep/ddd"},
      {"a folder holding none goes on", {inNone, shortest}, "/keep/cc"},
      {"the folder without a trailing slash", {{K::InFolder, "/keep"}, oldest}, "/keep/ddd"},
      {"a folder decides before newest", {{K::InFolder, "/other/"}, newest}, "/other/e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model.Clear();
    Build({{{"/other/aaaa", 5}, {"/keep/bbbbbbbb", 9}, {"/keep/cc", 9}, {"/keep/ddd", 1}, {"/other/e", 9}}});
    const std::vector<TResultFile*> files = FilesKeepingByChain(List, c.chain);
    ASSERT_EQ(files.size(), 4u);
    for (const TResultFile* f : files) EXPECT_NE(f->Path, c.kept);
  }
}

// A chain, like every rule, keeps only a file that stays, never marks a
// protected file nor a file with a command, and leaves a group whose files
// all go.
TEST_F(KeepRules, AChainKeepsOnlyAFileThatStays) {
  Build({{{"/a", 1}, {"/b", 9}, {"/c", 5}}, {{"/d", 1}, {"/e", 2}}, {{"/safe/f", 1}, {"/g", 1}}});
  Model.SetProtectedFolders({"/safe"});
  List.Add(Model.FindResultNode("/b"), TCommandKind::Delete);
  List.Add(Model.FindResultNode("/d"), TCommandKind::Delete);
  List.Add(Model.FindResultNode("/e"), TCommandKind::Delete);
  std::vector<std::string> marked;
  for (const TResultFile* f : FilesKeepingByChain(List, {{TKeepCriterionKind::Newest, {}}}))
    marked.push_back(f->Path);
  // /c is the newest that stays; /safe/f is kept or protected, /g goes.
  EXPECT_EQ(marked, (std::vector<std::string>{"/a", "/g"}));
}

// Pictures of a similar group: the largest dimensions (width x height) or
// the largest file, alone or in a chain; a group of identical files has
// neither, so its first candidate stays.
TEST(KeepPictures, LargestDimensionsAndLargestFile) {
  TResultModel model;
  TCommandList list(model);
  TResultGroup* pictures = model.AddGroup(500, true, TGroupKind::Similar);
  const struct {
    const char* path;
    int64_t size;
    uint32_t width, height;
  } shots[] = {{"/p/a", 500, 800, 600}, {"/p/b", 900, 600, 800}, {"/p/c", 300, 1000, 750}, {"/p/d", 900, 640, 480}};
  ino_t inode = 1;
  for (const auto& shot : shots)
    model.AddPicture(pictures, shot.path, {1, inode++, shot.size, {}, {}}, {1, shot.width, shot.height, "JPEG"});
  TResultGroup* same = model.AddGroup(7);
  model.AddFile(same, "/s/1", {1, inode++, 7, {}, {}});
  model.AddFile(same, "/s/2", {1, inode++, 7, {}, {}});
  const auto kept = [&](const std::vector<TResultFile*>& marked) {
    std::vector<std::string> stays;
    for (int g = 0; g < model.GroupCount(); ++g)
      for (const auto& f : model.GroupAt(g)->Files)
        if (std::find(marked.begin(), marked.end(), f.get()) == marked.end()) stays.push_back(f->Path);
    return stays;
  };
  using K = TKeepCriterionKind;
  EXPECT_EQ(kept(FilesKeepingOne(list, {TKeepRuleKind::LargestDimensions, {}})),
            (std::vector<std::string>{"/p/c", "/s/1"}));
  // 900 bytes twice: the first of them.
  EXPECT_EQ(kept(FilesKeepingOne(list, {TKeepRuleKind::LargestFile, {}})), (std::vector<std::string>{"/p/b", "/s/1"}));
  EXPECT_EQ(kept(FilesKeepingByChain(list, {{K::LargestFile, {}}, {K::LargestDimensions, {}}})),
            (std::vector<std::string>{"/p/b", "/s/1"}));
  EXPECT_EQ(kept(FilesKeepingByChain(list, {{K::LargestDimensions, {}}})), (std::vector<std::string>{"/p/c", "/s/1"}));
  // A picture with a delete command is no candidate (nor marked again);
  // 800 x 600 and 600 x 800 tie: the first.
  list.Add(model.FindResultNode("/p/c"), TCommandKind::Delete);
  EXPECT_EQ(kept(FilesKeepingOne(list, {TKeepRuleKind::LargestDimensions, {}})),
            (std::vector<std::string>{"/p/a", "/p/c", "/s/1"}));
}

// Files the filter hides are told apart from those shown, with the number
// of groups they belong to.
TEST(AutoMarkShown, SplitCountsTheGroupsOfHiddenFiles) {
  TResultModel model;
  ino_t inode = 1;
  std::vector<TResultFile*> files;
  for (int g = 0; g < 3; ++g) {
    TResultGroup* group = model.AddGroup(100 - g);
    for (int f = 0; f < 3; ++f)
      files.push_back(model.AddFile(group, "/" + std::to_string(g) + "/" + std::to_string(f), {1, inode++, 1, {}, {}}));
  }
  // Hidden: 0/1, 0/2 and 2/0.
  const auto hidden = [](const TResultFile* f) { return f->Path == "/0/1" || f->Path == "/0/2" || f->Path == "/2/0"; };
  const TShownSplit split = SplitByShown(files, hidden);
  EXPECT_EQ(split.Shown.size(), 6u);
  EXPECT_EQ(split.Hidden.size(), 3u);
  EXPECT_EQ(split.HiddenGroups, 2);
  const TShownSplit all = SplitByShown(files, {});
  EXPECT_EQ(all.Shown.size(), 9u);
  EXPECT_EQ(all.HiddenGroups, 0);
}

// A criterion as the settings store it, and back; anything else is no
// criterion.
TEST(KeepChainText, CriteriaReadBackAsWritten) {
  using K = TKeepCriterionKind;
  for (const TKeepCriterion& c : {TKeepCriterion{K::Newest, {}}, TKeepCriterion{K::Oldest, {}},
                                  TKeepCriterion{K::ShortestPath, {}},
                                  TKeepCriterion{K::LargestDimensions, {}}, TKeepCriterion{K::LargestFile, {}},
                                  TKeepCriterion{K::InFolder, "/data/fotos 2024/\xff%/"}}) {
    TKeepCriterion back;
    ASSERT_TRUE(ParseKeepCriterion(KeepCriterionText(c), back)) << KeepCriterionText(c);
    EXPECT_EQ(back, c);
  }
  EXPECT_EQ(KeepCriterionText({K::InFolder, "/a b/"}), "folder:/a%20b/");
  TKeepCriterion read;
  ASSERT_TRUE(ParseKeepCriterion("folder:/data", read));
  EXPECT_EQ(read.Folder, "/data/");
  for (const char* bad : {"", "Newest", "newest ", "folder:", "folder:data/", "folder:/a%zz", "largest"}) {
    TKeepCriterion untouched{K::Oldest, {}};
    EXPECT_FALSE(ParseKeepCriterion(bad, untouched)) << bad;
    EXPECT_EQ(untouched, (TKeepCriterion{K::Oldest, {}}));
  }
}

}  // namespace
