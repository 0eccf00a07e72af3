// Behaviours of the window that once differed from what the program means
// to do, each driven through the real window.

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "ui/ResultWindowFixture.h"
#include "ui/WindowPump.h"

namespace {

class WindowBehaviourTest : public ResultWindowTest {
 protected:
  // Two groups under s/: "one" (a1, b1) and "two" (a2, b2).
  TfrmMain& SearchTwoGroups() {
    A1 = MakeFile("s/a/one", std::string(300, 'o'));
    B1 = MakeFile("s/b/one", std::string(300, 'o'));
    A2 = MakeFile("s/a/two", std::string(200, 't'));
    B2 = MakeFile("s/b/two", std::string(200, 't'));
    return SearchRoot(Root + "s/");
  }
  void Delete(const std::string& path) {
    ClickFile(path);
    Click(Window->btnResultDelete);
  }
  std::vector<int> SelectedLines() const {
    std::vector<int> rows;
    for (const QModelIndex& i : Window->lbxResultEdit->selectionModel()->selectedRows())
      rows.push_back(i.row());
    return rows;
  }
  std::string A1, B1, A2, B2;
};

// Emptying the size field means no limit, for the search and for what is
// stored, as any text that is not a number does.
TEST_F(WindowBehaviourTest, ABlankSizeFieldMeansNoLimit) {
  MakeFile("small1", "tiny");
  MakeFile("small2", "tiny");
  TfrmMain& w = Open();
  AddFolder(Root);
  w.edtMinSize->setValue(100);
  w.edtMinSize->setFocus();
  QTest::keyClick(w.edtMinSize, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w.edtMinSize, Qt::Key_Backspace);
  ASSERT_EQ(w.edtMinSize->text(), "");
  EXPECT_EQ(w.edtMinSize->value(), 0);
  Click(w.btnFind);
  EXPECT_EQ(w.Result().GroupCount(), 1);
  CloseWindow();
  EXPECT_EQ(ReadStringSetting("LastParam", ""), QString::fromStdString(Root + ";>"));
}

// Cancel takes the selected line and leaves no line selected, so a second
// Cancel says there is nothing to cancel instead of taking a neighbour.
TEST_F(WindowBehaviourTest, CancelLeavesNoLineSelected) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(A2);
  Delete(B2);
  ClickLine(1);
  Click(w.btnResultCancel);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + A1, "Delete: " + B2}));
  EXPECT_TRUE(SelectedLines().empty());
  Click(w.btnResultCancel);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommandsCancled")});
  EXPECT_FALSE(Bold(A2));
  EXPECT_TRUE(Bold(A1));
  EXPECT_TRUE(Bold(B2));
}

// A double-click on a marked file cancels its command the same way.
TEST_F(WindowBehaviourTest, ADoubleClickThatCancelsLeavesNoLineSelected) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(B2);
  DoubleClickFile(B2);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + A1});
  EXPECT_TRUE(SelectedLines().empty());
  Click(w.btnResultCancel);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommandsCancled")});
}

TEST_F(WindowBehaviourTest, ADoubleClickOnAnEmptyResultSaysThereIsNone) {
  TfrmMain& w = Open();
  w.pgcMain->setCurrentWidget(w.tbsResult);
  Settle();
  QTest::mouseDClick(w.trvResult->viewport(), Qt::LeftButton, {},
                     w.trvResult->viewport()->rect().center());
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotResult")});
}

// Moving through the command list with the keyboard moves the tree along.
TEST_F(WindowBehaviourTest, TheKeyboardInTheCommandListMovesTheTree) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(B2);
  ClickLine(0);
  ASSERT_EQ(CurrentFile(), A1);
  w.lbxResultEdit->setFocus();
  QTest::keyClick(w.lbxResultEdit, Qt::Key_Down);
  EXPECT_EQ(CurrentLine(), 1);
  EXPECT_EQ(CurrentFile(), B2);
  QTest::keyClick(w.lbxResultEdit, Qt::Key_Up);
  EXPECT_EQ(CurrentFile(), A1);
}

// With no stored language matching a file, no language is selected and
// every text is the sentinel of no language.
TEST_F(WindowBehaviourTest, TheLanguageBoxSelectsNoneWhenNoLanguageMatches) {
  RegWriteString("Language", "Klingon");
  TfrmMain& w = Open();
  EXPECT_GE(w.cmbLanguage->count(), 2);
  EXPECT_EQ(w.cmbLanguage->currentIndex(), -1);
  EXPECT_EQ(w.btnFind->text(), "+????????+");
}

// A language whose totals text cannot be formatted is shown and reported,
// but not kept as the choice.
TEST_F(WindowBehaviourTest, ALanguageWhoseTotalsCannotBeFormattedIsNotKept) {
  const std::string languages = Root + "lang/";
  QDir().mkpath(Q(languages));
  WriteFile(languages + "English.qln", ReadAll(BuildLanguageFolder() + "English.qln"));
  WriteFile(languages + "Broken.qln", "Language=Broken\nFind=&Go\nLabelTotalSize=%s %d\n");
  TfrmMain& w = Open(languages);
  const int broken = w.cmbLanguage->findText("Broken");
  ASSERT_GE(broken, 0);
  w.cmbLanguage->setCurrentIndex(broken);
  emit w.cmbLanguage->activated(broken);
  EXPECT_EQ(w.btnFind->text(), "&Go");
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
  EXPECT_NE(ReadStringSetting("Language", ""), "Broken");
}

// The last figure of a step is shown even when the window handles events
// only now and then: at the end of each step it always does.
TEST_F(WindowBehaviourTest, TheLastFigureOfAStepIsAlwaysShown) {
  TfrmMain& w = Open();
  for (int i = 0; i < 4; ++i) MakeFile("f" + std::to_string(i), "same");
  AddFolder(Root);
  w.edtMinSize->setValue(0);
  constexpr int kHour = 3600 * 1000;
  w.FindPump().SetEventInterval(kHour);
  QString shown;
  bool during = false;
  Soon([&] {
    shown = w.lblPercent->text();
    during = !w.btnFind->isEnabled();
  });
  Click(w.btnFind);
  EXPECT_TRUE(during);
  EXPECT_EQ(shown, "100%");

  for (const char* name : {"f1", "f2"}) {
    ClickFile(Root + name);
    Click(w.btnResultDelete);
  }
  w.RunPump().SetEventInterval(kHour);
  Soon([&] {
    shown = w.lblResultPercent->text();
    during = !w.btnResultRun->isEnabled();
  });
  Click(w.btnResultRun);
  EXPECT_TRUE(during);
  EXPECT_EQ(shown, "100%");
}

// Folders the stored parameters cannot keep are named as the window
// closes; the refusal of a folder holding ";" comes in the language,
// here Russian.
TEST_F(WindowBehaviourTest, FoldersTheStoredParametersCannotKeepAreNamed) {
  const std::string odd = MakeRaw("caf\xe9/x", "x");
  const std::string oddFolder = odd.substr(0, odd.size() - 1);
  const std::string semicolon = Folder("a;b");
  TfrmMain& w = Open();
  const int russian = w.cmbLanguage->findText("Русский");
  ASSERT_GE(russian, 0);
  w.cmbLanguage->setCurrentIndex(russian);
  emit w.cmbLanguage->activated(russian);
  AddFolder(Root + "plain/");
  AddFolder(oddFolder);
  ASSERT_TRUE(w.trvDir->SetRoot(Q(Root)));
  QTRY_VERIFY(w.trvDir->SelectPath(Q(semicolon)));
  Click(w.btnAddDir);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesPathNotStorable")});
  Dialogs.Shown.clear();
  const QString told = FormatMessage1(Text("mesFoldersNotKept"), "\n" + DisplayPath(oddFolder));
  CloseWindow();
  EXPECT_EQ(Dialogs.Texts(), QStringList{told});
  EXPECT_EQ(ReadStringSetting("LastParam", ""), Q(Root + "plain/;>"));
}

// Each file dialog offers the name last chosen in it, not in another.
TEST_F(WindowBehaviourTest, EachFileDialogOffersItsOwnLastName) {
  TfrmMain& w = SearchTwoGroups();
  const QString report = Q(Root + "report.txt"), params = Q(Root + "params.qsp"),
                opened = Q(Root + "params.qsp");
  Dialogs.Files = {report, params, opened, std::nullopt, std::nullopt, std::nullopt};
  Click(w.btnResultSaveAs);
  Click(w.btnParamSaveAs);
  Click(w.btnParamOpen);
  Click(w.btnResultSaveAs);
  Click(w.btnParamSaveAs);
  Click(w.btnParamOpen);
  EXPECT_EQ(Dialogs.Filters, (QStringList{"*.txt", "*.qsp", "*.qsp", "*.txt", "*.qsp", "*.qsp"}));
  EXPECT_EQ(Dialogs.FileStarts, (QStringList{"", "", "", report, params, opened}));
}

}  // namespace
