// Commands given to a selection of several lines never leave a group
// without a copy in place: the file the group keeps is left out, and the
// message of refused files says so.

#include "results/FileOperations.h"
#include "settings/ProtectedFolders.h"
#include "settings/SettingsStore.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowSelectionKeepsACopyTest : public ResultWindowTest {
 protected:
  // Three copies of one file and two of another.
  TfrmMain& SearchTwoGroups() {
    for (int i = 0; i < 3; ++i) MakeFile("s/a" + std::to_string(i), std::string(3000, 'a'));
    for (int i = 0; i < 2; ++i) MakeFile("s/b" + std::to_string(i), std::string(1000, 'b'));
    return SearchRoot(Root + "s/");
  }
  // Both group lines selected.
  void SelectBothGroups() {
    ClickGroup(0);
    ClickWith(Tree()->index(1, 0), Qt::ControlModifier);
  }
  QString KeptMessage(int refused, int kept) const {
    QString text = FormatMessage1(CountText("mesSomeFilesRefused", refused), QString::number(refused)) + "\n" +
                   Text("mesCopyKept") + " (" + QString::number(kept) + ")";
    return text;
  }
};

// Each command that changes files leaves the first file of each group
// alone; a copy changes none and takes every file.
TEST_F(WindowSelectionKeepsACopyTest, TwoGroupLinesKeepTheFirstFileOfEachGroup) {
  const struct {
    const char* Button;
    const char* Word;
    bool Folder;
  } cases[] = {
      {"btnResultDelete", "Delete", false},
      {"btnResultRemove", "Move", true},
      {"btnResultLink", "Link", false},
      {"btnResultClone", "Clone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    TfrmMain& w = SearchTwoGroups();
    const auto groups = Groups();
    const std::string to = Folder("to") + "/";
    if (c.Folder) Dialogs.Folders = {to};
    SelectBothGroups();
    Click(w.findChild<QPushButton*>(c.Button));
    std::vector<std::string> expected;
    for (const auto& group : groups)
      for (size_t f = 1; f < group.size(); ++f)
        expected.push_back(std::string(c.Word) + ": " + group[f] +
                           (c.Folder ? "->" + to : std::string(c.Word) == "Delete" ? "" : "->" + group[0]));
    EXPECT_FALSE(Bold(groups[0][0]));
    EXPECT_FALSE(Bold(groups[1][0]));
    // Where the file system cannot clone, no clone is queued, and the
    // message says why.
    if (std::string(c.Word) == "Clone" &&
        CheckClonePossible(groups[0][1], groups[0][0]) != TCloneCheck::Possible) {
      EXPECT_TRUE(Lines().empty());
      EXPECT_EQ(Dialogs.Texts(), QStringList{KeptMessage(5, 2) + "\n" + Text("mesCloneNotPossible") + " (3)"});
    } else {
      EXPECT_EQ(Lines(), expected);
      EXPECT_EQ(Dialogs.Texts(), QStringList{KeptMessage(2, 2)});
    }
    CloseWindow();
    Dialogs.Shown.clear();
  }

  TfrmMain& w = SearchTwoGroups();
  Dialogs.Folders = {Folder("copies") + "/"};
  SelectBothGroups();
  Click(w.btnResultCopy);
  EXPECT_EQ(Lines().size(), 5u);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// Where a copy stays anyway, nothing is left out: a file that is not
// selected, one with a copy or move command, a protected one. Where the
// files that would stay already have commands, the first selected file is
// the one kept.
TEST_F(WindowSelectionKeepsACopyTest, NothingIsLeftOutWhereACopyStaysAnyway) {
  TfrmMain& w = SearchTwoGroups();
  const auto groups = Groups();
  // A copy command in the first group, a delete in the second.
  Dialogs.Folders = {Folder("copies") + "/"};
  ClickFile(groups[0][0]);
  Click(w.btnResultCopy);
  ClickFile(groups[1][0]);
  Click(w.btnResultDelete);
  Dialogs.Shown.clear();
  SelectBothGroups();
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Copy: " + groups[0][0] + "->" + Root + "copies/",
                                               "Delete: " + groups[1][0], "Delete: " + groups[0][1],
                                               "Delete: " + groups[0][2]}));
  EXPECT_FALSE(Bold(groups[1][1]));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesSomeFilesRefused", 3), "3") + "\n" +
                                         Text("mesPathIsUsed") + " (2)" + "\n" + Text("mesCopyKept") + " (1)"});
}

// A protected file stays, so its group needs no other file kept.
TEST_F(WindowSelectionKeepsACopyTest, AProtectedFileKeepsItsGroupsCopy) {
  for (int i = 0; i < 3; ++i) MakeFile("s/a" + std::to_string(i), std::string(3000, 'a'));
  for (int i = 0; i < 2; ++i) MakeFile("s/b" + std::to_string(i), std::string(1000, 'b'));
  const std::string safe = MakeFile("safe/a", std::string(3000, 'a'));
  RegWriteString("ProtectedFolders", QString::fromStdString(EncodeFolderList({Root + "safe/"})));
  Open();
  TfrmMain& w = SearchRoot();
  const auto groups = Groups();
  ASSERT_EQ(groups[0].size(), 4u);
  SelectBothGroups();
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines().size(), 4u);
  for (const std::string& file : groups[0]) EXPECT_EQ(Bold(file), file != safe) << file;
  EXPECT_FALSE(Bold(groups[1][0]));
  EXPECT_TRUE(Bold(groups[1][1]));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesSomeFilesRefused", 2), "2") + "\n" +
                                         Text("mesFileProtected") + " (1)" + "\n" + Text("mesCopyKept") + " (1)"});
}

}  // namespace
