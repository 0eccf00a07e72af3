// A crafted result file opened through the real window and its commands
// run: an opened result is a list of candidates, not proof, and a
// protected folder protects whatever text names its files.

#include "diverse/FormatSize.h"
#include "results/ResultJson.h"
#include "settings/ProtectedFolders.h"
#include "settings/SettingsStore.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowOpenedResultTest : public ResultWindowTest {
 protected:
  // A result file of one group of paths (each as it is on disk now) with
  // delete commands, written to Root + "crafted.json".
  std::string Crafted(const std::vector<std::string>& files, const std::vector<std::string>& deletes,
                      int64_t size = -1) {
    TSavedResult saved;
    saved.Program = "crafted";
    saved.Folders = {Root};
    TSavedGroup group;
    for (const std::string& path : files) {
      TFileIdentity id;
      if (!ReadFileIdentity(path, id)) id.Inode = ino_t(1000 + group.Files.size());
      if (size >= 0) id.Size = size;
      group.Files.push_back(SavedFileOf(path, id));
      group.Size = id.Size;
    }
    saved.Groups = {group};
    for (const std::string& path : deletes) saved.Commands.push_back({TCommandKind::Delete, path, "", false});
    WriteFile(Root + "crafted.json", ResultJson(saved));
    return Root + "crafted.json";
  }
  void OpenResult(const std::string& name) {
    Window->pgcMain->setCurrentWidget(Window->tbsResult);
    Dialogs.Files.push_back(Q(name));
    Click(Window->btnResultOpenResult);
  }
};

// Two files of one size and different content in one group: the question
// before the run counts the group, and the run keeps the file.
TEST_F(WindowOpenedResultTest, DifferentContentIsNotDeletedThoughTheFileSaysSo) {
  const std::string a = MakeFile("s/a", "AAAA"), b = MakeFile("s/b", "BBBB");
  Open();
  OpenResult(Crafted({a, b}, {b}));
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  ASSERT_EQ(Lines(), std::vector<std::string>{"Delete: " + b});

  // No at the question runs nothing.
  Dialogs.Answers = {false};
  Click(Window->btnResultRun);
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesRunLosesEveryCopy", 1), "1")});
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + b});
  // Yes runs it, and the run refuses it all the same.
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Click(Window->btnResultRun);
  EXPECT_EQ(ReadAll(b), "BBBB");
  EXPECT_EQ(ReadAll(a), "AAAA");
  // The run says why the file stayed.
  EXPECT_EQ(Dialogs.Texts().last(), Text("mesContentDiffers") + "\n\n" + DisplayPath(b));
  ASSERT_EQ(Lines(), std::vector<std::string>{"can not Delete: " + b});
  EXPECT_EQ(Window->Commands().At(0).LastResult.Status, TFileOpStatus::ContentDiffers);
  EXPECT_TRUE(InResult(b));
}

// A protected folder written with "//" and reached through a folder link:
// the file the result file names by another path is protected all the
// same; its delete command is not taken (and the window says so), nor can
// one be given.
TEST_F(WindowOpenedResultTest, ProtectedFolderWrittenOtherwiseProtectsTheFile) {
  const std::string a = MakeFile("s/a", "same"), kept = MakeFile("p/safe/keep.txt", "same");
  ASSERT_EQ(::symlink((Root + "p/safe").c_str(), (Root + "s/tosafe").c_str()), 0);
  const std::string named = Root + "s/tosafe/keep.txt";
  RegWriteString("ProtectedFolders", QString::fromStdString(EncodeFolderList({Root + "p//safe"})));
  Open();
  ASSERT_EQ(Window->UserSettings().Protected().Folders(), std::vector<std::string>{Root + "p//safe"});
  OpenResult(Crafted({a, named}, {named}));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesResultProtectedCommands", 1), "1") + "\n\n" +
                                         DisplayPath(named)});
  EXPECT_TRUE(Lines().empty());
  Dialogs.Shown.clear();
  EXPECT_TRUE(FileIndex(named).data(Qt::ToolTipRole).toString().contains(Text("ProtectedHint")));

  ClickFile(named);
  Click(Window->btnResultDelete);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileProtected")});
  EXPECT_TRUE(Lines().empty());
  // The other file may go: the protected one keeps the content.
  Dialogs.Shown.clear();
  ClickFile(a);
  Click(Window->btnResultDelete);
  Click(Window->btnResultRun);
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(ReadAll(kept), "same");
}

// A path not written plainly refuses the whole file, naming the path; one
// file under two names is listed once, and the window says so.
TEST_F(WindowOpenedResultTest, PathsNotPlainAndOneFileUnderTwoNamesAreTold) {
  const std::string a = MakeFile("s/a", "same"), b = MakeFile("s/b", "same");
  Open();
  const std::string crooked = Root + "s//a";
  const std::string bad = Crafted({crooked, b}, {});
  OpenResult(bad);
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatArgs(Text("mesResultBadPath"), {DisplayPath(bad), DisplayPath(crooked)})});
  EXPECT_EQ(Window->Result().GroupCount(), 0);

  Dialogs.Shown.clear();
  ASSERT_EQ(::symlink((Root + "s").c_str(), (Root + "t").c_str()), 0);
  const std::string again = Root + "t/a";
  OpenResult(Crafted({a, again, b}, {}));
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatMessage1(CountText("mesResultSameFile", 1), "1") + "\n\n" + DisplayPath(again)});
  ASSERT_EQ(Window->Result().GroupCount(), 1);
  EXPECT_EQ(Window->Result().GroupAt(0)->Files.size(), 2u);
}

// Sizes near 2^63: the wasted space of a group and the totals show as the
// largest size rather than wrapping round.
TEST_F(WindowOpenedResultTest, HugeSizesShowWithoutOverflow) {
  Open();
  OpenResult(Crafted({Root + "s/x", Root + "s/y", Root + "s/z"}, {}, kLargestResultSize));
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  const QModelIndex group = Tree()->index(0, TResultTreeModel::WastedColumn);
  EXPECT_EQ(group.data().toString(), Q(FormatSize(INT64_MAX)));
  EXPECT_EQ(Totals(), TotalsFor(INT64_MAX, 0, kLargestResultSize));
}

}  // namespace
