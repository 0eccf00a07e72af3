// The main window driven as a user would: searches, pause and stop, closing,
// languages, search folders and saved parameters.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <ctime>
#include <map>

#include "diverse/FormatSize.h"
#include "diverse/widgets/Mnemonics.h"
#include "search/Checksum.h"
#include "settings/SettingsStore.h"
#include "support/MainWindowFixture.h"
#include "ui/About.h"

namespace {

void ExpectIdle(TfrmMain& w) {
  EXPECT_EQ(w.lblStep->text(), w.GetText("Step0"));
  EXPECT_EQ(w.lblPercent->text(), "0%");
  EXPECT_EQ(w.FindPump().Maximum(), 0);
  EXPECT_EQ(w.pbrFind->value(), 0);
  EXPECT_TRUE(w.btnFind->isEnabled());
  EXPECT_FALSE(w.btnPause->isEnabled());
  EXPECT_FALSE(w.btnStop->isEnabled());
  EXPECT_EQ(w.btnPause->text(), w.GetText("Pause"));
  EXPECT_TRUE(w.btnAddDir->isEnabled());
  EXPECT_TRUE(w.edtMinSize->isEnabled());
  EXPECT_TRUE(w.lbxPathFind->dragEnabled());
}

std::vector<std::vector<std::string>> Groups(const TResultModel& m) {
  std::vector<std::vector<std::string>> all;
  for (int g = 0; g < m.GroupCount(); ++g) {
    all.emplace_back();
    for (const auto& f : m.GroupAt(g)->Files) all.back().push_back(f->Path);
  }
  return all;
}

}  // namespace

TEST_F(MainWindowTest, StartsIdleOnTheParametersPageWithDefaults) {
  TfrmMain& w = Open();
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2");
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsOption);
  EXPECT_EQ(w.cmbLanguage->currentText(), "English");
  EXPECT_TRUE(w.cbxLoadLastUseParams->isChecked());
  EXPECT_TRUE(w.cbxDeleteReadOnlyWhat->isChecked());
  EXPECT_TRUE(ReadFlagSetting("LoadLastUseParams", false));  // written back at once
  EXPECT_EQ(w.cmbMinSizeMetric->currentText(), "KB");
  EXPECT_EQ(w.edtMinSize->maximum(), 2147483647);
  EXPECT_EQ(w.lbxPathFind->count(), 0);
  EXPECT_EQ(w.btnAddDir->text(), "<");
  EXPECT_EQ(w.lblTranslator->text(),
            FormatMessage1(w.GetText("TranslatorThanks"), w.GetText("Translator")));
  ExpectIdle(w);
  EXPECT_TRUE(Dialogs.Shown.empty());
  for (const char* name : {"btnFind", "trvResult", "lbxPathFind", "lbxResultEdit", "trvDir",
                           "cmbDrive", "edtMinSize", "cmbMinSizeMetric", "pbrResult",
                           "btnResultRun", "cbxDeleteReadOnlyWhat", "spl1"})
    EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(MainWindowTest, FindWithoutFoldersOnlyTellsSo) {
  TfrmMain& w = Open();
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text, Text("mesNotSelectedPathsForFind"));
  EXPECT_EQ(Dialogs.Shown[0].Caption, Text("mesInformation"));
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsOption);
}

TEST_F(MainWindowTest, FindShowsGroupsLargestFirstWithTotals) {
  const std::string big(5000, 'b'), mid(700, 'm');
  MakeFile("a/big1", big);
  MakeFile("b/big2", big);
  MakeFile("a/mid1", mid);
  MakeFile("b/c/mid2", mid);
  MakeFile("b/c/mid3", mid);
  MakeFile("a/small1", "0123456789");
  MakeFile("b/small2", "0123456789");
  MakeFile("a/unique", std::string(5000, 'u'));
  TfrmMain& w = Open();
  AddFolder(Root);
  w.edtMinSize->setValue(0);
  QAbstractItemModelTester tester(w.trvResult->model());
  QTest::mouseClick(w.btnFind, Qt::LeftButton);

  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsResult);
  const TResultModel& m = w.Result();
  ASSERT_EQ(m.GroupCount(), 3);
  EXPECT_EQ(m.GroupAt(0)->Size, 5000);
  EXPECT_EQ(m.GroupAt(1)->Size, 700);
  EXPECT_EQ(m.GroupAt(2)->Size, 10);
  EXPECT_EQ(m.GroupAt(1)->Files.size(), 3u);
  EXPECT_EQ(w.trvResult->model()->index(0, 0).data().toString(), "5 000");
  EXPECT_TRUE(w.trvResult->isExpanded(w.trvResult->model()->index(0, 0)));
  EXPECT_EQ(w.trvResult->currentIndex(), w.trvResult->model()->index(0, 0));
  const QString total = FormatTotalSize(Text("LabelTotalSize"), {10000 + 2100 + 20, 0, 5710});
  EXPECT_EQ(w.lblResultTotalSize->text(), total);
  ExpectIdle(w);
}

TEST_F(MainWindowTest, FindWithNoDuplicatesShowsEmptyResultAndSaysSo) {
  MakeFile("x", "one");
  MakeFile("y", "two");
  TfrmMain& w = Open();
  AddFolder(Root);
  w.edtMinSize->setValue(0);
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsResult);
  EXPECT_EQ(w.Result().GroupCount(), 0);
  ASSERT_EQ(Dialogs.Texts(), QStringList{Text("mesCopyFileNotFind")});
}

TEST_F(MainWindowTest, SizeLimitLeavesSmallFilesOut) {
  MakeFile("a1", std::string(1023, 'a'));
  MakeFile("a2", std::string(1023, 'a'));
  MakeFile("b1", std::string(1024, 'b'));
  MakeFile("b2", std::string(1024, 'b'));
  TfrmMain& w = Open();
  AddFolder(Root);
  w.edtMinSize->setValue(1);  // 1 KB
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  ASSERT_EQ(w.Result().GroupCount(), 1);
  EXPECT_EQ(w.Result().GroupAt(0)->Size, 1024);
}

class MainWindowRunTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (int i = 0; i < 6; ++i) MakeFile("f" + std::to_string(i), "same content");
  }
  TfrmMain& OpenWithFolder() {
    TfrmMain& w = Open();
    AddFolder(Root);
    w.edtMinSize->setValue(0);
    return w;
  }
};

TEST_F(MainWindowRunTest, StopAnsweredYesEndsTheRunWithoutMessage) {
  TfrmMain& w = OpenWithFolder();
  Dialogs.Answers = {true};
  bool busyDuringRun = false;
  Soon([&] {
    busyDuringRun = !w.btnFind->isEnabled() && !w.btnAddDir->isEnabled() &&
                    w.btnParamSaveAs->isEnabled() && !w.lbxPathFind->dragEnabled();
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
  });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_TRUE(busyDuringRun);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFindCanceld")});
  EXPECT_EQ(w.Result().GroupCount(), 0);
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsOption);
  ExpectIdle(w);
}

TEST_F(MainWindowRunTest, StopAnsweredNoLetsTheRunFinish) {
  TfrmMain& w = OpenWithFolder();
  Dialogs.Answers = {false};
  Soon([&] { QTest::mouseClick(w.btnStop, Qt::LeftButton); });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFindCanceld")});
  EXPECT_EQ(w.Result().GroupCount(), 1);
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsResult);
}

TEST_F(MainWindowRunTest, PauseHoldsTheRunUntilReturn) {
  TfrmMain& w = OpenWithFolder();
  QString captionWhilePaused;
  int positionAtPause = -1, positionLater = -2;
  Soon([&] {
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    captionWhilePaused = w.btnPause->text();
    positionAtPause = w.FindPump().Position();
    Soon([&] {
      positionLater = w.FindPump().Position();
      QTest::mouseClick(w.btnPause, Qt::LeftButton);
    });
  });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(captionWhilePaused, Text("Return"));
  EXPECT_EQ(positionAtPause, positionLater);
  EXPECT_EQ(w.Result().GroupCount(), 1);
  ExpectIdle(w);
}

// While paused the window waits for input instead of polling for it: over
// a pause of 400 ms its thread uses a small part of that time.
TEST_F(MainWindowRunTest, PauseWaitsWithoutSpinning) {
  TfrmMain& w = OpenWithFolder();
  const auto threadCpuMs = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  double cpuMs = -1;
  qint64 wallMs = 0;
  QElapsedTimer wall;
  double cpuAtPause = 0;
  Soon([&] {
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    cpuAtPause = threadCpuMs();
    wall.start();
    QTimer::singleShot(400, [&] {
      cpuMs = threadCpuMs() - cpuAtPause;
      wallMs = wall.elapsed();
      QTest::mouseClick(w.btnPause, Qt::LeftButton);
    });
  });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  ASSERT_GE(wallMs, 400);
  EXPECT_LT(cpuMs, double(wallMs) / 4) << "paused for " << wallMs << " ms";
  EXPECT_EQ(w.Result().GroupCount(), 1);
}

// A search folder that went before the search could read it: the result
// still comes, and the window names the folder with the system's reason in
// the language.
TEST_F(MainWindowRunTest, FoldersThatCouldNotBeReadAreListedWithTheirReasons) {
  RegWriteBool("LoadLastUseParams", false);
  QTemporaryDir other;
  const std::string gone = other.path().toStdString() + "/gone/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(gone)));
  TfrmMain& w = OpenWithFolder();
  AddFolder(gone);
  ASSERT_TRUE(QDir().rmdir(QString::fromStdString(gone)));
  Dialogs.Shown.clear();
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(w.Result().GroupCount(), 1);
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatArgs(CountText("mesUnreadableFolders", 1),
                                                    {"1", "\n\n" + DisplayPath(gone) + ": " + Text("SysErrENOENT")})});
}

// A candidate file whose reads fail may have copies the result cannot
// show: the window says so when the search ends, with the folders not read.
namespace {
ino_t gUnreadableInode = 0;
ssize_t FailingPread(int fd, void* buf, size_t count, off_t offset) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_ino == gUnreadableInode) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buf, count, offset);
}
}  // namespace

TEST_F(MainWindowRunTest, FilesThatCouldNotBeReadAreListedWithTheirReasons) {
  RegWriteBool("LoadLastUseParams", false);
  const std::string sealed = Root + "f3";
  struct stat st {};
  ASSERT_EQ(::stat(sealed.c_str(), &st), 0);
  gUnreadableInode = st.st_ino;
  SetPreadForTesting(&FailingPread);
  TfrmMain& w = OpenWithFolder();
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  SetPreadForTesting(nullptr);
  ASSERT_EQ(w.Result().GroupCount(), 1);
  EXPECT_EQ(w.Result().GroupAt(0)->Files.size(), 5u);
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatArgs(CountText("mesUnreadableFiles", 1),
                                                    {"1", "\n\n" + DisplayPath(sealed) + ": " + Text("SysErrEIO")})});
}

TEST_F(MainWindowRunTest, StopWhilePausedEndsWithoutResuming) {
  TfrmMain& w = OpenWithFolder();
  Dialogs.Answers = {true};
  Soon([&] {
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    Soon([&] { QTest::mouseClick(w.btnStop, Qt::LeftButton); });
  });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(w.Result().GroupCount(), 0);
  ExpectIdle(w);
}

TEST_F(MainWindowRunTest, ClosingDuringARunAsksThenEndsAndStoresParameters) {
  TfrmMain& w = OpenWithFolder();
  w.edtMinSize->setValue(3);
  w.cmbMinSizeMetric->setCurrentIndex(0);  // bytes
  Dialogs.Answers = {false, true};  // first close refused, second accepted
  bool stillOpenAfterNo = false;
  Soon([&] {
    w.close();
    stillOpenAfterNo = w.isVisible();
    Soon([&] { w.close(); });
  });
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_TRUE(stillOpenAfterNo);
  EXPECT_EQ(Dialogs.Texts(),
            (QStringList{Text("mesNotFinishFinding"), Text("mesNotFinishFinding")}));
  EXPECT_FALSE(w.isVisible());
  Window.reset();
  EXPECT_EQ(ReadStringSetting("LastParam", ""), QString::fromStdString(Root + ";>3>0>"));
}

TEST_F(MainWindowTest, ClosingWhileIdleAsksNothing) {
  TfrmMain& w = Open();
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// ---- languages ----

class MainWindowLanguageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Languages = Root + "lang/";
    QDir().mkpath(QString::fromStdString(Languages));
    std::ifstream english(BuildLanguageFolder() + "English.qln", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(english)), {});
    WriteFile(Languages + "English.qln", text);
    // A language without "Find", with a long size label.
    WriteFile(Languages + "Partial.qln",
              "Language=Partial\nPause=Halt\nFileMinSize=A much longer label for the size "
              "limit of the files\nLabelTotalSize=%s|%s\n");
  }
  void Pick(TfrmMain& w, const QString& language) {
    const int i = w.cmbLanguage->findText(language);
    ASSERT_GE(i, 0);
    w.cmbLanguage->setCurrentIndex(i);
    emit w.cmbLanguage->activated(i);
  }
  std::string Languages;
};

TEST_F(MainWindowLanguageTest, SwitchingRelabelsAndAMissingKeyShowsTheSentinel) {
  TfrmMain& w = Open(Languages);
  const int unitLeft = w.cmbMinSizeMetric->x();
  Pick(w, "Partial");
  EXPECT_EQ(w.btnFind->text(), "-????????-");
  EXPECT_EQ(w.btnPause->text(), "&Halt");  // a caption without a shortcut letter gets one
  EXPECT_EQ(w.lblTranslator->text(), "thank -????????-");
  EXPECT_EQ(w.lblResultTotalSize->text(), "0|0");
  EXPECT_EQ(w.btnAddDir->text(), "<");
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2");
  Settle();
  EXPECT_GT(w.cmbMinSizeMetric->x(), unitLeft);
  EXPECT_GT(w.edtMinSize->x(), w.lblMinSize->geometry().right());
  EXPECT_GE(w.lblMinSize->width(), w.lblMinSize->sizeHint().width());
  EXPECT_EQ(ReadStringSetting("Language", ""), "Partial");
  EXPECT_TRUE(Dialogs.Shown.empty());

  // The choice comes back at the next start.
  Window.reset();
  TfrmMain& again = Open(Languages);
  EXPECT_EQ(again.cmbLanguage->currentText(), "Partial");
  EXPECT_EQ(again.btnPause->text(), "&Halt");
}

// A caption written in Chinese or Japanese without a shortcut letter gets a
// Latin one after it, which Alt and the key press; a letter typed through
// an input method never becomes one.
TEST_F(MainWindowLanguageTest, ACaptionInJapaneseGetsALatinShortcutLetterAfterIt) {
  WriteFile(Languages + "Japanese.qln",
            "Language=日本語\nLocale=ja\nParamClear=クリア...\nParamLoad=開く...\nAbout=情報\n"
            "mesWantClearParams=クリアしますか?\n");
  TfrmMain& w = Open(Languages);
  Pick(w, QString::fromUtf8("日本語"));
  std::map<QChar, QString> letters;
  for (QPushButton* b : {w.btnParamClear, w.btnParamOpen, w.btnAbout}) {
    const QString text = b->text();
    const QChar letter = MnemonicOf(text);
    ASSERT_FALSE(letter.isNull()) << text.toStdString();
    EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << text.toStdString();  // keys, as MnemonicOf gives them
    EXPECT_TRUE(letters.emplace(letter, text).second) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(&") + letter + ")")) << text.toStdString();
  }
  EXPECT_TRUE(w.btnParamClear->text().endsWith(")...")) << w.btnParamClear->text().toStdString();

  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Dialogs.Answers = {false};
  QSignalSpy clicked(w.btnParamClear, &QAbstractButton::clicked);
  QTest::keyClick(&w, Qt::Key(Qt::Key_A + (MnemonicOf(w.btnParamClear->text()).unicode() - 'A')), Qt::AltModifier);
  ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
  EXPECT_EQ(Dialogs.Texts(), QStringList{QString::fromUtf8("クリアしますか?")});
}

TEST_F(MainWindowLanguageTest, WithoutLanguageFilesEveryCaptionIsTheSentinelAndTheWindowWorks) {
  TfrmMain& w = Open(Root + "no-such-folder/");
  EXPECT_EQ(w.btnFind->text(), "+????????+");
  EXPECT_EQ(w.cmbLanguage->count(), 0);
  QTest::mouseClick(w.btnFind, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Texts(), QStringList{"+????????+"});
}

// ---- search folders ----

TEST_F(MainWindowTest, FoldersAreAddedSortedAndOverlapsRefused) {
  for (const char* d : {"data/photos", "data2", "zeta", "alpha"})
    QDir().mkpath(QString::fromStdString(Root + d));
  TfrmMain& w = Open();
  w.setWindowTitle("Quillmere 1.2 - x.qsp");
  auto add = [&](const std::string& folder) {
    ASSERT_TRUE(w.trvDir->SetRoot(QString::fromStdString(Root)));
    QTRY_VERIFY(w.trvDir->SelectPath(QString::fromStdString(Root + folder)));
    QTest::mouseClick(w.btnAddDir, Qt::LeftButton);
  };
  add("zeta");
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2");
  add("alpha");
  add("data");
  add("data/photos");  // inside a listed folder: it could only be left out (answered No)
  add("data2");        // a sibling whose name only starts alike
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatMessage1(Text("mesPathInsideSearch"), QString::fromStdString(Root + "data/"))});
  EXPECT_EQ(w.lbxPathFind->Paths().Items(),
            (std::vector<std::string>{Root + "alpha/", Root + "data/", Root + "data2/",
                                      Root + "zeta/"}));
  EXPECT_EQ(w.lbxPathFind->currentRow(), 2);  // the folder added last

  // The Delete key removes the selected folder.
  w.lbxPathFind->setFocus();
  QTest::keyClick(w.lbxPathFind, Qt::Key_Delete);
  EXPECT_EQ(w.lbxPathFind->count(), 3);
  EXPECT_EQ(w.lbxPathFind->item(2)->text(), QString::fromStdString(Root + "zeta/"));
}

TEST_F(MainWindowTest, ClearAsksAndKeepsTheUnit) {
  TfrmMain& w = Open();
  AddFolder(Root);
  w.edtMinSize->setValue(7);
  w.cmbMinSizeMetric->setCurrentIndex(2);
  Dialogs.Answers = {false, true};
  QTest::mouseClick(w.btnParamClear, Qt::LeftButton);
  EXPECT_EQ(w.lbxPathFind->count(), 1);
  QTest::mouseClick(w.btnParamClear, Qt::LeftButton);
  EXPECT_EQ(w.lbxPathFind->count(), 0);
  EXPECT_EQ(w.edtMinSize->value(), 0);
  EXPECT_EQ(w.cmbMinSizeMetric->currentIndex(), 2);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{Text("mesWantClearParams"), Text("mesWantClearParams")}));
}

// ---- saved parameters ----

TEST_F(MainWindowTest, LastParamComesBackAtTheNextStart) {
  {
    TfrmMain& w = Open();
    AddFolder(Root + "a/");
    AddFolder(Root + "b/");
    w.edtMinSize->setValue(100);
    CloseWindow();
  }
  EXPECT_EQ(ReadStringSetting("LastParam", ""),
            QString::fromStdString(Root + "a/;" + Root + "b/;>100>1>"));
  TfrmMain& w = Open();
  EXPECT_EQ(w.lbxPathFind->Paths().Items(),
            (std::vector<std::string>{Root + "a/", Root + "b/"}));
  EXPECT_EQ(w.edtMinSize->value(), 100);
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2");
}

TEST_F(MainWindowTest, LastParamIsNotLoadedWhenSwitchedOff) {
  RegWriteBool("LoadLastUseParams", false);
  RegWriteString("LastParam", "/x/;>5>2>");
  TfrmMain& w = Open();
  EXPECT_FALSE(w.cbxLoadLastUseParams->isChecked());
  EXPECT_EQ(w.lbxPathFind->count(), 0);
  EXPECT_EQ(w.edtMinSize->value(), 0);
}

// A folder where the settings file belongs: the window starts with the
// defaults, says once that settings are not kept, and nothing at exit.
TEST_F(MainWindowTest, UnusableSettingsAreToldOnceAndNeverAtExit) {
  const QString file = SettingsFileName();
  QFile::remove(file);
  ASSERT_TRUE(QDir().mkpath(file));
  TfrmMain& w = Open();
  EXPECT_TRUE(w.cbxLoadLastUseParams->isChecked());
  QTest::mouseClick(w.cbxDeleteReadOnlyWhat, Qt::LeftButton);
  AddFolder(Root);
  const QStringList expected{FormatMessage1(Text("mesSettingsNotKept"), file)};
  EXPECT_EQ(Dialogs.Texts(), expected);
  CloseWindow();
  EXPECT_EQ(Dialogs.Texts(), expected);
  ASSERT_TRUE(QDir().rmdir(file));
}

TEST_F(MainWindowTest, OversizedLastParamIsRefusedWithAMessage) {
  RegWriteString("LastParam", QString(5 << 20, 'a') + ";>5>2>");
  TfrmMain& w = Open();
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesLastParamTooLarge")});
  EXPECT_EQ(w.lbxPathFind->count(), 0);
  EXPECT_EQ(w.edtMinSize->value(), 0);
}

TEST_F(MainWindowTest, OversizedParameterFileIsRefusedWithAMessage) {
  const std::string name = MakeFile("huge.qsp", "/x/" + std::string(5 << 20, 'a') + "\r\n5\r\n");
  TfrmMain& w = Open();
  Dialogs.Files = {QString::fromStdString(name)};
  QTest::mouseClick(w.btnParamOpen, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatMessage1(Text("mesFileTooLarge"), DisplayPath(name))});
  EXPECT_EQ(w.lbxPathFind->count(), 0);
}

struct TBadLastParam {
  const char* Stored;
  std::vector<std::string> Folders;
  int Size;
  int Unit;
  bool Error;
};

TEST_F(MainWindowTest, MalformedLastParamIsReportedAndWhatCameBeforeStays) {
  const TBadLastParam cases[] = {
      {">", {}, 0, 1, false},
      {">>>", {}, 0, 1, false},
      {">5>", {}, 5, 1, true},
      {"/a/;/b/>", {"/a/"}, 0, 1, false},
      {"/a/;>x>1>", {"/a/"}, 0, 1, true},
      {"/a/;>9>7>", {"/a/"}, 9, -1, false},
  };
  for (const TBadLastParam& c : cases) {
    SCOPED_TRACE(c.Stored);
    QSettings("Harlowick Soft", "Quillmere 1.2").clear();
    RegWriteString("LastParam", c.Stored);
    Dialogs.Shown.clear();
    TfrmMain& w = Open();
    EXPECT_EQ(w.lbxPathFind->Paths().Items(), c.Folders);
    EXPECT_EQ(w.edtMinSize->value(), c.Size);
    EXPECT_EQ(w.cmbMinSizeMetric->currentIndex(), c.Unit);
    EXPECT_EQ(Dialogs.Shown.size(), c.Error ? 1u : 0u);
    if (c.Error) EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
    Window.reset();
  }
}

TEST_F(MainWindowTest, ParameterFileRoundTripNamesTheFileInTheCaption) {
  TfrmMain& w = Open();
  AddFolder(Root + "a/");
  w.edtMinSize->setValue(100);
  Dialogs.Files = {QString::fromStdString(Root + "params")};
  QTest::mouseClick(w.btnParamSaveAs, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Filters.last(), "*.qsp");
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2 - params.qsp");
  std::ifstream in(Root + "params.qsp", std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(saved, "MinSize=100:1\r\nPaths=" + Root + "a/;\r\n");

  Dialogs.Answers = {true};
  QTest::mouseClick(w.btnParamClear, Qt::LeftButton);
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2");
  Dialogs.Files = {QString::fromStdString(Root + "params.qsp")};
  QTest::mouseClick(w.btnParamOpen, Qt::LeftButton);
  EXPECT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{Root + "a/"});
  EXPECT_EQ(w.edtMinSize->value(), 100);
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2 - params.qsp");
}

TEST_F(MainWindowTest, SavingOverAnExistingFileAsksFirst) {
  TfrmMain& w = Open();
  MakeFile("old.qsp", "keep me");
  MakeFile("other", "keep me too");
  // No for the name as chosen, then No for the name the extension completes.
  Dialogs.Files = {QString::fromStdString(Root + "old.qsp"),
                   QString::fromStdString(Root + "fresh"),
                   QString::fromStdString(Root + "other")};
  MakeFile("fresh.qsp", "keep me as well");
  Dialogs.Answers = {false, false, false};
  for (int i = 0; i < 3; ++i) QTest::mouseClick(w.btnParamSaveAs, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Texts(), (QStringList{Text("mesFileExistSave"), Text("mesFileExistSave"),
                                          Text("mesFileExistSave")}));
  std::ifstream in(Root + "old.qsp");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");
  std::ifstream fresh(Root + "fresh.qsp");
  std::string freshKept((std::istreambuf_iterator<char>(fresh)), {});
  EXPECT_EQ(freshKept, "keep me as well");
}

// A parameter file is checked whole: one that is not a parameter file, or
// a damaged one, is refused with a message naming the file and the fault,
// and the folders, the size, the unit and the caption stay as they were.
TEST_F(MainWindowTest, OpeningBadParameterFiles) {
  TfrmMain& w = Open();
  AddFolder(Root + "keep/");
  w.edtMinSize->setValue(4);
  w.cmbMinSizeMetric->setCurrentIndex(2);
  const QString title = w.windowTitle();
  const auto expectUnchanged = [&] {
    EXPECT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{Root + "keep/"});
    EXPECT_EQ(w.lbxPathFind->count(), 1);
    EXPECT_EQ(w.edtMinSize->value(), 4);
    EXPECT_EQ(w.cmbMinSizeMetric->currentIndex(), 2);
    EXPECT_EQ(w.windowTitle(), title);
  };
  // A missing file changes nothing.
  Dialogs.Files = {QString::fromStdString(Root + "missing.qsp")};
  QTest::mouseClick(w.btnParamOpen, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileNotExist")});
  expectUnchanged();

  std::string random(3000, '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = char((seed = seed * 1103515245 + 12345) >> 16);
  const struct {
    const char* Name;
    std::string Bytes;
    QString Fault;
  } files[] = {
      {"random.qsp", random, QString()},  // whichever fault comes first
      {"junk.qsp", std::string("\x00\xff\x1a\r\r\nMinSize\n", 14), Text("ParamFaultNotText")},
      {"bad.qsp", "MinSize=abc:1\r\nPaths=/x/;;/y/;\r\n", FormatMessage1(Text("ParamFaultSize"), "abc")},
      {"unit.qsp", "MinSize=5:9\r\nPaths=/x/;\r\n", FormatMessage1(Text("ParamFaultUnit"), "9")},
      {"empty.qsp", "", Text("ParamFaultEmpty")},
      {"one.qsp", "MinSize=5:1\r\n", Text("ParamFaultOneLine")},
      {"three.qsp", "MinSize=5:1\r\nPaths=/x/;\r\nPaths=/y/;\r\n", Text("ParamFaultMoreLines")},
      {"swapped.qsp", "Paths=/x/;\r\nMinSize=5:1\r\n", FormatMessage1(Text("ParamFaultMinSizeLine"), "Paths=/x/;")},
      {"cut.qsp", "MinSize=5:1\r\nPaths=/x/;/y\r\n", FormatMessage1(Text("ParamFaultPathsEnd"), "/y")},
      {"windows.qsp", "MinSize=5:1\r\nPaths=C:\\A\\;\r\n", FormatMessage1(Text("ParamFaultFolder"), "C:\\A\\")},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    const std::string name = MakeFile(f.Name, f.Bytes);
    Dialogs.Shown.clear();
    Dialogs.Files = {QString::fromStdString(name)};
    QTest::mouseClick(w.btnParamOpen, Qt::LeftButton);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
    if (f.Fault.isNull())
      EXPECT_TRUE(Dialogs.Shown[0].Text.startsWith(FormatArgs(Text("mesParamFileRefused"), {DisplayPath(name), "%"}).section('%', 0, 0)));
    else
      EXPECT_EQ(Dialogs.Shown[0].Text, FormatArgs(Text("mesParamFileRefused"), {DisplayPath(name), f.Fault}));
    expectUnchanged();
  }
  // A sound file is still taken whole.
  Dialogs.Shown.clear();
  Dialogs.Files = {QString::fromStdString(MakeFile("good.qsp", "MinSize=7:0\r\nPaths=/x/;/y/;\r\n"))};
  QTest::mouseClick(w.btnParamOpen, Qt::LeftButton);
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(w.lbxPathFind->Paths().Items(), (std::vector<std::string>{"/x/", "/y/"}));
  EXPECT_EQ(w.edtMinSize->value(), 7);
  EXPECT_EQ(w.cmbMinSizeMetric->currentIndex(), 0);
  EXPECT_EQ(w.windowTitle(), "Quillmere 1.2 - good.qsp");
}

TEST_F(MainWindowTest, SettingOfTheWrongKindIsReportedAndStartUpGoesOn) {
  QSettings("Harlowick Soft", "Quillmere 1.2").setValue("LoadLastUseParams", "yes please");
  TfrmMain& w = Open();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
  EXPECT_TRUE(Dialogs.Shown[0].Text.contains("LoadLastUseParams"));
  // The default, not written back: the stored text stays until a click.
  EXPECT_TRUE(w.cbxLoadLastUseParams->isChecked());
  EXPECT_EQ(QSettings("Harlowick Soft", "Quillmere 1.2").value("LoadLastUseParams").toString(), "yes please");
  // Two clicks store a proper flag in its place.
  w.cbxLoadLastUseParams->click();
  w.cbxLoadLastUseParams->click();
  EXPECT_TRUE(ReadFlagSetting("LoadLastUseParams", false));
}

TEST_F(MainWindowTest, AboutOpensItsLinksThroughTheDesktop) {
  TfrmMain& w = Open();
  Soon([&] {
    auto* about = w.findChild<QDialog*>("frmAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Quillmere");
    EXPECT_EQ(about->findChild<QPushButton*>("btnOk")->text(), Text("ButtonOK"));
    auto* box = static_cast<TfrmAbout*>(about);
    box->lblMailLinkClick();
    box->lblSiteLinkClick();
    // Four lines, broken by line feeds alone: a carriage return is drawn
    // as a glyph of its own and pushed a right-to-left text out of the box.
    EXPECT_EQ(box->lblVer->text().count('\n'), 3);
    EXPECT_FALSE(box->lblVer->text().contains('\r'));
    QMetaObject::invokeMethod(about, "reject", Qt::QueuedConnection);
  });
  QTest::mouseClick(w.btnAbout, Qt::LeftButton);
  ASSERT_EQ(Dialogs.Opened.size(), 2);
  EXPECT_EQ(Dialogs.Opened[0], "mailto:support@harlowick.example");
  EXPECT_TRUE(Dialogs.Opened[1].startsWith("https://"));
}

TEST_F(MainWindowLanguageTest, ATotalsTextThatDoesNotFitIsReportedAndTheLabelKept) {
  WriteFile(Languages + "Broken.qln", "Language=Broken\nLabelTotalSize=%s %d\n");
  TfrmMain& w = Open(Languages);
  const QString before = w.lblResultTotalSize->text();
  Pick(w, "Broken");
  EXPECT_EQ(w.lblResultTotalSize->text(), before);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
  // Later recounts report again rather than end the program.
  QTest::mouseClick(w.btnResultCancelAll, Qt::LeftButton);
  EXPECT_EQ(w.lblResultTotalSize->text(), before);
}

TEST_F(MainWindowTest, AFolderTreeRootThatCannotBeOpenedKeepsThePreviousRoot) {
  TfrmMain& w = Open();
  ASSERT_TRUE(w.trvDir->SetRoot(QString::fromStdString(Root)));
  EXPECT_FALSE(w.trvDir->SetRoot(QString::fromStdString(Root + "missing")));
  EXPECT_EQ(w.trvDir->Root(), QDir::cleanPath(QString::fromStdString(Root)));
  EXPECT_EQ(w.trvDir->SelectedPath(), QDir::cleanPath(QString::fromStdString(Root)));
}

TEST_F(MainWindowTest, DragAndDropBetweenTheFolderTreeAndTheList) {
  QDir().mkpath(QString::fromStdString(Root + "music"));
  TfrmMain& w = Open();
  ASSERT_TRUE(w.trvDir->SetRoot(QString::fromStdString(Root)));
  QTRY_VERIFY(w.trvDir->SelectPath(QString::fromStdString(Root + "music")));
  // The list takes drags from the folder tree only.
  EXPECT_TRUE(w.lbxPathFind->Hooks.DragOver(w.trvDir));
  EXPECT_FALSE(w.lbxPathFind->Hooks.DragOver(w.lbxPathFind));
  w.lbxPathFind->Hooks.DragDrop();
  EXPECT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{Root + "music/"});
  // The tree takes a list entry only while one is selected; the drop removes it.
  w.lbxPathFind->setCurrentRow(-1);
  EXPECT_FALSE(w.trvDir->Hooks.DragOver(w.lbxPathFind));
  w.lbxPathFind->setCurrentRow(0);
  EXPECT_TRUE(w.trvDir->Hooks.DragOver(w.lbxPathFind));
  EXPECT_FALSE(w.trvDir->Hooks.DragOver(w.trvDir));
  w.trvDir->Hooks.DragDrop();
  EXPECT_EQ(w.lbxPathFind->count(), 0);
}
