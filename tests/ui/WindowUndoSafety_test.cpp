// Undo and the run's journal through the real window: undo keeps a copy
// whose original is gone, and says why; a journal that cannot be written
// stops the run and says so; one that cannot be started is asked about
// before the run, with the older journal's fate in the question.
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "results/RunJournal.h"
#include "ui/ResultWindowFixture.h"
#include "support/Immutable.h"

namespace {

class WindowUndoSafetyTest : public ResultWindowTest {
 protected:
  void SetUp() override {
    ResultWindowTest::SetUp();
    Journal = JournalFileName();
    ASSERT_FALSE(Journal.empty());
    JournalFolder = Journal.substr(0, Journal.rfind('/'));
    ForgetJournal();
  }
  void TearDown() override {
    ForgetJournal();
    ResultWindowTest::TearDown();
  }
  // No journal, and its folder a folder again.
  void ForgetJournal() {
    SetImmutable(Journal, false);
    ::unlink(Journal.c_str());
    struct stat st {};
    if (::lstat(JournalFolder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(JournalFolder.c_str());
  }
  QPushButton* Undo() { return Window->findChild<QPushButton*>("btnResultUndo"); }
  void Run() { Click(Window->btnResultRun); }
  void Command(QPushButton* button, const std::string& file, const std::string& folder = {}) {
    if (!folder.empty()) Dialogs.Folders.push_back(folder);
    ClickFile(file);
    Click(button);
  }

  std::string Journal, JournalFolder;
};

TEST_F(WindowUndoSafetyTest, UndoInALaterSessionKeepsCopiesWhoseOriginalsAreGone) {
  const std::string a = MakeFile("a/x", "same"), b = MakeFile("b/y", "same");
  SearchRoot();
  const std::string backup = Folder("backup");
  Command(Window->btnResultCopy, a, backup);
  Command(Window->btnResultCopy, b, backup);
  ASSERT_EQ(Lines().size(), 2u);
  Run();
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(ReadAll(backup + "/x"), "same");
  ASSERT_EQ(ReadAll(backup + "/y"), "same");

  // The originals deleted for good outside the program; then a new session.
  ASSERT_EQ(::unlink(a.c_str()), 0);
  ASSERT_EQ(::unlink(b.c_str()), 0);
  CloseWindow();
  Open();
  Dialogs.Answers = {true};
  Click(Undo());
  EXPECT_EQ(ReadAll(backup + "/x"), "same");
  EXPECT_EQ(ReadAll(backup + "/y"), "same");
  const QString why = " (" + Text("UndoLeftLastCopy") + ")";
  const QString left = "\n" + DisplayPath("Copy: " + b + "->" + backup + "/") + why + "\n" +
                       DisplayPath("Copy: " + a + "->" + backup + "/") + why;
  EXPECT_EQ(Dialogs.Texts(), (QStringList{FormatMessage1(CountText("mesWantUndo", 2), "2"),
                                          FormatMessage1(CountText("mesUndoDone", 0), "0") + "\n\n" +
                                              FormatMessage1(Text("mesUndoLeft"), left)}));
}

// The journal's line for the first move does not fit (a file size limit
// standing for a full disk): the run ends after that move and says what
// undo cannot take back; undo then finds no older run to act on.
TEST_F(WindowUndoSafetyTest, AJournalThatCannotBeWrittenStopsTheRunAndSaysSo) {
  MakeFile("k/1", "older");
  const std::string older = MakeFile("o/1", "older");
  const std::string m1 = MakeFile("m/1", "moved"), m2 = MakeFile("m/2", "moved"), m3 = MakeFile("m/3", "moved");
  SearchRoot();
  Command(Window->btnResultDelete, older);
  Run();
  ASSERT_FALSE(Exists(older));
  const std::string target = Folder("target");
  for (const std::string& m : {m1, m2, m3}) Command(Window->btnResultMove, m, target);
  ASSERT_EQ(Lines().size(), 3u);

  Dialogs.Shown.clear();
  {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit header = old;
    header.rlim_cur = std::strlen("quillmere-journal 1\n") + 1;
    const bool set = ::setrlimit(RLIMIT_FSIZE, &header) == 0;
    if (set) Run();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);
    ASSERT_TRUE(set);
  }
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatArgs(Text("mesJournalWriteFailed"),
                                   {DisplayPath(Journal), QString::fromLocal8Bit(std::strerror(EFBIG)),
                                    "\n" + DisplayPath("Move: " + m1 + "->" + target)})});
  EXPECT_EQ(ReadAll(target + "/1"), "moved");
  EXPECT_TRUE(Exists(m2));
  EXPECT_TRUE(Exists(m3));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Move: " + m2 + "->" + target, "Move: " + m3 + "->" + target}));

  Dialogs.Shown.clear();
  Click(Undo());
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNothingToUndo")});
  EXPECT_FALSE(Exists(older));
  EXPECT_EQ(ReadAll(target + "/1"), "moved");
}

// A journal that cannot be started is asked about before the run; when the
// older journal cannot be removed either, the question says that undo would
// take back that older run.
TEST_F(WindowUndoSafetyTest, AJournalThatCannotBeStartedIsAskedAbout) {
  MakeFile("a/1", "same");
  const std::string b = MakeFile("b/1", "same"), c = MakeFile("c/1", "same");
  SearchRoot();
  Command(Window->btnResultDelete, b);

  // Its folder is a file: no journal, old or new.
  ::rmdir(JournalFolder.c_str());
  WriteFile(JournalFolder, "a file where the journal's folder goes");
  ASSERT_EQ(ReadAll(JournalFolder), "a file where the journal's folder goes");
  Dialogs.Answers = {false};
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesJournalNotWritten"), DisplayPath(Journal))});
  EXPECT_TRUE(Exists(b));
  EXPECT_EQ(Lines().size(), 1u);
  ASSERT_EQ(::unlink(JournalFolder.c_str()), 0);

  // A run with its journal, then one whose journal meets the older one
  // fixed in place (immutable: neither removed nor emptied).
  Dialogs.Shown.clear();
  Run();
  EXPECT_FALSE(Exists(b));
  ASSERT_EQ(ReadJournal(Journal).size(), 1u);
  Command(Window->btnResultDelete, c);
  if (!SetImmutable(Journal, true)) GTEST_SKIP() << "cannot make a file immutable here (needs root and ext4 or the like)";
  Dialogs.Shown.clear();
  Dialogs.Answers = {false};
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesJournalOldLeft"), DisplayPath(Journal))});
  EXPECT_TRUE(Exists(c));
  EXPECT_EQ(Lines().size(), 1u);
}

// After a run and after its undo the tree shows the disk: a group whose
// files all went to the trash comes back at its place (largest first), a
// trashed file at its row, a moved file under its old path again, a
// linked file with the inode its own copy has; the totals follow.
TEST_F(WindowUndoSafetyTest, UndoBringsFilesBackIntoTheirGroups) {
  const std::string big(3000, 'b'), mid(2000, 'm'), small(1000, 's');
  const std::string b1 = MakeFile("s/b1", big), b2 = MakeFile("s/b2", big);
  const std::string m1 = MakeFile("s/m1", mid), m2 = MakeFile("s/m2", mid), m3 = MakeFile("s/m3", mid);
  const std::string s1 = MakeFile("s/s1", small), s2 = MakeFile("s/s2", small), s3 = MakeFile("s/s3", small);
  SearchRoot(Root + "s/");
  const auto before = Groups();
  const QString totalsBefore = Totals();
  ASSERT_EQ(totalsBefore, TotalsFor(15000, 0, 6000));
  ASSERT_EQ(before.size(), 3u);
  const std::string away = Folder("away");
  Command(Window->btnResultDelete, b1);
  Command(Window->btnResultDelete, b2);
  Command(Window->btnResultMove, m1, away);
  Command(Window->btnResultDelete, m2);
  Command(Window->findChild<QPushButton*>("btnResultLink"), s2);
  Dialogs.Answers = {true};  // every copy of "big" goes: asked, and yes
  Run();
  ASSERT_TRUE(Lines().empty());
  ASSERT_FALSE(Exists(m1));
  auto sorted = [](std::vector<std::vector<std::string>> groups) {
    for (auto& g : groups) std::sort(g.begin(), g.end());
    return groups;
  };
  EXPECT_EQ(sorted(Groups()), (std::vector<std::vector<std::string>>{{away + "/m1", m3}, {s1, s2, s3}}));
  EXPECT_EQ(Totals(), TotalsFor(4000 + 3000, 0, 3000));
  struct stat linked {};
  ASSERT_EQ(::lstat(s2.c_str(), &linked), 0);
  ASSERT_NE(Window->Result().FindResultNode(s2), nullptr);
  EXPECT_EQ(Window->Result().FindResultNode(s2)->Identity.Inode, linked.st_ino);

  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Click(Undo());
  EXPECT_EQ(Dialogs.Texts(), (QStringList{FormatMessage1(CountText("mesWantUndo", 5), "5"),
                                          FormatMessage1(CountText("mesUndoDone", 5), "5")}));
  EXPECT_EQ(Groups(), before);
  EXPECT_EQ(Totals(), totalsBefore);
  // Each file is the one on disk now: a command on it acts.
  ASSERT_EQ(::lstat(s2.c_str(), &linked), 0);
  ASSERT_NE(Window->Result().FindResultNode(s2), nullptr);
  EXPECT_EQ(Window->Result().FindResultNode(s2)->Identity.Inode, linked.st_ino);
  ASSERT_EQ(::lstat(m1.c_str(), &linked), 0);
  ASSERT_NE(Window->Result().FindResultNode(m1), nullptr);
  EXPECT_EQ(Window->Result().FindResultNode(m1)->Identity.Inode, linked.st_ino);
  // The tree shows the group that came back, expanded.
  ASSERT_EQ(Tree()->rowCount(), 3);
  EXPECT_EQ(Tree()->rowCount(Tree()->index(0, 0)), 2);
  EXPECT_TRUE(Window->trvResult->isExpanded(Tree()->index(0, 0)));
  Command(Window->btnResultMove, m1, away);
  Command(Window->btnResultDelete, s2);
  Dialogs.Shown.clear();
  Run();
  EXPECT_TRUE(Lines().empty()) << Dialogs.Texts().join("\n").toStdString();
  EXPECT_TRUE(Exists(away + "/m1"));
  EXPECT_FALSE(Exists(s2));
}

}  // namespace
