// A result with its commands saved to a result file and opened again.
#include <QTemporaryDir>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "results/ResultFile.h"
#include "search/SearchProgress.h"
#include "support/QuietProgress.h"
#include "support/TestFiles.h"

namespace {

// Saves a small search result with its commands as text, opens that text into a fresh model and
// command list, and checks what came through. Build writes real files under a temporary folder and
// enters them in Model with the identities read from disk; the tests then add commands to List and
// take the text from ResultFileText. ParseResultJson and OpenSavedResult fill a second model and
// list from it, which leaves the first pair at hand for comparison. One test also runs the opened
// commands against the files on disk.
class ResultFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString() + "/";
    ASSERT_EQ(::mkdir((Root + "target").c_str(), 0755), 0);
  }
  // FTW_DEPTH visits a folder's entries before the folder, which remove needs because it takes
  // empty folders only; FTW_PHYS keeps the walk from following links. The callback returns the 0
  // after the comma, so a failed remove does not stop the walk.
  void TearDown() override {
    ::nftw(Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; },
           16, FTW_DEPTH | FTW_PHYS);
  }

  // Each group's files get the same content, so the groups are true ones.
  void Build(const std::vector<std::vector<std::string>>& groups) {
    for (size_t g = 0; g < groups.size(); ++g) {
      // Group 0 gets 100 times 'a', group 1 gets 99 times 'b', so both size and content differ
      // from group to group.
      const std::string content(100 - g, char('a' + g));
      TResultGroup* group = Model.AddGroup(int64_t(content.size()));
      for (const std::string& name : groups[g]) {
        WriteFile(Root + name, content);
        TFileIdentity id;
        // A failed ASSERT returns from Build alone; the test that called it goes on.
        ASSERT_TRUE(ReadFileIdentity(Root + name, id));
        ASSERT_NE(Model.AddFile(group, Root + name, id), nullptr);
      }
    }
  }
  TResultFile* File(const std::string& name) { return Model.FindResultNode(Root + name); }
  static std::vector<std::string> Lines(const TCommandList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Line(i));
    return lines;
  }
  TResultSearch Search() const {
    TResultSearch search;
    search.Program = "Quillmere 1.2";
    search.Folders = {Root};
    search.MinSize = 42;
    search.MaxSize = 1 << 20;
    // The second pattern is not UTF-8, and the two flags below are the opposite of what the reader
    // assumes when they are absent, so a member lost in saving would show.
    search.Exclude = {"*.tmp", "bad\xff/"};
    search.OneFileSystem = true;
    search.Hidden = false;
    search.Unreadable = {{Root + "locked/", "Permission denied"}};
    return search;
  }

  QTemporaryDir Temp;
  std::string Root;
  TResultModel Model;
  // Must stay declared after Model, from which it is constructed: members are built in this order
  // and destroyed in reverse.
  TCommandList List{Model};
};

TEST_F(ResultFile, SavedAndOpenedByteForByteWithOddNames) {
  const std::string odd = std::string("bad\xff\xfe name\nwith->arrow");
  Build({{"a1", odd, "a3"}, {"b1", "b2"}, {"c\x01", "c2"}});
  ASSERT_GE(List.Add(File(odd), TCommandKind::Delete), 0);
  const int move = List.Add(File("b2"), TCommandKind::Move, Root + "target/");
  // The failed state has to travel with the command; openedList.At(1) is checked for it below.
  List.SetFailed(move, {TFileOpStatus::TargetExists, 0});
  ASSERT_GE(List.Add(File("c\x01"), TCommandKind::Copy, Root + "target/"), 0);

  const std::string text = ResultFileText(Model, List, Search());
  TResultModel opened;
  TCommandList openedList{opened};
  // A result already shown goes, commands first.
  TResultGroup* old = opened.AddGroup(7);
  openedList.Add(opened.AddFile(old, Root + "gone", {}), TCommandKind::Delete);

  const TResultSearch search = OpenSavedResult(ParseResultJson(text), opened, openedList);
  EXPECT_EQ(search.Folders, Search().Folders);
  EXPECT_EQ(search.MinSize, 42);
  EXPECT_EQ(search.Unreadable, Search().Unreadable);
  EXPECT_EQ(search.Exclude, Search().Exclude);
  EXPECT_EQ(search.MaxSize, 1 << 20);
  EXPECT_TRUE(search.OneFileSystem);
  EXPECT_FALSE(search.Hidden);
  // Saving the opened result again compares everything the text holds in one step, file identities
  // included.
  EXPECT_EQ(ResultFileText(opened, openedList, search), text);
  EXPECT_EQ(Lines(openedList), Lines(List));
  ASSERT_EQ(opened.GroupCount(), 3);
  EXPECT_EQ(opened.GroupAt(0)->Files[1]->Path, Root + odd);
  EXPECT_TRUE(opened.GroupAt(0)->Files[1]->Marked);
  EXPECT_FALSE(opened.GroupAt(0)->Files[0]->Marked);
  EXPECT_TRUE(openedList.At(1).Failed);
  EXPECT_EQ(opened.FindResultNode(Root + "gone"), nullptr);
  EXPECT_EQ(opened.Totals().Marked, Model.Totals().Marked);
}

TEST_F(ResultFile, GroupsARunEmptiedAreLeftOut) {
  Build({{"a1", "a2"}, {"b1", "b2"}});
  Model.RemoveFile(File("b1"));
  Model.RemoveFile(File("b2"));
  // The second group has no files by now. The reader refuses a group with an empty file list, so a
  // writer that kept it would make a file that cannot be opened.
  const TSavedResult saved = ParseResultJson(ResultFileText(Model, List, Search()));
  ASSERT_EQ(saved.Groups.size(), 1u);
  EXPECT_EQ(saved.Groups[0].Files.size(), 2u);
}

// The commands of an opened result act only on files that are still what
// their search saw.
TEST_F(ResultFile, OpenedCommandsRefuseFilesChangedSinceTheSearch) {
  Build({{"a1", "a2"}, {"b1", "b2"}});
  ASSERT_GE(List.Add(File("a2"), TCommandKind::Delete), 0);
  ASSERT_GE(List.Add(File("b2"), TCommandKind::Delete), 0);
  // Taken before a2 is rewritten, so the text holds the identity the file had at the search.
  const std::string text = ResultFileText(Model, List, Search());

  // Rewritten with content of the same size, at a later time.
  const std::string changed(100, 'z');
  WriteFile(Root + "a2", changed);
  // The 100 new bytes match group 0's size, so the size cannot give the change away; the
  // modification time set here can.
  struct utimbuf later {0, 2000000000};
  ASSERT_EQ(::utime((Root + "a2").c_str(), &later), 0);

  TResultModel opened;
  TCommandList openedList{opened};
  OpenSavedResult(ParseResultJson(text), opened, openedList);
  TQuietProgress progress;
  const TRunSummary summary = RunCommands(openedList, progress, {});
  EXPECT_EQ(summary.Done, 1);
  EXPECT_EQ(summary.Failed, 1);
  EXPECT_EQ(ReadAll(Root + "a2"), changed);
  EXPECT_FALSE(Exists(Root + "b2"));
  EXPECT_TRUE(Exists(Root + "b1"));
  // The finished delete of b2 has left the list, while the refused one stays and shows as failed.
  ASSERT_EQ(openedList.Count(), 1);
  EXPECT_EQ(openedList.Line(0), "can not Delete: " + Root + "a2");
}

}  // namespace

namespace {

// Commands the opened result cannot take are left out and noted: a
// changing command on a file now in a protected folder, a Block clone its
// file system cannot make. A copy of a protected file stays.
TEST_F(ResultFile, CommandsLeftOutAreNotedWithWhy) {
  ASSERT_EQ(::mkdir((Root + "p").c_str(), 0755), 0);
  Build({{"p/a1", "p/a2", "a3", "a4"}, {"b1", "b2"}});
  ASSERT_GE(List.Add(File("p/a1"), TCommandKind::Delete), 0);
  ASSERT_GE(List.Add(File("p/a2"), TCommandKind::Copy, Root + "target/"), 0);
  ASSERT_GE(List.Add(File("a3"), TCommandKind::Move, Root + "target/"), 0);
  ASSERT_GE(List.Add(File("b2"), TCommandKind::Clone, Root + "b1"), 0);
  // The answer depends on the file system holding the temporary folder, so the expectations below
  // allow for both outcomes.
  const bool clones = CheckClonePossible(Root + "b2", Root + "b1") == TCloneCheck::Possible;
  const std::string text = ResultFileText(Model, List, Search());

  TResultModel opened;
  // Set on the second model only, and before opening: List could still take the Delete of p/a1,
  // which is then dropped by OpenSavedResult.
  opened.SetProtectedFolders({Root + "p/"});
  TCommandList openedList{opened};
  TOpenedResultNotes notes;
  OpenSavedResult(ParseResultJson(text), opened, openedList, &notes);
  EXPECT_EQ(notes.ProtectedCommands, std::vector<std::string>{Root + "p/a1"});
  std::vector<std::string> lines{"Copy: " + Root + "p/a2->" + Root + "target/",
                                 "Move: " + Root + "a3->" + Root + "target/"};
  if (clones) lines.push_back("Clone: " + Root + "b2->" + Root + "b1");
  EXPECT_EQ(Lines(openedList), lines);
  EXPECT_EQ(notes.CloneCommands, clones ? std::vector<std::string>{} : std::vector<std::string>{Root + "b2"});
  EXPECT_FALSE(opened.FindResultNode(Root + "p/a1")->Marked);
}

}  // namespace
