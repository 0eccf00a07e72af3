// The safety net through the real window: the trash, the last look before
// a run, undo (also after a restart), hard links, protected folders and
// keep rules, driven by clicks on the named controls with scripted answers.
#include <QListWidget>
#include <QSettings>

#include "results/RunJournal.h"
#include "settings/ProtectedFolders.h"
#include "ui/ResultWindowFixture.h"
#include "ui/SettingsPage.h"

namespace {

class WindowSafetyTest : public ResultWindowTest {
 protected:
  TSettingsPage& SettingsPage() { return *Window->findChild<TSettingsPage*>("tbsSetting"); }
  QPushButton* ResultButton(const char* name) { return Window->findChild<QPushButton*>(name); }
  void Run() { Click(Window->findChild<QPushButton*>("btnResultRun")); }
};

TEST_F(WindowSafetyTest, DeleteGoesToTheTrashAndUndoBringsItBackAfterARestart) {
  const std::string a = MakeFile("a/1", "same"), b = MakeFile("b/1", "same");
  SearchRoot();
  ClickFile(b);
  Click(Window->btnResultDelete);
  Run();
  EXPECT_FALSE(Exists(b));
  EXPECT_EQ(ReadAll(HomeTrashFolder() + "/files/1"), "same");

  // A new window, as after a restart, undoes the run from its journal.
  CloseWindow();
  Open();
  Dialogs.Answers = {true};
  Click(ResultButton("btnResultUndo"));
  EXPECT_EQ(ReadAll(b), "same");
  EXPECT_EQ(Dialogs.Texts(), (QStringList{FormatMessage1(CountText("mesWantUndo", 1), "1"),
                                          FormatMessage1(CountText("mesUndoDone", 1), "1")}));
  Dialogs.Shown.clear();
  Click(ResultButton("btnResultUndo"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNothingToUndo")});
  EXPECT_TRUE(Exists(a));
}

TEST_F(WindowSafetyTest, DeletingForGoodIsASettingAndTheRunAsksFirst) {
  MakeFile("a/1", "same");
  const std::string b = MakeFile("b/1", "same");
  Open();
  SettingsPage().cbxDeletePermanently->setChecked(true);
  SettingsPage().cbxAskBeforeRun->setChecked(true);
  SearchRoot();
  ClickFile(b);
  Click(Window->btnResultDelete);
  Dialogs.Answers = {false};  // No leaves everything as it is
  Run();
  EXPECT_TRUE(Exists(b));
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text,
            FormatArgs(Text("mesRunSummary"), {"0", "1", "0", "0", "0", "0", "4"}));
  Dialogs.Answers = {true};
  Run();
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(Exists(HomeTrashFolder() + "/files/1"));
}

// Deleting every copy for good asks in its own words, No the default; undo
// says what it cannot take back before it asks, and does not ask when
// nothing else is left.
TEST_F(WindowSafetyTest, DeletingEveryCopyForGoodIsToldAsSuchAndUndoSaysItCannotBringThemBack) {
  const std::string a = MakeFile("a/1", "same"), b = MakeFile("b/1", "same");
  const std::string c = MakeFile("a/2", "other"), d = MakeFile("b/2", "other");
  Open();
  SettingsPage().cbxDeletePermanently->setChecked(true);
  SettingsPage().cbxAskBeforeRun->setChecked(false);
  SearchRoot();
  for (const std::string& file : {a, b}) {
    ClickFile(file);
    Click(Window->btnResultDelete);
  }
  Dialogs.Shown.clear();
  Run();  // no answer scripted: the default, No
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatArgs(CountText("mesRunDestroysForGood", 1), {"1", "2"})});

  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Run();
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  Dialogs.Shown.clear();
  Click(ResultButton("btnResultUndo"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesUndoForGoodLost", 2), "2")});

  // Deleted for good beside a move: said, then asked for the rest.
  const std::string moved = Root + "moved";
  ASSERT_EQ(::mkdir(moved.c_str(), 0755), 0);
  ClickFile(c);
  Click(Window->btnResultDelete);
  Dialogs.Folders = {moved};
  ClickFile(d);
  Click(ResultButton("btnResultRemove"));
  Dialogs.Shown.clear();
  Run();
  ASSERT_FALSE(Exists(c));
  ASSERT_TRUE(Exists(moved + "/2"));
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Click(ResultButton("btnResultUndo"));
  ASSERT_GE(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, FormatMessage1(CountText("mesUndoForGoodLost", 1), "1") + "\n\n" +
                                       FormatMessage1(CountText("mesWantUndo", 1), "1"));
  EXPECT_TRUE(Exists(d));
}

TEST_F(WindowSafetyTest, HardLinkThroughTheButtonAndItsUndo) {
  const std::string a = MakeFile("a/1", "same"), b = MakeFile("b/1", "same");
  SearchRoot();
  ClickFile(b);
  Click(ResultButton("btnResultLink"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Link: " + b + "->" + a});
  Run();
  struct stat sa {}, sb {};
  ASSERT_EQ(::stat(a.c_str(), &sa), 0);
  ASSERT_EQ(::stat(b.c_str(), &sb), 0);
  EXPECT_EQ(sa.st_ino, sb.st_ino);
  Dialogs.Answers = {true};
  Click(ResultButton("btnResultUndo"));
  ASSERT_EQ(::stat(b.c_str(), &sb), 0);
  EXPECT_NE(sa.st_ino, sb.st_ino);
  EXPECT_EQ(ReadAll(b), "same");
}

TEST_F(WindowSafetyTest, ProtectedFoldersAreNeverChanged) {
  const std::string a = MakeFile("a/1", "same"), b = MakeFile("safe/1", "same"), c = MakeFile("c/1", "same");
  Open();
  Dialogs.Folders = {Root + "safe"};
  Click(SettingsPage().btnProtectedAdd);
  ASSERT_EQ(SettingsPage().lbxProtected->count(), 1);
  EXPECT_EQ(Window->UserSettings().Protected().Folders(), std::vector<std::string>{Root + "safe/"});
  EXPECT_EQ(QSettings("Harlowick Soft", "Quillmere 1.2").value("ProtectedFolders").toString().toStdString(),
            EncodeFolderList({Root + "safe/"}));
  SearchRoot();
  EXPECT_TRUE(FileIndex(b).data(Qt::ToolTipRole).toString().contains(Text("ProtectedHint")));
  EXPECT_FALSE(FileIndex(a).data(Qt::ToolTipRole).toString().contains(Text("ProtectedHint")));

  for (QPushButton* button : {Window->btnResultDelete, ResultButton("btnResultLink"), ResultButton("btnResultClone")}) {
    Dialogs.Shown.clear();
    ClickFile(b);
    Click(button);
    EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileProtected")});
  }
  EXPECT_TRUE(Lines().empty());
  // The marking dialog passes it over: the shortest path keeps another file.
  WithMarkingDialog([&](TMarkingDialog& d) {
    d.rbtKeepShortest->setChecked(true);
    Click(d.btnOk);
  });
  EXPECT_FALSE(Bold(b));
  EXPECT_EQ(Lines().size(), 1u);
  // A link shares the protected file.
  Window->Commands().Clear();
  ClickFile(a);
  Click(ResultButton("btnResultLink"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Link: " + a + "->" + b});
  Run();
  EXPECT_EQ(ReadAll(b), "same");
  EXPECT_TRUE(Exists(c));
}

}  // namespace
