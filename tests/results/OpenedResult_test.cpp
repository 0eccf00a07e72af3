// A result file opened and its commands run: the file is a list of
// candidates, not proof. Crafted files (different content in one group,
// one file under two names, paths through folder links, protected folders
// written otherwise, files outside the search folders) never cost a file
// that has no identical copy left, nor touch a protected folder.
#include <QTemporaryDir>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "results/FolderSet.h"
#include "results/ResultFile.h"
#include "results/SameContent.h"
#include "search/SearchProgress.h"
#include "support/CommandRows.h"
#include "support/QuietProgress.h"
#include "support/TestFiles.h"

namespace {

class OpenedResult : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
  }
  void TearDown() override {
    ::nftw(Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
  }

  // A file in Root, folders made on the way.
  void Make(const std::string& relative, const std::string& bytes) {
    const std::string path = Root + relative;
    for (size_t slash = path.find('/', Root.size()); slash != std::string::npos; slash = path.find('/', slash + 1))
      ::mkdir(path.substr(0, slash).c_str(), 0755);
    WriteFile(path, bytes);
  }
  void Link(const std::string& relative, const std::string& to) {
    ASSERT_EQ(::symlink(to.c_str(), (Root + relative).c_str()), 0) << relative;
  }

  // The saved form of groups of paths (relative to Root), each file as it
  // is on disk now; commands as "delete x", "link x y" (y: the kept file).
  TSavedResult Saved(const std::vector<std::vector<std::string>>& groups, const std::vector<std::string>& commands,
                     const std::vector<std::string>& folders) {
    TSavedResult saved;
    saved.Program = "test";
    for (const std::string& folder : folders) saved.Folders.push_back(Root + folder);
    for (const auto& names : groups) {
      TSavedGroup group;
      for (const std::string& name : names) {
        TFileIdentity id;
        EXPECT_TRUE(ReadFileIdentity(Root + name, id)) << name;
        group.Files.push_back(SavedFileOf(Root + name, id));
        group.Size = id.Size;
      }
      saved.Groups.push_back(std::move(group));
    }
    for (const std::string& line : commands) {
      const size_t blank = line.find(' '), second = line.find(' ', blank + 1);
      const std::string kind = line.substr(0, blank);
      TSavedCommand command;
      command.Kind = kind == "delete" ? TCommandKind::Delete
                     : kind == "link" ? TCommandKind::Link
                     : kind == "clone" ? TCommandKind::Clone
                     : kind == "move"  ? TCommandKind::Move
                                       : TCommandKind::Copy;
      command.Path = Root + line.substr(blank + 1, second == std::string::npos ? std::string::npos : second - blank - 1);
      if (second != std::string::npos) command.Folder = Root + line.substr(second + 1);
      saved.Commands.push_back(command);
    }
    return saved;
  }

  // Opened through the reader, as the window opens a file.
  void Open(const TSavedResult& saved) { OpenSavedResult(ParseResultJson(ResultJson(saved)), Model, List, &Notes); }

  TRunSummary Run() {
    TQuietProgress progress;
    TRunOptions options;
    options.Trash = false;
    return RunCommands(List, progress, options);
  }

  // The content of every regular file below Root, by path.
  std::map<std::string, std::string> Contents() const {
    static std::map<std::string, std::string>* out;
    std::map<std::string, std::string> all;
    out = &all;
    ::nftw(Root.c_str(),
           [](const char* p, const struct stat* st, int type, FTW*) {
             if (type == FTW_F && S_ISREG(st->st_mode)) (*out)[p] = ReadAll(p);
             return 0;
           },
           16, FTW_PHYS);
    return all;
  }
  // Nothing went that has no identical copy left on disk.
  void ExpectNoContentLost(const std::map<std::string, std::string>& before) const {
    const auto after = Contents();
    for (const auto& [path, bytes] : before) {
      const auto it = after.find(path);
      if (it != after.end() && it->second == bytes) continue;
      bool copyLeft = false;
      for (const auto& [other, now] : after) copyLeft = copyLeft || now == bytes;
      EXPECT_TRUE(copyLeft) << path << " went with its only copy";
    }
  }
  TFileOpStatus StatusOf(const std::string& relative) const {
    const int row = FindPath(List, Root + relative);
    return row < 0 ? TFileOpStatus::Done : List.At(row).LastResult.Status;
  }

  QTemporaryDir Temp;
  std::string Root;
  TResultModel Model;
  TCommandList List{Model};
  TOpenedResultNotes Notes;
};

// Files of one size and different content, grouped by a result file: a
// command that would take a content away is refused at run time, and the
// question before the run counts the group.
TEST_F(OpenedResult, DifferentContentInOneGroupIsNeverTakenAway) {
  const struct {
    const char* Name;
    std::vector<std::vector<std::string>> Groups;
    std::vector<std::string> Commands;
    int Losing;                         // GroupsLosingEveryCopy
    std::vector<std::string> Refused;   // ContentDiffers
    std::vector<std::string> Gone;      // deleted, linked or cloned
  } cases[] = {
      {"delete", {{"s/a", "s/b"}}, {"delete s/b"}, 1, {"s/b"}, {}},
      {"delete both", {{"s/a", "s/b"}}, {"delete s/a", "delete s/b"}, 1, {"s/a", "s/b"}, {}},
      {"link", {{"s/a", "s/b"}}, {"link s/b s/a"}, 1, {"s/b"}, {}},
      {"clone", {{"s/a", "s/b"}}, {"clone s/b s/a"}, 1, {"s/b"}, {}},
      // One of the three holds the other content: the twin goes, the odd one stays.
      {"one differs", {{"s/a", "s/a2", "s/b"}}, {"delete s/a", "delete s/b"}, 1, {"s/b"}, {"s/a"}},
      // Each deletion needs a copy that is there when its turn comes.
      {"a chain", {{"s/a", "s/a2", "s/b"}}, {"delete s/a", "delete s/a2"}, 1, {"s/a2"}, {"s/a"}},
      // A true group of an opened result goes as a search's would.
      {"same content", {{"s/a", "s/a2"}}, {"delete s/a2"}, 0, {}, {"s/a2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ::nftw(Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
    ::mkdir(Root.c_str(), 0755);
    Make("s/a", "AAAA");
    Make("s/a2", "AAAA");
    Make("s/b", "BBBB");
    Open(Saved(c.Groups, c.Commands, {"s/"}));
    // A file system that cannot clone takes no clone at all: the opened
    // result leaves the command out and says so.
    if (std::string_view(c.Name) == "clone" &&
        CheckClonePossible(Root + "s/b", Root + "s/a") != TCloneCheck::Possible) {
      EXPECT_EQ(List.Count(), 0);
      EXPECT_EQ(Notes.CloneCommands, std::vector<std::string>{Root + "s/b"});
      EXPECT_EQ(ReadAll(Root + "s/b"), "BBBB");
      continue;
    }
    ASSERT_EQ(List.Count(), int(c.Commands.size()));
    EXPECT_FALSE(Model.GroupAt(0)->Proven);
    EXPECT_EQ(GroupsLosingEveryCopy(Model, List), c.Losing);
    const auto before = Contents();
    Run();
    ExpectNoContentLost(before);
    for (const std::string& name : c.Refused) {
      EXPECT_EQ(int(StatusOf(name)), int(TFileOpStatus::ContentDiffers)) << name;
      EXPECT_EQ(ReadAll(Root + name), before.at(Root + name)) << name;
    }
    for (const std::string& name : c.Gone) EXPECT_EQ(FindPath(List, Root + name), -1) << name;
    EXPECT_EQ(List.Count(), int(c.Refused.size()));
  }
}

// One file under two names (a folder link, a hard link): the second
// sighting leaves the result, so a deletion finds no twin and keeps it.
TEST_F(OpenedResult, OneFileUnderTwoNamesIsListedOnce) {
  Make("s/d/f", "only copy");
  Link("s/link", Root + "s/d");
  Make("s/h/g", "linked twice");
  ASSERT_EQ(::link((Root + "s/h/g").c_str(), (Root + "s/h/g2").c_str()), 0);
  const auto before = Contents();
  Open(Saved({{"s/d/f", "s/link/f"}, {"s/h/g", "s/h/g2"}}, {"delete s/d/f", "delete s/h/g2"}, {"s/"}));
  EXPECT_EQ(Notes.SameFileAgain, (std::vector<std::string>{Root + "s/link/f", Root + "s/h/g2"}));
  EXPECT_EQ(Model.FindResultNode(Root + "s/link/f"), nullptr);
  // The command of the name left out goes with it.
  ASSERT_EQ(List.Count(), 1);
  Run();
  EXPECT_EQ(int(StatusOf("s/d/f")), int(TFileOpStatus::NoTwinLeft));
  EXPECT_EQ(ReadAll(Root + "s/d/f"), "only copy");
  ExpectNoContentLost(before);
}

// The run itself never takes another name of the same file for a twin,
// whether or not the group was proven.
TEST_F(OpenedResult, AnotherNameOfTheSameFileIsNoTwin) {
  Make("s/d/f", "only copy");
  Link("s/link", Root + "s/d");
  for (const bool proven : {true, false}) {
    SCOPED_TRACE(proven);
    ClearResult(Model, List);
    TResultGroup* group = Model.AddGroup(9, proven);
    TFileIdentity id;
    ASSERT_TRUE(ReadFileIdentity(Root + "s/d/f", id));
    TResultFile* f = Model.AddFile(group, Root + "s/d/f", id);
    Model.AddFile(group, Root + "s/link/f", id);
    ASSERT_GE(List.Add(f, TCommandKind::Delete), 0);
    Run();
    EXPECT_EQ(ReadAll(Root + "s/d/f"), "only copy");
    EXPECT_EQ(int(StatusOf("s/d/f")), int(TFileOpStatus::NoTwinLeft));
  }
}

// A protected folder written otherwise than the file's path, or reached
// through a folder link, protects the file all the same.
TEST_F(OpenedResult, ProtectedFoldersAreMatchedByWhatTheyAreOnDisk) {
  Make("s/a", "same");
  Make("p/safe/keep.txt", "same");
  ::mkdir((Root + "p/x").c_str(), 0755);
  Link("plink", Root + "p/safe");
  Link("s/tosafe", Root + "p/safe");
  const struct {
    std::string Protected;
    std::string File;  // the protected file as the result file names it
  } cases[] = {
      {Root + "p/safe/", "p/safe/keep.txt"},
      {Root + "p//safe", "p/safe/keep.txt"},
      {Root + "p/./safe/", "p/safe/keep.txt"},
      {Root + "p/x/../safe/", "p/safe/keep.txt"},
      {Root + "plink", "p/safe/keep.txt"},
      {Root + "p/safe/", "plink/keep.txt"},
      {Root + "p/safe/", "s/tosafe/keep.txt"},
      {Root + "p//safe/", "s/tosafe/keep.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protected + " " + c.File);
    Model.SetProtectedFolders({c.Protected});
    Open(Saved({{"s/a", c.File}}, {"delete " + c.File}, {""}));
    TResultFile* file = Model.FindResultNode(Root + c.File);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Protected);
    EXPECT_FALSE(Model.FindResultNode(Root + "s/a")->Protected);
    // The file's command is not taken, nor can one be given.
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(CanAddCommand(List, file, TCommandKind::Delete), TAddRefusal::Protected);
    Run();
    EXPECT_EQ(ReadAll(Root + "p/safe/keep.txt"), "same");
  }
  // A search's own result names its files as its folder was typed.
  ClearResult(Model, List);
  Model.SetProtectedFolders({Root + "p/safe/"});
  TResultGroup* group = Model.AddGroup(4);
  for (const std::string& typed : {Root + "p//safe/keep.txt", Root + "p/x/../safe/./keep.txt"})
    EXPECT_TRUE(Model.AddFile(group, typed, {})->Protected) << typed;
  EXPECT_FALSE(Model.AddFile(group, Root + "p//x/keep.txt", {})->Protected);

  // A protected folder made after the result was opened, which a link on
  // the file's way now leads into: the run judges it again on disk.
  Model.SetProtectedFolders({Root + "later/"});
  Open(Saved({{"s/a", "s/tosafe/keep.txt"}}, {"delete s/tosafe/keep.txt"}, {""}));
  ASSERT_EQ(List.Count(), 1);
  EXPECT_FALSE(Model.FindResultNode(Root + "s/tosafe/keep.txt")->Protected);
  ASSERT_EQ(::rename((Root + "p/safe").c_str(), (Root + "later").c_str()), 0);
  Link("p/safe", Root + "later");
  Run();
  EXPECT_EQ(int(StatusOf("s/tosafe/keep.txt")), int(TFileOpStatus::Protected));
  EXPECT_EQ(ReadAll(Root + "later/keep.txt"), "same");
}

// A protected folder that does not exist yet is matched by its text, with
// "//" and "/./" read as the system reads them.
TEST(FolderSet, AFolderNotThereIsMatchedByItsText) {
  const TFolderSet set({"/nowhere-quillmere//x/./y"});
  EXPECT_TRUE(set.Holds("/nowhere-quillmere/x/y/f", false));
  EXPECT_TRUE(set.Holds("/nowhere-quillmere//x/y//f", false));
  EXPECT_FALSE(set.Holds("/nowhere-quillmere/x/yz/f", true));
  EXPECT_FALSE(TFolderSet().Holds("/a/b", true));
}

// Only files below the result's own search folders are acted on: one
// elsewhere, or reached through a link that leads out, gets no command.
TEST_F(OpenedResult, FilesOutsideTheSearchFoldersAreNotActedOn) {
  Make("s/a", "same");
  Make("o/b", "same");
  Make("o/c", "same");
  Link("s/out", Root + "o");
  const auto before = Contents();
  Open(Saved({{"s/a", "o/b", "s/out/c"}}, {"delete o/b", "move s/out/c s/"}, {"s/"}));
  EXPECT_EQ(Notes.OutsideSearch, (std::vector<std::string>{Root + "o/b", Root + "s/out/c"}));
  EXPECT_EQ(List.Count(), 0);
  for (const char* name : {"o/b", "s/out/c"}) {
    const TResultFile* file = Model.FindResultNode(Root + name);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->OutsideSearch);
    for (TCommandKind kind : {TCommandKind::Delete, TCommandKind::Copy, TCommandKind::Link})
      EXPECT_EQ(CanAddCommand(List, file, kind), TAddRefusal::OutsideSearch);
  }
  // Nor is one the file a link shares.
  EXPECT_EQ(List.KeptFileFor(Model.FindResultNode(Root + "s/a")), nullptr);
  EXPECT_FALSE(Model.FindResultNode(Root + "s/a")->OutsideSearch);
  Run();
  EXPECT_EQ(Contents(), before);
}

// Sizes a result file gives: up to 2^62 each; the sums of many stay
// exact inside and show as the largest total beyond 64 bits.
TEST_F(OpenedResult, SumsOfHugeSizesDoNotOverflow) {
  constexpr int64_t kHuge = kLargestResultSize;
  TResultGroup* group = Model.AddGroup(kHuge, false);
  std::vector<TResultFile*> files;
  for (int i = 0; i < 3; ++i) {
    TFileIdentity id;
    id.Size = kHuge;
    id.Inode = ino_t(100 + i);
    files.push_back(Model.AddFile(group, Root + "s/" + std::to_string(i), id));
  }
  Model.AddGroup(kHuge, false);
  Model.AddGroup(kHuge, false);
  EXPECT_EQ(Model.Totals().All, INT64_MAX);
  EXPECT_EQ(Model.Totals().Groups, INT64_MAX);
  EXPECT_EQ(List.AddDeletes(files), 3);
  EXPECT_EQ(Model.Totals().Marked, INT64_MAX);
  EXPECT_EQ(PlanRun(List, true).BytesFreed, INT64_MAX);
  // Back within 64 bits, the sums are exact again.
  List.Remove(0);
  List.Remove(0);
  EXPECT_EQ(Model.Totals().Marked, kHuge);
  Model.RemoveFile(files[0]);
  Model.RemoveFile(files[1]);
  EXPECT_EQ(Model.Totals().All, kHuge);
  Model.PruneEmptyGroups();
  EXPECT_EQ(Model.Totals().Groups, kHuge);
}

// SameContent compares every byte, up to the end of either file.
TEST_F(OpenedResult, SameContentComparesEveryByte) {
  const std::string big(3 << 20, 'x');
  std::string late = big;
  late.back() = 'y';
  Make("big", big);
  Make("big2", big);
  Make("late", late);
  Make("longer", big + "z");
  Make("empty", "");
  Make("empty2", "");
  const auto same = [&](const char* a, const char* b) {
    TFileIdentity ia, ib;
    EXPECT_TRUE(ReadFileIdentity(Root + a, ia));
    EXPECT_TRUE(ReadFileIdentity(Root + b, ib));
    return SameContent(Root + a, ia, Root + b, ib);
  };
  EXPECT_TRUE(same("big", "big2"));
  EXPECT_FALSE(same("big", "late"));
  EXPECT_FALSE(same("big", "longer"));
  EXPECT_TRUE(same("empty", "empty2"));
  // A file changed since it was seen is never the same content.
  TFileIdentity seen;
  ASSERT_TRUE(ReadFileIdentity(Root + "big", seen));
  seen.MTime.Sec -= 10;
  TFileIdentity other;
  ASSERT_TRUE(ReadFileIdentity(Root + "big2", other));
  EXPECT_FALSE(SameContent(Root + "big", seen, Root + "big2", other));
}

}  // namespace
