// Several files selected at once in the result tree: Delete, Move, Copy and
// Cancel act on each, with the refusals summed up in one message.

#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowManyFilesTest : public ResultWindowTest {
 protected:
  // Four copies of one file and two of another.
  TfrmMain& SearchTwoGroups() {
    for (int i = 0; i < 4; ++i) MakeFile("s/a" + std::to_string(i), std::string(3000, 'a'));
    for (int i = 0; i < 2; ++i) MakeFile("s/b" + std::to_string(i), std::string(1000, 'b'));
    return SearchRoot(Root + "s/");
  }
};

TEST_F(WindowManyFilesTest, DeleteActsOnEachSelectedFileAndSumsUpTheRefusals) {
  TfrmMain& w = SearchTwoGroups();
  const auto groups = Groups();
  ClickFile(groups[0][1]);
  Click(w.btnResultDelete);
  // A range over three files of which one already has a command.
  ClickFile(groups[0][0]);
  ClickWith(FileIndex(groups[0][2]), Qt::ShiftModifier);
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + groups[0][1], "Delete: " + groups[0][0],
                                               "Delete: " + groups[0][2]}));
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text,
            FormatMessage1(CountText("mesSomeFilesRefused", 1), "1") + "\n" + Text("mesPathIsUsed") + " (1)");
  EXPECT_EQ(Totals(), TotalsFor(4 * 3000 + 2 * 1000, 3 * 3000, 4000));
  // The last file of the group with the rest: it is the copy the group keeps.
  Dialogs.Shown.clear();
  ClickFile(groups[0][0]);
  ClickWith(FileIndex(groups[0][3]), Qt::ShiftModifier);
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_FALSE(Bold(groups[0][3]));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesSomeFilesRefused", 4), "4") + "\n" +
                                         Text("mesPathIsUsed") + " (3)\n" + Text("mesCopyKept") + " (1)"});
}

TEST_F(WindowManyFilesTest, AGroupLineSelectsItsFilesAndOneFolderServesAMove) {
  TfrmMain& w = SearchTwoGroups();
  const auto groups = Groups();
  const std::string to = Folder("to") + "/";
  // A group's line alone is no file, as ever.
  ClickGroup(1);
  Click(w.btnResultDelete);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotSelectedPath")});
  Dialogs.Shown.clear();
  // With another line it stands for its files, each taken once; the
  // group keeps its first file in place.
  ClickWith(FileIndex(groups[1][1]), Qt::ControlModifier);
  Dialogs.Folders.push_back(to);
  Click(w.btnResultMove);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Move: " + groups[1][1] + "->" + to}));
  EXPECT_EQ(Dialogs.FolderStarts.size(), 1u);
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesSomeFilesRefused", 1), "1") + "\n" +
                                         Text("mesCopyKept") + " (1)"});

  // The folder picker cancelled: nothing is added.
  ClickFile(groups[0][0]);
  ClickWith(FileIndex(groups[0][1]), Qt::ControlModifier);
  Click(w.btnResultCopy);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(WindowManyFilesTest, CancelTakesBackTheCommandsOfTheSelectedFiles) {
  TfrmMain& w = SearchTwoGroups();
  const auto groups = Groups();
  for (const std::string& f : {groups[0][0], groups[0][2], groups[1][1]}) {
    ClickFile(f);
    Click(w.btnResultDelete);
  }
  ClickFile(groups[0][0]);
  ClickWith(FileIndex(groups[1][1]), Qt::ControlModifier);
  Click(w.btnResultCancel);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + groups[0][2]});
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_FALSE(Bold(groups[1][1]));
}

TEST_F(WindowManyFilesTest, TheFilterLimitsWhatAGroupLineStandsFor) {
  TfrmMain& w = SearchTwoGroups();
  const auto groups = Groups();
  const std::string name = groups[0][1].substr(groups[0][1].rfind('/') + 1);
  QTest::keyClicks(w.findChild<QLineEdit*>("edtResultFilter"), QString::fromStdString(name));
  ClickFile(groups[0][1]);
  ClickWith(Tree()->index(0, 0), Qt::ControlModifier);
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + groups[0][1]});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
