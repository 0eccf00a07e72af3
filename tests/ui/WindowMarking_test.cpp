// The automatic marking dialog, opened from the real main window.

#include <algorithm>
#include <set>

#include "ui/ResultWindowFixture.h"

namespace {

using TPaths = std::set<std::string>;

// Drives the automatic marking dialog through the main window's own controls and judges it by the
// command lines it leaves behind. A test creates files, searches them, opens the dialog with
// WithMarkingDialog, whose callback works the controls and closes it, and then reads the lines
// back through Lines or Deleted. Command lines stay from one dialog to the next, so a test that
// opens it repeatedly must call CancelAll wherever lines may remain. Answers and folders for the
// window's questions are queued in Dialogs before the click that asks for them.
class WindowMarkingTest : public ResultWindowTest {
 protected:
  // The files that have a delete line, and every line.
  TPaths Deleted() const {
    // A set drops order and repeats, so tests that care about the order of the commands compare
    // Lines() directly.
    TPaths deleted;
    for (const std::string& line : Lines()) {
      // rfind with start position 0 can match only at the front, so this is a prefix test. A Move
      // or Copy line fails the test here, though the loop goes on.
      EXPECT_EQ(line.rfind("Delete: ", 0), 0u) << line;
      // "Delete: " is 8 characters long; what follows is the path.
      deleted.insert(line.substr(8));
    }
    return deleted;
  }
  void CancelAll() {
    // Without lines nothing is clicked, and no unused answer stays queued for a later question.
    if (Lines().empty()) return;
    Dialogs.Answers = {true};
    Click(Window->btnResultCancelAll);
  }
};

TEST_F(WindowMarkingTest, WithoutAResultTheDialogDoesNotOpen) {
  TfrmMain& w = Open();
  Click(w.btnResultAutoSelect);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotResult")});
  // The dialog must not even exist as a hidden child of the window.
  EXPECT_EQ(w.findChild<TMarkingDialog*>("frmFilterResult"), nullptr);
}

TEST_F(WindowMarkingTest, OpensWithItsDefaultsEveryTimeAndCancelChangesNothing) {
  MakeFile("a/1", "same");
  MakeFile("b&c/2", "same");
  TfrmMain& w = Open();
  AddFolder(Root + "b&c/");
  SearchRoot(Root + "a/");
  // Run at both openings. The first visit changes the folder and the subfolder box before
  // cancelling, so the second run shows that neither is carried over.
  const auto checkDefaults = [&](TMarkingDialog& d) {
    EXPECT_EQ(d.windowTitle(), Text("AutomaticMarkerFormCaption"));
    EXPECT_EQ(d.btnOk->text(), Text("ButtonOK"));
    EXPECT_EQ(d.btnCancel->text(), Text("ButtonCancel"));
    EXPECT_EQ(d.rbtAllWithoutOne->text(), Text("AutomaticMarkerAllWithoutOne"));
    EXPECT_EQ(d.rbtAllDir->text(), Text("AutomaticMarkerAllDir"));
    EXPECT_EQ(d.cbxSubDir->text(), Text("AutomaticMarkerSubDir"));
    EXPECT_EQ(d.btnDirSel->text(), ">>");
    EXPECT_EQ(d.btnDirMenu->text(), ">");
    EXPECT_TRUE(d.rbtAllWithoutOne->isChecked());
    EXPECT_FALSE(d.rbtAllDir->isChecked());
    EXPECT_TRUE(d.cbxSubDir->isChecked());
    EXPECT_EQ(d.edtDir->text(), "");
    EXPECT_TRUE(d.btnOk->isDefault());
    // The menu lists the search folders in list order; "&" shows as itself.
    QStringList items;
    // In an action's text a single "&" marks a shortcut letter and "&&" stands for a plain one, so
    // "b&&c/" is turned back into "b&c/" before comparing.
    for (QAction* a : d.mnuPath->actions()) items << a->text().replace("&&", "&");
    EXPECT_EQ(items, (QStringList{Q(Root + "a/"), Q(Root + "b&c/")}));
  };
  WithMarkingDialog([&](TMarkingDialog& d) {
    checkDefaults(d);
    d.edtDir->setText(Q(Root + "a/"));
    d.cbxSubDir->click();
    Click(d.btnCancel);
  });
  EXPECT_TRUE(Lines().empty());
  WithMarkingDialog([&](TMarkingDialog& d) {
    checkDefaults(d);
    d.edtDir->setText(Q(Root + "a/"));
    d.close();  // closing the window is cancelling
  });
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(w.findChild<TMarkingDialog*>("frmFilterResult"), nullptr);  // freed on closing
}

TEST_F(WindowMarkingTest, AllButTheFirstOfEachGroup) {
  MakeFile("s/a1", std::string(30, 'a'));
  MakeFile("s/a2", std::string(30, 'a'));
  MakeFile("s/b1", std::string(20, 'b'));
  MakeFile("s/b2", std::string(20, 'b'));
  MakeFile("s/b3", std::string(20, 'b'));
  MakeFile("s/c1", std::string(10, 'c'));
  MakeFile("s/c2", std::string(10, 'c'));
  TfrmMain& w = SearchRoot(Root + "s/");
  // Leave the last group with a single file.
  ClickFile(Groups()[2][0]);
  Click(w.btnResultDelete);
  Click(w.btnResultRun);
  // Read only after the run, because the run removed a file from the last group.
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 3u);
  ASSERT_EQ(groups[2].size(), 1u);

  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  // Lines come in group order, and within a group in file order: one for the group of two, two for
  // the group of three, none for the file left alone.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + groups[0][1], "Delete: " + groups[1][1],
                                               "Delete: " + groups[1][2]}));
  EXPECT_EQ(CurrentLine(), 2);
  EXPECT_FALSE(Bold(groups[0][0]));
  EXPECT_TRUE(Bold(groups[1][2]));
  EXPECT_FALSE(Bold(groups[2][0]));
  // What is left is 2 x 30 + 3 x 20 + 10 = 130 bytes; marked are one file of 30 and two of 20, so
  // 70; one file of each group makes 30 + 20 + 10 = 60.
  EXPECT_EQ(Totals(), TotalsFor(60 + 60 + 10, 30 + 40, 60));

  // A second time adds nothing.
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  // Files that already have a command are passed over silently, without the message of refusals
  // that the Delete button gives.
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(WindowMarkingTest, FilesWithACommandKeepItAndTheFirstIsSkippedWhateverItHas) {
  for (int i = 1; i <= 4; ++i) MakeFile("s/f" + std::to_string(i), "four of a kind");
  const std::string dest = Folder("dest");
  TfrmMain& w = SearchRoot(Root + "s/");
  const std::vector<std::string> files = Groups()[0];
  ASSERT_EQ(files.size(), 4u);
  // One folder for the Move and one for the Copy, taken in that order.
  Dialogs.Folders = {dest, dest};
  ClickFile(files[0]);
  Click(w.btnResultMove);
  ClickFile(files[1]);
  Click(w.btnResultCopy);
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  // The first file is passed over by its position, although it is to be moved away; the second
  // file does not take its place as the one to skip.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Move: " + files[0] + "->" + dest,
                                               "Copy: " + files[1] + "->" + dest,
                                               "Delete: " + files[2], "Delete: " + files[3]}));
  EXPECT_EQ(CurrentLine(), 3);
}

struct TFolderCase {
  const char* Typed;  // after Root + "s/"; "-" for an empty field
  bool SubDirs;
  TPaths Expected;    // relative to Root + "s/"
};

TEST_F(WindowMarkingTest, AllInAFolderComparesBytesAndFollowsTheSubfolderBox) {
  // Equal content puts all six in one group. "Database" and "Data2" begin like "Data", so a bare
  // prefix comparison would wrongly take them in.
  for (const char* f : {"Data/a", "Data/Old/b", "Database/c", "Data2/d",
                        "\xc3\xa4pfel/e",  // "äpfel"
                        "other/f"})
    MakeFile(std::string("s/") + f, "one content for all");
  TfrmMain& w = SearchRoot(Root + "s/");
  const TFolderCase cases[] = {
      {"Data/", true, {"Data/a", "Data/Old/b"}},
      {"Data/", false, {"Data/a"}},
      {"Data/Old/", true, {"Data/Old/b"}},
      // Letter case matters: another case is another folder.
      {"DATA/", true, {}},
      {"data/old/", true, {}},
      // Without its separator a folder is still that folder, not every
      // name that begins alike ("Data2", "Database").
      {"Data", true, {"Data/a", "Data/Old/b"}},
      {"Data", false, {"Data/a"}},
      {"\xc3\x84PFEL/", false, {}},  // "ÄPFEL/"
      {"\xc3\xa4pfel/", false, {"\xc3\xa4pfel/e"}},
      {"", true, {"Data/a", "Data/Old/b", "Database/c", "Data2/d", "\xc3\xa4pfel/e", "other/f"}},
      {"", false, {}},
      {"-", true, {}},
      {"nowhere/", true, {}},
  };
  int cancelled = 0;
  for (const TFolderCase& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + (c.SubDirs ? " with subfolders" : ""));
    // Counts the questions CancelAll is about to cause. Seven rows leave lines and each has a row
    // after it, so seven confirmations are expected at the end.
    cancelled += !Lines().empty();
    CancelAll();
    WithMarkingDialog([&](TMarkingDialog& d) {
      // An empty Typed still enters the search folder itself, which covers all six files; only "-"
      // leaves the field untouched.
      if (std::string(c.Typed) != "-") d.edtDir->setText(Q(Root + "s/" + c.Typed));
      d.rbtAllDir->click();
      // The box starts ticked in each new dialog, so one click unticks it.
      if (!c.SubDirs) d.cbxSubDir->click();
      Click(d.btnOk);
    });
    TPaths expected;
    for (const std::string& f : c.Expected) expected.insert(Root + "s/" + f);
    // All six are one group: its first file keeps the copy.
    if (expected.size() == 6) expected.erase(Groups()[0][0]);
    EXPECT_EQ(Deleted(), expected);
    if (!expected.empty()) {
      // The last line added becomes the current one: with five deletes, the index is 4.
      EXPECT_EQ(CurrentLine(), int(expected.size()) - 1);
    }
  }
  EXPECT_EQ(Dialogs.Texts(), QStringList(cancelled, Text("mesWantResultCancledAll")));
  (void)w;
}

TEST_F(WindowMarkingTest, TypingOrChoosingAFolderSelectsThatMode) {
  MakeFile("s/Data/a", "x");
  MakeFile("s/Data/b", "x");
  MakeFile("s/kept", "x");  // the copy that stays
  TfrmMain& w = SearchRoot(Root + "s/");
  WithMarkingDialog([&](TMarkingDialog& d) {
    // One typed character is enough to switch the mode, without a click on the radio button.
    QTest::keyClicks(d.edtDir, "/");
    EXPECT_TRUE(d.rbtAllDir->isChecked());
    Click(d.btnCancel);
  });

  // The folder button: cancelled, it changes nothing; confirmed, the folder
  // comes with a separator and becomes the window's last folder.
  Dialogs.Folders = {std::nullopt, Root + "s/Data"};
  WithMarkingDialog([&](TMarkingDialog& d) {
    QTest::mouseClick(d.btnDirSel, Qt::LeftButton);
    EXPECT_EQ(d.edtDir->text(), "");
    EXPECT_TRUE(d.rbtAllWithoutOne->isChecked());
    QTest::mouseClick(d.btnDirSel, Qt::LeftButton);
    EXPECT_EQ(d.edtDir->text(), Q(Root + "s/Data/"));
    EXPECT_TRUE(d.rbtAllDir->isChecked());
    d.cbxSubDir->click();
    Click(d.btnOk);
  });
  EXPECT_EQ(Deleted(), (TPaths{Root + "s/Data/a", Root + "s/Data/b"}));
  // The remembered folder is the one picked, without the separator added in the field.
  EXPECT_EQ(w.LastFolder, Root + "s/Data");
  // The cancelled picker left no folder behind, so the second one also started from nothing.
  EXPECT_EQ(Dialogs.FolderStarts, (QStringList{"", ""}));
  // The next picker starts there.
  Dialogs.Folders = {std::nullopt};
  WithMarkingDialog([&](TMarkingDialog& d) { QTest::mouseClick(d.btnDirSel, Qt::LeftButton); });
  EXPECT_EQ(Dialogs.FolderStarts.last(), Q(Root + "s/Data"));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(WindowMarkingTest, TheMenuOffersTheSearchFoldersByTheirOwnBytes) {
  const std::string amp = MakeRaw("m&n/1", "menu content");
  const std::string latin = MakeRaw("r\xe9/2", "menu content");  // not UTF-8
  const std::string below = MakeRaw("r\xe9/sub/3", "menu content");
  TfrmMain& w = Open();
  AddFolder(Root + "m&n/");
  SearchRoot(Root + "r\xe9/");
  // Makes sure the folder whose name is not UTF-8 was searched too; the marking below depends on
  // it.
  ASSERT_EQ(w.Result().FileCount(), 3);

  // Chooses a menu item as a user would, by clicking at its place in the open menu. An ASSERT in
  // here leaves only this lambda, not the test.
  const auto pick = [&](TMarkingDialog& d, int item) {
    QTest::mouseClick(d.btnDirMenu, Qt::LeftButton);
    ASSERT_TRUE(d.mnuPath->isVisible());
    QAction* action = d.mnuPath->actions().value(item);
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(d.mnuPath, Qt::LeftButton, {}, d.mnuPath->actionGeometry(action).center());
    EXPECT_FALSE(d.mnuPath->isVisible());
    EXPECT_TRUE(d.rbtAllDir->isChecked());
  };
  WithMarkingDialog([&](TMarkingDialog& d) {
    pick(d, 0);
    EXPECT_EQ(d.edtDir->text(), Q(Root + "m&n/"));
    Click(d.btnOk);
  });
  EXPECT_EQ(Deleted(), TPaths{amp});

  CancelAll();
  WithMarkingDialog([&](TMarkingDialog& d) {
    pick(d, 1);
    EXPECT_EQ(d.edtDir->text(), DisplayPath(Root + "r\xe9/"));
    // Without this click the file in sub/ would be marked as well.
    d.cbxSubDir->click();
    Click(d.btnOk);
  });
  EXPECT_EQ(Deleted(), TPaths{latin});

  // The field means what it shows: an edited or typed "\xE9" is that byte.
  CancelAll();
  WithMarkingDialog([&](TMarkingDialog& d) {
    pick(d, 1);
    // The text in front of "sub/" holds the byte in its displayed form and must still lead to the
    // real folder after the edit.
    d.edtDir->setText(d.edtDir->text() + "sub/");
    Click(d.btnOk);
  });
  EXPECT_EQ(Deleted(), TPaths{below});
  CancelAll();
  WithMarkingDialog([&](TMarkingDialog& d) {
    d.edtDir->setText(Q(Root) + "r\\XE9/");  // an upper-case "\X" is no escape
    Click(d.btnOk);
  });
  EXPECT_TRUE(Lines().empty());
  // No CancelAll is needed here, since the dialog before left no lines.
  WithMarkingDialog([&](TMarkingDialog& d) {
    d.edtDir->setText(Q(Root) + "r\\xe9/");
    Click(d.btnOk);
  });
  // The subfolder box is ticked again in the new dialog, so both files are marked; the one in m&n/
  // remains as the group's copy.
  EXPECT_EQ(Deleted(), (TPaths{latin, below}));

  // Files go first, then the folders from the innermost out, because rmdir removes only empty
  // folders.
  for (const std::string& f : {latin, below}) ::unlink(f.c_str());
  ::rmdir((Root + "r\xe9/sub").c_str());
  ::rmdir((Root + "r\xe9").c_str());
}

}  // namespace
