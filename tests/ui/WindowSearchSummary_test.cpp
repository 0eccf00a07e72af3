// After a search: what it could not read told with the reasons before any
// other message, and the summary under the result, through the real window.
#include <QDialog>
#include <QPlainTextEdit>
#include <sys/syscall.h>

#include "search/FileAccess.h"
#include "ui/ResultPage.h"
#include "ui/SearchRun.h"
#include "ui/SearchSummary.h"
#include "language/Language.h"
#include "diverse/UnbrokenNumbers.h"
#include "diverse/widgets/ShownPath.h"
#include "diverse/widgets/WindowServices.h"
#include "ui/ResultWindowFixture.h"

namespace {

// The walk's folder opens and listings, with faults for named folders: one
// that is removed just before the walk opens it, and one whose listing
// fails midway.
std::string gVanishing;
ino_t gBrokenInode = 0;
int OpenFolderRemovingOne(int dirFd, const char* name, int flags) {
  if (!gVanishing.empty() && std::string(name) == "vanish") {
    ::rmdir(gVanishing.c_str());
    gVanishing.clear();
  }
  return ::openat(dirFd, name, flags);
}
ssize_t ListingFailingForOne(int fd, void* buf, size_t count) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_ino == gBrokenInode) {
    errno = EIO;
    return -1;
  }
  return ::syscall(SYS_getdents64, fd, buf, count);
}

class WindowSearchSummaryTest : public ResultWindowTest {
 protected:
  void TearDown() override {
    SetOpenFolderForTesting(nullptr);
    SetReadFolderForTesting(nullptr);
    ResultWindowTest::TearDown();
  }
  TSearchSummary& Summary() const { return *Window->ResultPage->pnlSearchSummary; }
  void UseLanguage(const char* name) {
    const int index = Window->cmbLanguage->findText(QString::fromUtf8(name));
    ASSERT_GE(index, 0);
    Window->cmbLanguage->setCurrentIndex(index);
    emit Window->cmbLanguage->activated(index);
  }
  // The window listing what could not be read, opened from the summary.
  QString UnreadableListed() {
    QString listed;
    bool seen = false;
    TfrmMain* window = Window.get();
    Soon([&, window] {
      auto* dialog = window->findChild<QDialog*>("frmUnreadable");
      if (!dialog) return;
      seen = true;
      listed = dialog->findChild<QPlainTextEdit*>("txtUnreadable")->toPlainText();
      dialog->reject();
    });
    Click(Summary().btnSearchUnreadable);
    EXPECT_TRUE(seen) << "no list opened";
    return listed;
  }
};

// A missing search folder, a folder removed while the walk goes on and one
// whose listing fails: each named with its reason in the language, in one
// message that comes before "No identical files were found".
TEST_F(WindowSearchSummaryTest, UnreadableFoldersAreToldWithReasonsBeforeNoIdenticalFiles) {
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    MakeFile("s/a", "one");
    MakeFile("s/b", "two!");
    const std::string vanish = Folder("s/vanish") + "/";
    const std::string broken = Folder("s/broken") + "/";
    MakeFile("s/broken/x", "hidden by the fault");
    const std::string missing = Root + "missing/";
    struct stat st {};
    ASSERT_EQ(::stat(broken.c_str(), &st), 0);
    gBrokenInode = st.st_ino;
    gVanishing = vanish;
    SetOpenFolderForTesting(&OpenFolderRemovingOne);
    SetReadFolderForTesting(&ListingFailingForOne);
    TfrmMain& w = Open();
    UseLanguage(language);
    AddFolder(Root + "s/");
    AddFolder(missing);
    w.edtMinSize->setValue(0);
    Dialogs.Shown.clear();
    Click(w.btnFind);
    SetOpenFolderForTesting(nullptr);
    SetReadFolderForTesting(nullptr);

    EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsResult);
    ASSERT_EQ(Dialogs.Texts().size(), 2) << Dialogs.Texts().join(" | ").toStdString();
    const QString told = Dialogs.Texts()[0];
    EXPECT_TRUE(told.startsWith(FormatArgs(CountText("mesUnreadableFolders", 3), {"3", "%"}).section('%', 0, 0))) << told.toStdString();
    for (const auto& [path, reason] : {std::pair{missing, "SysErrENOENT"}, std::pair{vanish, "SysErrENOENT"},
                                       std::pair{broken, "SysErrEIO"}})
      EXPECT_TRUE(told.contains("\n" + DisplayPath(path) + ": " + Text(reason))) << path << "\n" << told.toStdString();
    EXPECT_EQ(Dialogs.Texts()[1], Text("mesCopyFileNotFind"));
    EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Information);

    // The summary keeps the whole list one click away.
    ASSERT_TRUE(Summary().btnSearchUnreadable->isVisible());
    const QStringList listed = UnreadableListed().split('\n');
    EXPECT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed.contains(DisplayPath(missing) + ": " + Text("SysErrENOENT"))) << listed.join('\n').toStdString();
    EXPECT_TRUE(listed.contains(DisplayPath(broken) + ": " + Text("SysErrEIO")));
    CloseWindow();
    std::filesystem::remove_all(Root + "s");
  }
}

// Past the first dozen the message says how many more there are; the
// summary lists them all.
TEST_F(WindowSearchSummaryTest, ManyUnreadableFoldersAreCountedAndAllListedInTheSummary) {
  MakeFile("s/a", "same");
  MakeFile("s/b", "same");
  TfrmMain& w = Open();
  AddFolder(Root + "s/");
  const size_t count = TSearchRun::kUnreadableListed + 3;
  for (size_t i = 0; i < count; ++i) AddFolder(Root + "gone" + std::to_string(100 + i) + "/");
  w.edtMinSize->setValue(0);
  Click(w.btnFind);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  const QString told = Dialogs.Texts()[0];
  EXPECT_EQ(told.count(": " + Text("SysErrENOENT")), qsizetype(TSearchRun::kUnreadableListed));
  EXPECT_TRUE(told.endsWith(FormatMessage1(CountText("UnreadableMore", 3), "3"))) << told.toStdString();
  EXPECT_EQ(UnreadableListed().split('\n').size(), qsizetype(count));
  EXPECT_EQ(w.Result().GroupCount(), 1);
}

// The summary's figures: files and folders walked, bytes read, groups and
// the space their extra copies take; in the language chosen, also after
// a change of language.
TEST_F(WindowSearchSummaryTest, TheSummaryGivesTheSearchsFigures) {
  const std::string same(5000, 's');
  MakeFile("s/a/1", same);
  MakeFile("s/b/1", same);
  MakeFile("s/b/2", same);
  MakeFile("s/c/x", "xy");
  MakeFile("s/c/y", "xy");
  MakeFile("s/c/lonely", "a size of its own");
  Folder("s/empty");
  TfrmMain& w = Open();
  EXPECT_FALSE(Summary().isVisibleTo(&w)) << "no summary before a search";
  SearchRoot(Root + "s/");
  ASSERT_TRUE(Summary().HasFigures());
  const TSearchFigures& f = Summary().Figures();
  EXPECT_EQ(f.Files, 6);
  EXPECT_EQ(f.Folders, 5);
  EXPECT_EQ(f.Groups, 2);
  EXPECT_EQ(f.Wasted, 2 * 5000 + 2);
  EXPECT_EQ(f.BytesRead, 3 * 5000 + 2 * 2) << "every file of a shared size, once";
  EXPECT_GE(f.Milliseconds, 0);
  EXPECT_TRUE(f.Unreadable.empty());
  EXPECT_TRUE(Summary().isVisibleTo(&w));
  EXPECT_FALSE(Summary().btnSearchUnreadable->isVisibleTo(&w)) << "nothing unreadable, no button";
  const TWindowServices& services = w.Services();
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    UseLanguage(language);
    EXPECT_EQ(Summary().lblSearchSummary->text(),
              FormatArgs(Text("SearchSummary"), {"6", "5", UnbrokenNumbers("15 004"), TakenTimeText(services, f.Milliseconds),
                                                 "2", UnbrokenNumbers("10 002")}));
  }
  // A new search starts with the summary hidden; an opened result has none.
  Dialogs.Files = {Q(Root + "r.json")};
  Click(w.btnResultSaveResult);
  Dialogs.Files = {Q(Root + "r.json")};
  Click(w.btnResultOpenResult);
  EXPECT_FALSE(Summary().HasFigures());
  EXPECT_FALSE(Summary().isVisibleTo(&w));
}

// Switched to a right-to-left language after the search, the summary is
// written again in it, each figure and each path of what was not read
// isolated left to right; switched back, in the first language again with
// nothing isolated.
TEST_F(WindowSearchSummaryTest, TheSummaryFollowsASwitchToRightToLeftAndBack) {
  const std::string same(5000, 's');
  MakeFile("s/a/1", same);
  MakeFile("s/b/1", same);
  const std::string missing = Root + "missing/";
  TfrmMain& w = Open();
  AddFolder(Root + "s/");
  AddFolder(missing);
  w.edtMinSize->setValue(0);
  Click(w.btnFind);
  ASSERT_TRUE(Summary().HasFigures());
  const TSearchFigures& f = Summary().Figures();
  ASSERT_EQ(f.Unreadable.size(), 1u);
  const TWindowServices& services = w.Services();
  const auto expected = [&](const std::function<QString(const QString&)>& figure) {
    return FormatArgs(Text("SearchSummary"), {figure("2"), figure("3"), figure(UnbrokenNumbers("10 000")),
                                              TakenTimeText(services, f.Milliseconds), figure("1"),
                                              figure(UnbrokenNumbers("5 000"))});
  };
  const auto isolated = [](const QString& text) { return kLeftToRightIsolate + text + kPopDirectionalIsolate; };
  const auto plain = [](const QString& text) { return text; };

  UseLanguage("العربية");
  Settle();
  EXPECT_EQ(Summary().lblSearchSummary->text(), expected(isolated));
  EXPECT_EQ(Summary().btnSearchUnreadable->text(), FormatMessage1(Text("SearchSummaryUnreadable"), isolated("1")));
  EXPECT_EQ(UnreadableListed(), isolated(DisplayPath(missing)) + ": " + Text("SysErrENOENT"));

  UseLanguage("English");
  Settle();
  EXPECT_EQ(Summary().lblSearchSummary->text(), expected(plain));
  EXPECT_FALSE(Summary().btnSearchUnreadable->text().contains(kLeftToRightIsolate));
  EXPECT_EQ(UnreadableListed(), DisplayPath(missing) + ": " + Text("SysErrENOENT"));
}

TEST(SearchSummaryTime, TakenTimeInTheLanguage) {
  TScriptedDialogs dialogs;
  TWindowServices services(dialogs);
  TLangList languages(BuildLanguageFolder(), "English", nullptr);
  services.SetLanguages(&languages);
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0.0 s"}, {1234, "1.2 s"}, {9949, "9.9 s"}, {12400, "12 s"}, {59400, "59 s"},
      {61000, "1 min"}, {3540000, "59 min"}, {3600000, "1 h 0 min"}, {5430000, "1 h 31 min"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(TakenTimeText(services, ms), text) << ms;
  TLangList russian(BuildLanguageFolder(), "Русский", nullptr);
  services.SetLanguages(&russian);
  EXPECT_EQ(TakenTimeText(services, 1234), "1,2 с");
  // Arabic shows Western digits, as in every other figure of its window,
  // with the point that goes with them.
  TLangList arabic(BuildLanguageFolder(), "العربية", nullptr);
  services.SetLanguages(&arabic);
  EXPECT_EQ(TakenTimeText(services, 1234), QString::fromUtf8("1.2 ث"));
  EXPECT_EQ(TakenTimeText(services, 12400), QString::fromUtf8("12 ث"));
}

}  // namespace
