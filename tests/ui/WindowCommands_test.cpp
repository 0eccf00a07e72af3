// File commands through the real main window: adding and cancelling them,
// the tree and the list following each other, and running the list.

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <map>
#include <sys/time.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "results/FileOperations.h"

#include "ui/ResultWindowFixture.h"
#include "support/Immutable.h"

namespace {

// Drives file commands through the real main window and checks four things after each step: the
// command lines, the bold marks in the tree, the totals and the files on disk. A test builds a
// small tree, searches it, adds commands by clicking and then cancels or runs them. Dialogs are
// scripted, so answers and folders have to be queued before the click that asks for them. A run or
// search finishes inside its click, so whatever must happen during it is queued with Soon
// beforehand.
const std::string kOne(300, 'o');
const std::string kTwo(200, 't');

// The two contents differ in size, 300 and 200 bytes, so the totals tell which group a mark
// belongs to.
class WindowCommandsTest : public ResultWindowTest {
 protected:
  // Two groups under s/: "one" (300 bytes, two files) and "two" (200
  // bytes, three files); two empty destination folders beside s/.
  TfrmMain& SearchTwoGroups() {
    A1 = MakeFile("s/a/one", kOne);
    B1 = MakeFile("s/b/one", kOne);
    A2 = MakeFile("s/a/two", kTwo);
    B2 = MakeFile("s/b/two", kTwo);
    C2 = MakeFile("s/c/two", kTwo);
    D1 = Folder("d1");
    D2 = Folder("d2");
    // Only s/ is searched, so the destination folders and whatever a run puts in them stay out of
    // the result.
    TfrmMain& w = SearchRoot(Root + "s/");
    EXPECT_EQ(Window->Result().GroupCount(), 2);
    return w;
  }
  void Delete(const std::string& path) {
    ClickFile(path);
    Click(Window->btnResultDelete);
  }
  // The folder is queued first because the picker opens and is answered inside the click on the
  // button. A command that is refused opens no picker and would leave the entry for the next one.
  void MoveTo(const std::string& path, const std::string& folder) {
    Dialogs.Folders.push_back(folder);
    ClickFile(path);
    Click(Window->btnResultMove);
  }
  void CopyTo(const std::string& path, const std::string& folder) {
    Dialogs.Folders.push_back(folder);
    ClickFile(path);
    Click(Window->btnResultCopy);
  }
  // Returns when the run is over, so the lines after a call see the final state.
  void Run() { Click(Window->btnResultRun); }

  std::string A1, B1, A2, B2, C2, D1, D2;
};

// ---- adding commands ----

TEST_F(WindowCommandsTest, EachButtonWritesItsLineMarksTheFileAndSelectsTheLine) {
  TfrmMain& w = SearchTwoGroups();
  // The figures are all files, marked files and one file per group: 2 * 300 + 3 * 200 = 1200,
  // nothing marked, and 300 + 200 = 500.
  EXPECT_EQ(Totals(), TotalsFor(1200, 0, 500));

  Delete(A1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + A1});
  EXPECT_TRUE(Bold(A1));
  EXPECT_EQ(CurrentLine(), 0);
  EXPECT_EQ(Totals(), TotalsFor(1200, 300, 500));

  MoveTo(B2, D1);
  CopyTo(C2, D2);
  CopyTo(A2, "/");  // the root keeps its separator
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + A1, "Move: " + B2 + "->" + D1,
                                               "Copy: " + C2 + "->" + D2, "Copy: " + A2 + "->/"}));
  EXPECT_EQ(Shown(), (QStringList{Q("Delete: " + A1), Q("Move: " + B2 + "->" + D1),
                                  Q("Copy: " + C2 + "->" + D2), Q("Copy: " + A2 + "->/")}));
  // The line added last becomes the current one, here the fourth.
  EXPECT_EQ(CurrentLine(), 3);
  for (const std::string& f : {A1, B2, C2, A2}) EXPECT_TRUE(Bold(f)) << f;
  EXPECT_FALSE(Bold(B1));
  // Moved and copied files count as marked just like deleted ones: 300 + 3 * 200 = 900.
  EXPECT_EQ(Totals(), TotalsFor(1200, 900, 500));

  // The picker starts empty, then at the folder chosen last.
  EXPECT_EQ(Dialogs.FolderStarts, (QStringList{"", Q(D1), Q(D2)}));
  // The third choice shows up only here, since no fourth picker opened to start from it.
  EXPECT_EQ(w.LastFolder, "/");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(WindowCommandsTest, CommandsAreRefusedWithTheirReason) {
  TfrmMain& w = Open();
  QPushButton* buttons[] = {w.btnResultDelete, w.btnResultMove, w.btnResultCopy};
  // No result yet; the Delete key of the tree says the same.
  for (QPushButton* b : buttons) Click(b);
  QTest::keyClick(w.trvResult, Qt::Key_Delete);
  // Three buttons and one key press give four messages.
  EXPECT_EQ(Dialogs.Texts(), QStringList(4, Text("mesNotResult")));

  // The search also clears the recorded dialogs, so the four messages above do not count below.
  SearchTwoGroups();
  // A group is selected after the search.
  ASSERT_EQ(CurrentFile(), "");
  for (QPushButton* b : buttons) Click(b);
  QTest::keyClick(w.trvResult, Qt::Key_Delete);
  ClickNode(Tree()->index(1, 0), true);  // double-click on a group
  // Three buttons, the Delete key and the double-click: five refusals, all for the same reason.
  EXPECT_EQ(Dialogs.Texts(), QStringList(5, Text("mesNotSelectedPath")));

  Dialogs.Shown.clear();
  Delete(A1);
  for (QPushButton* b : buttons) Click(b);
  // The file still selected is A1, which has its command already. A second command of another kind
  // is refused as well, so a file holds one command at most.
  EXPECT_EQ(Dialogs.Texts(), QStringList(3, Text("mesPathIsUsed")));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + A1});
  EXPECT_TRUE(Dialogs.FolderStarts.isEmpty());  // no picker for a refused command
}

TEST_F(WindowCommandsTest, FolderPickerCancelledAddsNothingAndKeepsLastFolder) {
  TfrmMain& w = SearchTwoGroups();
  MoveTo(A1, D1);
  ASSERT_EQ(w.LastFolder, D1);
  // An empty entry stands for a picker closed without a choice, one for the move and one for the
  // copy.
  Dialogs.Folders = {std::nullopt, std::nullopt};
  ClickFile(B1);
  Click(w.btnResultMove);
  Click(w.btnResultCopy);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_FALSE(Bold(B1));
  EXPECT_EQ(w.LastFolder, D1);
  // The first start belongs to the move of A1. Both cancelled pickers opened at D1, so the first
  // cancel did not disturb the remembered folder.
  EXPECT_EQ(Dialogs.FolderStarts, (QStringList{"", Q(D1), Q(D1)}));
  EXPECT_EQ(Totals(), TotalsFor(1200, 300, 500));
  EXPECT_TRUE(Dialogs.Shown.empty());

  // A last folder that is gone seeds nothing.
  ASSERT_TRUE(QDir(Q(D1)).removeRecursively());
  Dialogs.Folders = {std::nullopt};
  Click(w.btnResultCopy);
  EXPECT_EQ(Dialogs.FolderStarts.last(), "");
}

// ---- cancelling ----

TEST_F(WindowCommandsTest, CancelRemovesTheSelectedLineWhicheverFileIsSelected) {
  TfrmMain& w = SearchTwoGroups();
  // With an empty list, Cancel only shows a message.
  Click(w.btnResultCancel);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommandsCancled")});

  Delete(A1);
  Delete(B2);
  ClickLine(0);
  ClickFile(C2);  // a file without a command: the list keeps its line
  ASSERT_EQ(CurrentLine(), 0);
  Click(w.btnResultCancel);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + B2});
  EXPECT_FALSE(Bold(A1));
  EXPECT_TRUE(Bold(B2));
  // Of the 500 marked bytes, the 300 of A1 are released and the 200 of B2 stay.
  EXPECT_EQ(Totals(), TotalsFor(1200, 200, 500));
}

TEST_F(WindowCommandsTest, CancelAllAsksAndOnYesUnmarksEverything) {
  TfrmMain& w = SearchTwoGroups();
  Click(w.btnResultCancelAll);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommandsCancledAll")});

  Delete(A1);
  MoveTo(B2, D1);
  CopyTo(C2, D2);
  Dialogs.Shown.clear();
  // The first click is answered No and must change nothing, the second is answered Yes.
  Dialogs.Answers = {false, true};
  Click(w.btnResultCancelAll);
  EXPECT_EQ(Lines().size(), 3u);
  for (const std::string& f : {A1, B2, C2}) EXPECT_TRUE(Bold(f)) << f;
  Click(w.btnResultCancelAll);
  EXPECT_TRUE(Lines().empty());
  for (const std::string& f : {A1, B2, C2}) EXPECT_FALSE(Bold(f)) << f;
  EXPECT_EQ(Totals(), TotalsFor(1200, 0, 500));
  // The question comes with each click, and Yes brings no further message.
  EXPECT_EQ(Dialogs.Texts(), QStringList(2, Text("mesWantResultCancledAll")));
}

TEST_F(WindowCommandsTest, DoubleClickAndDeleteKeyToggleTheDeleteCommand) {
  TfrmMain& w = SearchTwoGroups();
  DoubleClickFile(A1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + A1});
  EXPECT_TRUE(Bold(A1));
  // The same gesture on a marked file takes its command away again.
  DoubleClickFile(A1);
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(Bold(A1));

  ClickFile(B2);
  QTest::keyClick(w.trvResult, Qt::Key_Delete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + B2});
  QTest::keyClick(w.trvResult, Qt::Key_Delete);
  EXPECT_TRUE(Lines().empty());

  // A moved file double-clicked loses its move, not some other line.
  MoveTo(C2, D1);
  // This makes the delete of A2 the newest line, so a cancel that simply took the last line would
  // remove the wrong one.
  Delete(A2);
  DoubleClickFile(C2);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + A2});
  EXPECT_EQ(Totals(), TotalsFor(1200, 200, 500));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(WindowCommandsTest, ListAndTreeSelectionsFollowEachOther) {
  TfrmMain& w = SearchTwoGroups();
  // The order of files inside a group is read from the result rather than assumed. Group 1 is
  // "two", the one with three files.
  const auto groups = Groups();
  const std::string first = groups[1][0], second = groups[1][1], third = groups[1][2];
  // The commands are added in another order than the tree shows the files, so matching a line to a
  // file by position would fail below.
  Delete(second);  // line 0
  Delete(first);   // line 1
  Delete(A1);      // line 2

  ClickLine(0);
  EXPECT_EQ(CurrentFile(), second);
  ClickLine(2);
  EXPECT_EQ(CurrentFile(), A1);
  ClickFile(first);
  EXPECT_EQ(CurrentLine(), 1);
  ClickFile(third);  // no command: the list keeps its line
  EXPECT_EQ(CurrentLine(), 1);
  ClickGroup(0);
  EXPECT_EQ(CurrentLine(), 1);

  // Moving through the tree with the keyboard follows as well.
  ClickFile(first);
  QTest::keyClick(w.trvResult, Qt::Key_Down);
  EXPECT_EQ(CurrentFile(), second);
  // One row down in the tree goes one line up in the list, from 1 to 0, because second got its
  // command first.
  EXPECT_EQ(CurrentLine(), 0);
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// ---- running ----

TEST_F(WindowCommandsTest, RunWithoutCommandsOnlyTellsSo) {
  TfrmMain& w = SearchTwoGroups();
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommands")});
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));
  EXPECT_TRUE(w.btnResultRun->isEnabled());
}

// The tree shows the disk after the run: deleted files leave, a copied
// file stays in its group, a moved one stays under its new path.
TEST_F(WindowCommandsTest, EachKindSucceedsAndTheTreeShowsTheDisk) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(B1);
  MoveTo(B2, D1);
  CopyTo(C2, D2);
  Dialogs.Answers = {true};  // every copy of "one" goes: asked, and yes
  Run();

  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesRunLosesEveryCopy", 1), "1")});
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(Exists(A1));
  EXPECT_FALSE(Exists(B1));
  EXPECT_FALSE(Exists(B2));
  EXPECT_EQ(ReadAll(D1 + "/two"), kTwo);
  EXPECT_EQ(ReadAll(C2), kTwo);  // a copy keeps its source
  EXPECT_EQ(ReadAll(D2 + "/two"), kTwo);
  // The emptied group is gone; the copied file and the moved one (at its
  // new place) still hold the content.
  EXPECT_EQ(Groups(), (std::vector<std::vector<std::string>>{{D1 + "/two", C2, A2}}));
  EXPECT_EQ(Totals(), TotalsFor(600, 0, 200));
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));
  EXPECT_EQ(w.lblResultPercent->text(), "0%");
  EXPECT_EQ(w.pbrResult->value(), 0);
}

struct TFailure {
  const char* What;
  std::function<void(const std::string& file, const std::string& dest)> Before,
      After;
  char Kind;  // 'D'elete, 'M'ove, 'C'opy
  // Why the list says it failed: the language's text of Reason, or when
  // that is null the system's own text of Errno.
  const char* Reason;
  int Errno = 0;
};

// A fault the next run's file operations meet at step, with error.
void InjectFault(TFileOpStep step, int error) {
  SetFileOpFaultHook([step, error](TFileOpStep s) { return s == step ? error : 0; });
}

// Sets access and modification time to a whole second. A failed assertion here leaves only this
// helper, and the calling test goes on.
void SetMTime(const std::string& path, time_t seconds) {
  const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

time_t MTime(const std::string& path) {
  // Zeroed first, so a path that cannot be read gives time 0.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtime;
}

TEST_F(WindowCommandsTest, FailedCommandsStayPrefixedAndLeaveEverythingAsItWas) {
  const std::string content(100, 'x');
  const TFailure cases[] = {
      {"source removed after the search",
       [](const std::string& f, const std::string&) { ::unlink(f.c_str()); },
       [](const std::string& f, const std::string&) { EXPECT_FALSE(Exists(f)); }, 'D', "ReasonSourceMissing"},
      {"source removed before a copy",
       [](const std::string& f, const std::string&) { ::unlink(f.c_str()); },
       [](const std::string&, const std::string& d) { EXPECT_FALSE(Exists(d + "/f")); },
       'C', "ReasonSourceMissing"},
      {"destination folder removed",
       [](const std::string&, const std::string& d) { ::rmdir(d.c_str()); },
       [&](const std::string& f, const std::string& d) {
         EXPECT_EQ(ReadAll(f), content);
         EXPECT_FALSE(Exists(d));
       },
       'M', "ReasonFolderMissing"},
      {"destination folder replaced by a file",
       [](const std::string&, const std::string& d) {
         ::rmdir(d.c_str());
         WriteFile(d, "plain");
       },
       [&](const std::string& f, const std::string& d) {
         EXPECT_EQ(ReadAll(f), content);
         EXPECT_EQ(ReadAll(d), "plain");
       },
       'C', "ReasonFolderMissing"},
      {"a file of that name in the destination (copy)",
       [](const std::string&, const std::string& d) { WriteFile(d + "/f", "older"); },
       [&](const std::string& f, const std::string& d) {
         EXPECT_EQ(ReadAll(f), content);
         EXPECT_EQ(ReadAll(d + "/f"), "older");
       },
       'C', "ReasonNameTaken"},
      {"a file of that name in the destination (move)",
       [](const std::string&, const std::string& d) { WriteFile(d + "/f", "older"); },
       [&](const std::string& f, const std::string& d) {
         EXPECT_EQ(ReadAll(f), content);
         EXPECT_EQ(ReadAll(d + "/f"), "older");
       },
       'M', "ReasonNameTaken"},
      {"rewritten with other content of the same size",
       [](const std::string& f, const std::string&) {
         const time_t before = MTime(f);
         WriteFile(f, std::string(100, 'y'));
         SetMTime(f, before + 7);  // as a later write would leave it
       },
       [](const std::string& f, const std::string&) {
         EXPECT_EQ(ReadAll(f), std::string(100, 'y'));
       },
       'D', "ReasonSourceChanged"},
      {"only its modification time changed",
       [](const std::string& f, const std::string&) { SetMTime(f, MTime(f) - 3600); },
       [&](const std::string& f, const std::string&) { EXPECT_EQ(ReadAll(f), content); },
       'D', "ReasonSourceChanged"},
      {"replaced by another file with the same content",
       [&](const std::string& f, const std::string&) {
         const time_t before = MTime(f);
         WriteFile(f + ".new", content);
         SetMTime(f + ".new", before);
         ::rename((f + ".new").c_str(), f.c_str());
       },
       [&](const std::string& f, const std::string&) { EXPECT_EQ(ReadAll(f), content); },
       'D', "ReasonSourceChanged"},
      {"replaced by a folder",
       [](const std::string& f, const std::string&) {
         ::unlink(f.c_str());
         ::mkdir(f.c_str(), 0777);
       },
       [](const std::string& f, const std::string&) {
         struct stat st {};
         EXPECT_TRUE(::stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
       },
       'M', "ReasonSourceChanged"},
      {"moved, with the source now in the destination's place",
       [](const std::string& f, const std::string& d) {
         ::rename(f.c_str(), (d + "/f").c_str());
       },
       [&](const std::string& f, const std::string& d) {
         EXPECT_FALSE(Exists(f));
         EXPECT_EQ(ReadAll(d + "/f"), content);
       },
       'M', "ReasonSourceMissing"},
      {"immutable (chattr +i)",
       [](const std::string& f, const std::string&) { ASSERT_TRUE(SetImmutable(f, true)); },
       [&](const std::string& f, const std::string&) {
         SetImmutable(f, false);
         EXPECT_EQ(ReadAll(f), content);
       },
       'D', "SysErrEPERM"},
      {"an I/O error as it goes (injected)",
       [](const std::string&, const std::string&) { InjectFault(TFileOpStep::Unlink, EIO); },
       [&](const std::string& f, const std::string&) { EXPECT_EQ(ReadAll(f), content); }, 'D', "SysErrEIO"},
      {"the disk full in the middle of a copy (injected)",
       [](const std::string&, const std::string&) { InjectFault(TFileOpStep::Write, ENOSPC); },
       [](const std::string&, const std::string& d) { EXPECT_FALSE(Exists(d + "/f")); }, 'C', "SysErrENOSPC"},
      {"a reason the language has no text for (injected)",
       [](const std::string&, const std::string&) { InjectFault(TFileOpStep::Place, ETXTBSY); },
       [&](const std::string& f, const std::string&) { EXPECT_EQ(ReadAll(f), content); }, 'M', nullptr,
       ETXTBSY},
  };
  for (const TFailure& c : cases) {
    SCOPED_TRACE(c.What);
    Window.reset();
    Dialogs = TScriptedDialogs();
    ASSERT_TRUE(QDir(Q(Root)).removeRecursively());
    ::mkdir(Root.c_str(), 0777);
    const std::string file = MakeFile("s/x/f", content);
    MakeFile("s/y/f", content);
    const std::string dest = Folder("dest");
    TfrmMain& w = SearchRoot(Root + "s/");
    if (c.Kind == 'D') Delete(file);
    if (c.Kind == 'M') MoveTo(file, dest);
    if (c.Kind == 'C') CopyTo(file, dest);
    ASSERT_EQ(Lines().size(), 1u);
    const std::string line = Lines()[0];
    // The immutable flag needs a file system that keeps it.
    if (std::string_view(c.What).find("immutable") == 0 && !SetImmutable(file, false)) {
      std::cout << "[ SKIPPED  ] " << c.What << ": this file system keeps no immutable flag\n";
      continue;
    }
    c.Before(file, dest);
    Run();
    SetFileOpFaultHook({});
    // The line keeps its form; the list shows why after it, and in its tooltip.
    EXPECT_EQ(Lines(), std::vector<std::string>{"can not " + line});
    const QString why = c.Reason ? Text(c.Reason) : QString::fromLocal8Bit(std::strerror(c.Errno));
    ASSERT_FALSE(why.isEmpty());
    EXPECT_EQ(Shown(), QStringList{Q("can not " + line) + QString::fromUtf8(" \u2014 ") + why});
    EXPECT_EQ(w.lbxResultEdit->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              Q("can not " + line) + "\n" + why);
    EXPECT_TRUE(InResult(file));
    EXPECT_TRUE(Bold(file));
    EXPECT_EQ(Totals(), TotalsFor(200, 100, 100));
    EXPECT_TRUE(Dialogs.Shown.empty());
    c.After(file, dest);
    EXPECT_TRUE(w.btnResultRun->isEnabled());
  }
}

TEST_F(WindowCommandsTest, ReadOnlyFileAsksWithItsPathUnlessTheSettingIsOff) {
  const std::string content(50, 'r');
  const std::string kept = MakeFile("s/kept", content);
  const std::string asked = MakeFile("s/asked", content);
  const std::string silent = MakeFile("s/silent", content);
  // This copy is left without a command, so the question about losing every copy does not mix with
  // the read-only ones.
  MakeFile("s/other", content);
  for (const std::string& f : {kept, asked, silent}) ::chmod(f.c_str(), 0444);
  TfrmMain& w = SearchRoot(Root + "s/");
  Delete(kept);
  Delete(asked);
  // Answers are taken in the order of the lines: No for kept, Yes for asked.
  Dialogs.Answers = {false, true};
  Run();
  const QString question = Text("mesFileReadOnly");
  // Without the placeholder the replacements below would change nothing, and the path in the
  // question would go unchecked.
  ASSERT_TRUE(question.contains("%s"));
  EXPECT_EQ(Dialogs.Texts(), (QStringList{QString(question).replace("%s", Q(kept)),
                                          QString(question).replace("%s", Q(asked))}));
  // Answering No counts as a failure of that command, and the run goes on with the next line.
  EXPECT_EQ(Lines(), std::vector<std::string>{"can not Delete: " + kept});
  EXPECT_EQ(ReadAll(kept), content);
  EXPECT_FALSE(Exists(asked));

  // With the setting off the file goes without a question; the failed line
  // is tried again.
  Dialogs.Shown.clear();
  w.cbxDeleteReadOnlyWhat->setChecked(false);
  Delete(silent);
  Run();
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(Exists(kept));
  EXPECT_FALSE(Exists(silent));
}

TEST_F(WindowCommandsTest, FailuresKeepTheirOrderAndAreRetriedByTheNextRun) {
  const std::string a = MakeFile("s/a1", std::string(40, 'a'));
  MakeFile("s/a2", std::string(40, 'a'));
  const std::string b = MakeFile("s/b1", std::string(30, 'b'));
  const std::string b2 = MakeFile("s/b2", std::string(30, 'b'));
  const std::string c = MakeFile("s/c1", std::string(20, 'c'));
  MakeFile("s/c2", std::string(20, 'c'));
  TfrmMain& w = SearchRoot(Root + "s/");
  Delete(a);
  Delete(b);
  Delete(c);
  // The two deletes of b stand on either side of c, so successful lines are taken out from between
  // the failing ones.
  Delete(b2);
  ::unlink(a.c_str());
  ::unlink(c.c_str());
  Dialogs.Answers = {true};  // every copy of b goes
  Run();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"can not Delete: " + a, "can not Delete: " + c}));
  EXPECT_FALSE(InResult(b));
  EXPECT_EQ(Groups().size(), 2u);  // the b group is pruned
  EXPECT_TRUE(Bold(a));
  EXPECT_TRUE(Bold(c));
  // Files a and c are gone from disk but still counted: 2 * 40 + 2 * 20 = 120 in all, 40 + 20 = 60
  // marked and 60 for the groups.
  EXPECT_EQ(Totals(), TotalsFor(120, 60, 60));

  // The next run takes the prefixes off before it starts.
  std::vector<std::string> duringSecondRun;
  Soon([&] { duringSecondRun = Lines(); });
  Run();
  // Seen after the first command of the second run: a has failed again, while c, not yet reached,
  // has already lost its prefix.
  EXPECT_EQ(duringSecondRun,
            (std::vector<std::string>{"can not Delete: " + a, "Delete: " + c}));
  // The prefix appears once on each line and does not pile up from run to run.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"can not Delete: " + a, "can not Delete: " + c}));
  EXPECT_TRUE(w.btnResultRun->isEnabled());
}

// A run that would leave a group without any copy asks first, No being
// the default; on No nothing runs.
TEST_F(WindowCommandsTest, ARunThatWouldLeaveNoCopyAsksFirst) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(B1);  // every copy of "one"
  Delete(A2);  // "two" keeps B2 and C2
  const QString question = FormatMessage1(CountText("mesRunLosesEveryCopy", 1), "1");
  Run();  // no answer scripted: No
  EXPECT_EQ(Dialogs.Texts(), QStringList{question});
  EXPECT_EQ(Lines().size(), 3u);
  for (const std::string& f : {A1, B1, A2}) EXPECT_TRUE(Exists(f)) << f;
  EXPECT_TRUE(w.btnResultRun->isEnabled());
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));

  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{question});
  EXPECT_TRUE(Lines().empty());
  for (const std::string& f : {A1, B1, A2}) EXPECT_FALSE(Exists(f)) << f;
}

TEST_F(WindowCommandsTest, RunSwitchesThePageToRunningAndBack) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A1);
  Delete(A2);
  Delete(B2);
  // Taken from inside the run and compared after it. Maximum starts at -1, so a snapshot that was
  // not taken cannot pass for a real one.
  struct TState {
    std::map<QString, bool> Enabled;
    QString Percent;
    int Maximum = -1;
    QString Step;
  } during;
  QWidget* controls[] = {w.btnFind, w.btnResultRun, w.btnResultDelete, w.btnResultMove,
                         w.btnResultCopy, w.btnResultCancel, w.btnResultCancelAll,
                         w.btnResultAutoSelect, w.cmbLanguage, w.btnResultPause,
                         w.btnResultStop, w.btnResultSaveAs};
  std::vector<std::string> linesAfterGestures;
  Soon([&] {
    for (QWidget* c : controls) during.Enabled[c->objectName()] = c->isEnabled();
    during.Percent = w.lblResultPercent->text();
    during.Maximum = w.RunPump().Maximum();
    during.Step = w.lblResultStep->text();
    // Gestures that would change the list are inert while it runs.
    const std::vector<std::string> before = Lines();
    DoubleClickFile(B2);   // marked: would cancel
    DoubleClickFile(C2);   // unmarked: would add
    QTest::keyClick(w.trvResult, Qt::Key_Delete);
    ClickLine(1);
    linesAfterGestures = Lines();
    EXPECT_EQ(linesAfterGestures, before);
    Click(w.btnFind);  // disabled: no search inside the run
  });
  Run();
  // Keyed by object name, which need not match the member: the button in btnResultMove is listed
  // as "btnResultRemove". Saving stays possible during a run.
  const std::map<QString, bool> expected = {
      {"btnFind", false},          {"btnResultRun", false},       {"btnResultDelete", false},
      {"btnResultRemove", false},  {"btnResultCopy", false},      {"btnResultCancel", false},
      {"btnResultCancelAll", false}, {"btnResultAutoSelect", false}, {"cmbLanguage", false},
      {"btnResultPause", true},    {"btnResultStop", true},       {"btnResultSaveAs", true}};
  EXPECT_EQ(during.Enabled, expected);
  // After the first of three commands: the bar counts the commands done,
  // the step names the file at hand.
  EXPECT_EQ(during.Percent, "33%");
  EXPECT_EQ(during.Maximum, 3);
  EXPECT_EQ(during.Step, FormatArgs(Text("RunStepFile"), {Q(A1)}));
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Lines().empty());
  // The double-click on C2 during the run added no delete for it.
  EXPECT_TRUE(Exists(C2));
  for (QWidget* c : controls) {
    // At rest it is the other way round: only Pause and Stop are disabled.
    const bool idle = c != w.btnResultPause && c != w.btnResultStop;
    EXPECT_EQ(c->isEnabled(), idle) << c->objectName().toStdString();
  }
  EXPECT_EQ(w.RunPump().Maximum(), 0);
  EXPECT_EQ(w.pbrResult->value(), 0);
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));
}

TEST_F(WindowCommandsTest, StopWhilePausedEndsAfterTheCurrentCommand) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A2);
  Delete(B2);
  Delete(C2);
  QString whilePaused;
  int positionPaused = -1, positionLater = -2;
  Dialogs.Answers = {true, true};  // run though "two" would lose every copy; stop
  Soon([&] {
    Click(w.btnResultPause);
    whilePaused = w.btnResultPause->text();
    positionPaused = w.RunPump().Position();
    Soon([&] {
      positionLater = w.RunPump().Position();
      Click(w.btnResultStop);
    });
  });
  Run();
  EXPECT_EQ(whilePaused, Text("Return"));
  EXPECT_EQ(positionPaused, positionLater);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{FormatMessage1(CountText("mesRunLosesEveryCopy", 1), "1"),
                                          Text("mesCancelRunCommands")}));
  EXPECT_FALSE(Exists(A2));
  EXPECT_TRUE(Exists(B2));
  EXPECT_TRUE(Exists(C2));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + B2, "Delete: " + C2}));
  EXPECT_EQ(w.btnResultPause->text(), Text("Pause"));
  EXPECT_TRUE(w.btnResultRun->isEnabled());
  EXPECT_FALSE(w.btnResultPause->isEnabled());
  EXPECT_TRUE(w.btnFind->isEnabled());
  EXPECT_EQ(Totals(), TotalsFor(1000, 400, 500));
}

TEST_F(WindowCommandsTest, StopAnsweredNoAndResumeLetTheRunFinish) {
  TfrmMain& w = SearchTwoGroups();
  Delete(A2);
  Delete(B2);
  // The only question is the one from Stop, because C2 has no command and "two" keeps a copy.
  Dialogs.Answers = {false};
  Soon([&] {
    Click(w.btnResultPause);
    Soon([&] {
      Click(w.btnResultStop);
      // The same button resumes. After the No to Stop the run is still paused and needs this click
      // to go on.
      Click(w.btnResultPause);
    });
  });
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesCancelRunCommands")});
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(w.btnResultPause->text(), Text("Pause"));
}

TEST_F(WindowCommandsTest, NoCommandRunDuringASearch) {
  MakeFile("s/x1", "same");
  MakeFile("s/x2", "same");
  TfrmMain& w = Open();
  AddFolder(Root + "s/");
  w.edtMinSize->setValue(0);
  // Starts as true, so the test fails if the callback does not run during the search.
  bool runEnabled = true;
  Soon([&] {
    runEnabled = w.btnResultRun->isEnabled();
    Click(w.btnResultRun);
  });
  Click(w.btnFind);
  EXPECT_FALSE(runEnabled);
  EXPECT_TRUE(Dialogs.Shown.empty());  // not even "mesNoCommands"
  EXPECT_TRUE(w.btnResultRun->isEnabled());
}

TEST_F(WindowCommandsTest, RemainingGroupsStayOpenAfterARunThatEmptiedMany) {
  for (int g = 0; g < 70; ++g) {
    // The number makes each content unique, so 70 separate pairs arise, and the kept pair makes 71
    // groups.
    const std::string content = "group " + std::to_string(g);
    MakeFile("s/gone/" + std::to_string(g) + "a", content);
    MakeFile("s/gone/" + std::to_string(g) + "b", content);
  }
  MakeFile("s/keep/1", "kept group");
  MakeFile("s/keep/2", "kept group");
  TfrmMain& w = SearchRoot(Root + "s/");
  ASSERT_EQ(w.Result().GroupCount(), 71);
  // Automatic marking would keep a copy of each: every file by hand.
  std::vector<TResultFile*> gone;
  for (int g = 0; g < w.Result().GroupCount(); ++g)
    for (const auto& f : w.Result().GroupAt(g)->Files)
      if (f->Path.find("/gone/") != std::string::npos) gone.push_back(f.get());
  // The pointers belong to the result, and the run removes these files from it, so gone must not
  // be used after Run.
  w.Commands().AddDeletes(gone);
  ASSERT_EQ(Lines().size(), 140u);
  Dialogs.Answers = {true};  // yes, 70 groups lose every copy
  Run();
  ASSERT_EQ(w.Result().GroupCount(), 1);
  // Removing 70 groups must not collapse the one that remains, wherever its row was before.
  EXPECT_TRUE(w.trvResult->isExpanded(Tree()->index(0, 0)));
}

// ---- odd names ----

TEST_F(WindowCommandsTest, OddNamesGetCommandsAndRunsOnTheirOwnPathOnly) {
  const std::string content(64, 'z');
  // Each odd name next to the name a careless split of its line would give.
  const std::string arrow = MakeRaw("s/x->y", content);
  const std::string arrowTwin = MakeRaw("s/x", content);
  const std::string colon = MakeRaw("s/p: q;r", content);
  const std::string colonTwin = MakeRaw("s/p", content);
  const std::string newline = MakeRaw("s/a\nb", content);
  const std::string newlineTwin = MakeRaw("s/a", content);
  const std::string raw = MakeRaw("s/\xff\xfe", content);
  const std::string lookalike = MakeRaw("s/\xef\xbf\xbd\xef\xbf\xbd", content);  // two U+FFFD
  const std::string dest = Folder("d");
  TfrmMain& w = SearchRoot(Root + "s/");
  ASSERT_EQ(w.Result().FileCount(), 8);

  Delete(arrow);
  Delete(colon);
  MoveTo(newline, dest);
  CopyTo(raw, dest);
  Delete(lookalike);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Delete: " + arrow, "Delete: " + colon, "Move: " + newline + "->" + dest,
                         "Copy: " + raw + "->" + dest, "Delete: " + lookalike}));
  // The list shows each path as the tree does: no raw newline, and two
  // different names never look alike.
  // The tree shows a path as its folder and name columns, and whole in
  // its tooltip.
  const auto treePath = [this](const std::string& path) {
    const QModelIndex line = FileIndex(path);
    const QString whole = line.siblingAtColumn(TResultTreeModel::FolderColumn).data().toString() +
                          line.siblingAtColumn(TResultTreeModel::NameColumn).data().toString();
    EXPECT_EQ(line.data(Qt::ToolTipRole).toString(), whole);
    return whole;
  };
  const QStringList shown = Shown();
  ASSERT_EQ(shown.size(), 5);
  EXPECT_EQ(shown[2], "Move: " + treePath(newline) + "->" + Q(dest));
  EXPECT_EQ(shown[3], "Copy: " + treePath(raw) + "->" + Q(dest));
  EXPECT_EQ(shown[4], "Delete: " + treePath(lookalike));
  EXPECT_FALSE(shown[2].contains('\n'));
  EXPECT_NE(shown[3].mid(6, shown[3].indexOf("->") - 6), shown[4].mid(8));
  for (const std::string& f : {arrow, colon, newline, raw, lookalike}) {
    ClickFile(f);
    ASSERT_GE(CurrentLine(), 0);
    EXPECT_EQ(w.Commands().At(CurrentLine()).Source, f);
  }

  Run();
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_FALSE(Exists(arrow));
  EXPECT_FALSE(Exists(colon));
  EXPECT_FALSE(Exists(newline));
  EXPECT_FALSE(Exists(lookalike));
  EXPECT_EQ(ReadAll(dest + "/a\nb"), content);
  EXPECT_EQ(ReadAll(dest + "/\xff\xfe"), content);
  EXPECT_EQ(ReadAll(raw), content);
  for (const std::string& twin : {arrowTwin, colonTwin, newlineTwin})
    EXPECT_EQ(ReadAll(twin), content) << twin;
  EXPECT_FALSE(Exists(Root + "s/y"));
  ASSERT_EQ(Groups().size(), 1u);
  std::vector<std::string> left = Groups()[0];
  std::sort(left.begin(), left.end());
  // The copied file stays, the moved one under its new name.
  std::vector<std::string> twins{arrowTwin, colonTwin, newlineTwin, raw, dest + "/a\nb"};
  std::sort(twins.begin(), twins.end());
  EXPECT_EQ(left, twins);
  // QTemporaryDir cannot remove names that are not UTF-8.
  ::unlink(raw.c_str());
  ::unlink((dest + "/\xff\xfe").c_str());
}

// A Block clone the file system cannot make is refused when it is queued,
// with why; a hard link across file systems is queued, and its failed line
// says why after the run.
TEST_F(WindowCommandsTest, CloneThatCannotBeMadeIsRefusedWhenQueued) {
  const std::string other = Folder("t");
  if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
  struct TUnmount {
    std::string Dir;
    ~TUnmount() { ::umount2(Dir.c_str(), MNT_DETACH); }
  } unmount{other};
  const std::string content(4096, 'c');
  const std::string a = MakeFile("s/a", content), b = MakeFile("s/b", content), t = MakeFile("t/c", content);
  Open();
  AddFolder(other);
  TfrmMain& w = SearchRoot(Root + "s/");
  ASSERT_EQ(Groups().size(), 1u);
  ASSERT_EQ(Groups()[0].size(), 3u);
  QPushButton* clone = w.findChild<QPushButton*>("btnResultClone");
  QPushButton* link = w.findChild<QPushButton*>("btnResultLink");

  // Beside a file on another file system (the kept one is in s/).
  ClickFile(t);
  Click(clone);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesCloneOtherFileSystem")});
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(Bold(t));
  // On one file system that cannot clone (a tmpfs; the temporary folder's
  // own unless that can).
  const std::string noClones = CheckClonePossible(b, a) == TCloneCheck::NotSupported ? b : std::string();
  if (!noClones.empty()) {
    Dialogs.Shown.clear();
    ClickFile(noClones);
    Click(clone);
    EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesCloneNotPossible")});
    EXPECT_TRUE(Lines().empty());
  } else {
    std::cout << "[ SKIPPED  ] the temporary folder's file system can clone\n";
  }

  // A hard link across file systems is queued and fails at the run.
  Dialogs.Shown.clear();
  ClickFile(t);
  Click(link);
  ASSERT_EQ(Lines().size(), 1u);
  const std::string line = Lines()[0];
  Run();
  EXPECT_EQ(Lines(), std::vector<std::string>{"can not " + line});
  EXPECT_EQ(Shown(), QStringList{Q("can not " + line) + QString::fromUtf8(" \u2014 ") + Text("ReasonOtherFileSystem")});
  EXPECT_EQ(ReadAll(t), content);
  // In Russian, the same reason in Russian words.
  const int russian = w.cmbLanguage->findText(QString::fromUtf8("Русский"));
  ASSERT_GE(russian, 0);
  w.cmbLanguage->setCurrentIndex(russian);
  emit w.cmbLanguage->activated(russian);
  EXPECT_EQ(Shown(), QStringList{Q("can not " + line) + QString::fromUtf8(" \u2014 ") + Text("ReasonOtherFileSystem")});
  EXPECT_TRUE(Shown()[0].contains(QString::fromUtf8("файловой системе")));
}

}  // namespace
