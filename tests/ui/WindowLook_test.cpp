// How the window speaks and looks, through the real window: each kind of
// box has its caption, the caption is not cut, the folder buttons explain
// themselves, the size units and Russian terms follow the language, help
// shows without a browser, and a paused run says so.

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QSplitter>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimer>

#include "ui/WindowPump.h"

#include "support/SettingsFile.h"
#include "ui/HelpWindow.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowLookTest : public ResultWindowTest {};

// An information, a question and an error, each with the caption of its
// kind, in both languages.
TEST_F(WindowLookTest, EachKindOfBoxHasItsOwnCaption) {
  TfrmMain& w = Open();
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    Pick(language);
    Dialogs.Shown.clear();
    Click(w.btnFind);  // no folders: information
    Dialogs.Answers = {false};
    Click(w.btnParamClear);  // a question
    Dialogs.Files = {Q(Root + "no such file.qsp")};
    Click(w.btnParamOpen);  // an error
    ASSERT_EQ(Dialogs.Shown.size(), 3u);
    const struct {
      TDialogs::Icon Kind;
      const char* Caption;
    } expected[] = {{TDialogs::Icon::Information, "mesInformation"},
                    {TDialogs::Icon::Question, "mesTitleQuestion"},
                    {TDialogs::Icon::Error, "mesTitleError"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(int(Dialogs.Shown[i].Kind), int(expected[i].Kind)) << i;
      EXPECT_EQ(Dialogs.Shown[i].Caption, Text(expected[i].Caption)) << i;
    }
    // The captions differ from each other.
    EXPECT_NE(Text("mesInformation"), Text("mesTitleQuestion"));
    EXPECT_NE(Text("mesTitleError"), Text("mesTitleWarning"));
  }
}

// Settings that cannot be kept are a warning, with its own caption.
TEST_F(WindowLookTest, SettingsThatCannotBeKeptAreAWarning) {
  const QString file = SettingsFileName();
  QFile::remove(file);
  ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file belongs
  Open();
  AddFolder(Root);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(int(Dialogs.Shown[0].Kind), int(TDialogs::Icon::Warning));
  EXPECT_EQ(Dialogs.Shown[0].Caption, Text("mesTitleWarning"));
  CloseWindow();
  ASSERT_TRUE(QDir().rmdir(file));
}

// A real box is wide enough for its whole caption even when its text is
// short (the window manager elided it: "Info... tion"): Qt's own allowance
// of 50 pixels beside the caption is less than a title bar's buttons and
// bolder font take.
TEST_F(WindowLookTest, ARealBoxLeavesRoomForItsCaption) {
  QWidget owner;
  TQtDialogs dialogs(&owner);
  const QString caption = QString::fromUtf8("Предупреждение о папках поиска");
  bool seen = false;
  Soon([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    EXPECT_EQ(box->windowTitle(), caption);
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(caption) +
                                box->fontMetrics().averageCharWidth() * 12);
    box->accept();
  });
  dialogs.Message(TDialogs::Icon::Warning, caption, QString::fromUtf8("Нет."));
  EXPECT_TRUE(seen);
}

// A real box never breaks a number across two lines: the blanks between
// its digit groups are no-break spaces, however narrow the box.
TEST_F(WindowLookTest, ARealBoxKeepsItsNumbersWhole) {
  QWidget owner;
  TQtDialogs dialogs(&owner);
  bool seen = false;
  Soon([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    EXPECT_EQ(box->windowTitle(), "Information");
    EXPECT_EQ(box->text(), QString::fromUtf8("Will free 125\u00a0829\u00a0120 bytes in 3 files."));
    box->accept();
  });
  dialogs.Message(TDialogs::Icon::Information, "Information", "Will free 125 829 120 bytes in 3 files.");
  EXPECT_TRUE(seen);
}

TEST_F(WindowLookTest, TheFolderButtonsHaveHints) {
  MakeFile("a/1", "same");
  MakeFile("b/1", "same");
  TfrmMain& w = SearchRoot();
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    Pick(language);
    EXPECT_EQ(w.btnAddDir->toolTip(), Text("AddDirHint"));
    EXPECT_EQ(w.btnDelDir->toolTip(), Text("DelDirHint"));
    EXPECT_FALSE(w.btnAddDir->toolTip().isEmpty());
    WithMarkingDialog([&](TMarkingDialog& d) {
      EXPECT_EQ(d.btnDirSel->text(), ">>");
      EXPECT_EQ(d.btnDirSel->toolTip(), Text("DirSelHint"));
      EXPECT_EQ(d.btnDirMenu->toolTip(), Text("DirMenuHint"));
    });
  }
}

// The units of the size limit follow the language; a language file that
// does not name them shows the English ones.
TEST_F(WindowLookTest, SizeUnitsFollowTheLanguage) {
  // Asks the window open now: the one opened first is gone below.
  const auto units = [&] {
    QStringList items;
    for (int i = 0; i < Window->cmbMinSizeMetric->count(); ++i) items << Window->cmbMinSizeMetric->itemText(i);
    return items;
  };
  TfrmMain& w = Open();
  EXPECT_EQ(units(), (QStringList{"B", "KB", "MB"}));
  Pick("Русский");
  EXPECT_EQ(units(), (QStringList{"Б", "КБ", "МБ"}));
  EXPECT_EQ(w.cmbMinSizeMetric->currentIndex(), 1);
  Window.reset();

  const std::string languages = Folder("lang") + "/";
  std::string english = ReadAll(BuildLanguageFolder() + "English.qln");
  for (const char* key : {"UnitBytes=", "UnitKilobytes=", "UnitMegabytes="}) {
    const size_t at = english.find(std::string("\n") + key);
    ASSERT_NE(at, std::string::npos) << key;
    english.erase(at + 1, english.find('\n', at + 1) - at);
  }
  WriteFile(languages + "English.qln", english);
  Open(languages);
  EXPECT_EQ(units(), (QStringList{"B", "KB", "MB"}));
}

// Qt's own file dialog in Russian: a folder's type and the dates in
// Russian (Qt takes them from a catalogue its translations lack and from
// the system's locale), and a side panel wide enough for its places.
TEST_F(WindowLookTest, TheFileDialogSpeaksTheLanguageAndShowsItsSidePanel) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
    GTEST_SKIP() << "Qt's Russian translations are not installed";
  const std::string folder = Folder("params/Подпапка");
  Window = std::make_unique<TfrmMain>(nullptr, BuildLanguageFolder());
  TfrmMain& w = *Window;
  w.show();
  Pick("Русский");
  RegWriteString("LastParamFile", "");
  bool seen = false;
  Soon([&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    // Closed however the checks below end.
    std::shared_ptr<void> close(nullptr, [dialog](void*) { dialog->reject(); });
    dialog->setDirectory(Q(Root + "params"));
    QAbstractItemModel* files = dialog->proxyModel();
    ASSERT_NE(files, nullptr);
    auto* source = qobject_cast<QFileSystemModel*>(dialog->proxyModel()->sourceModel());
    ASSERT_NE(source, nullptr);
    QModelIndex sub;
    QTRY_VERIFY((sub = files->index(0, 0, dialog->proxyModel()->mapFromSource(source->index(Q(Root + "params"))))).isValid());
    EXPECT_EQ(files->index(0, 0, sub.parent()).data().toString(), QString::fromUtf8("Подпапка"));
    EXPECT_EQ(files->index(0, 2, sub.parent()).data().toString(), QString::fromUtf8("Папка"));
    const QDateTime modified = source->lastModified(dialog->proxyModel()->mapToSource(sub));
    EXPECT_EQ(files->index(0, 3, sub.parent()).data().toString(),
              QLocale("ru").toString(modified, QLocale::ShortFormat));
    QTRY_VERIFY2(dialog->width() >= dialog->fontMetrics().averageCharWidth() * 100,
                 QByteArray::number(dialog->width()).constData());
    auto* splitter = dialog->findChild<QSplitter*>("splitter");
    auto* sidebar = dialog->findChild<QAbstractItemView*>("sidebar");
    ASSERT_TRUE(splitter && sidebar);
    EXPECT_GE(sidebar->width(), sidebar->sizeHintForColumn(0));
  });
  Click(w.btnParamOpen);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(folder.empty());
}

// With no browser on the desktop, the help page shows in a window of the
// program's own.
TEST_F(WindowLookTest, HelpShowsInAWindowOfItsOwnWithoutABrowser) {
  const std::string languages = Folder("share/Language") + "/";
  for (const char* file : {"English.qln", "Russian.qln"})
    WriteFile(languages + file, ReadAll(BuildLanguageFolder() + file));
  const std::string page = Folder("share/help") + "/quillmere.en.html";
  WriteFile(page, "<html><body><h1>Quillmere help page</h1></body></html>");
  Dialogs.NoBrowser = true;
  TfrmMain& w = Open(languages);
  Click(w.btnHelp);
  EXPECT_EQ(Dialogs.Opened, QStringList{Q(page)});
  auto* help = w.findChild<THelpWindow*>("frmHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  EXPECT_EQ(help->windowTitle(), Text("HelpCaption"));
  EXPECT_EQ(help->Browser->source().toLocalFile(), Q(page));
  EXPECT_TRUE(help->Browser->toPlainText().contains("Quillmere help page"));
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Again: the same window comes forward.
  help->hide();
  Click(w.btnHelp);
  EXPECT_EQ(w.findChildren<THelpWindow*>().size(), 1);
  EXPECT_TRUE(help->isVisible());
}

// Paused, the search's step line says so, and says the step again when
// the search goes on.
TEST_F(WindowLookTest, APausedSearchSaysSoOnItsStepLine) {
  for (int i = 0; i < 40; ++i) MakeFile("f/" + std::to_string(i), "content " + std::to_string(i % 20));
  TfrmMain& w = Open();
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    Pick(language);
    AddFolder(Root);
    w.edtMinSize->setValue(0);
    QString whilePaused, afterwards;
    Soon([&] {
      Click(w.btnPause);
      QTimer::singleShot(0, [&] {
        whilePaused = w.lblStep->text();
        Click(w.btnPause);
        QTimer::singleShot(0, [&] { afterwards = w.lblStep->text(); });
      });
    });
    Click(w.btnFind);
    const QString paused = Text("StatusPaused");
    ASSERT_TRUE(paused.contains("%s"));
    EXPECT_TRUE(whilePaused.startsWith(paused.left(paused.indexOf("%s")))) << whilePaused.toStdString();
    EXPECT_FALSE(afterwards.startsWith(paused.left(paused.indexOf("%s")))) << afterwards.toStdString();
    EXPECT_EQ(w.btnPause->text(), Text("Pause"));
    w.lbxPathFind->Paths().Clear();
    w.lbxPathFind->Refresh(-1);
    Dialogs.Shown.clear();
  }
}

// A content step's figures as the engine tells them: first blocks read,
// then most files ruled out (the bytes still to read drop), then the rest
// compared. The bar, the percentage and the bytes done only go forward,
// the bytes in all stay, and the step ends at 100 %.
TEST_F(WindowLookTest, TheSearchBarAndItsFiguresOnlyGoForward) {
  TfrmMain& w = Open();
  TWindowPump& pump = w.FindPump();
  pump.BeginStep(2);
  pump.SetRange(10);
  const std::pair<int64_t, int64_t> told[] = {{0, 1000},  {200, 1000}, {360, 1000}, {360, 600},
                                              {400, 600}, {420, 560},  {560, 560}};
  int lastBar = -1, lastPercent = -1;
  int64_t lastDone = -1;
  for (const auto& [done, toRead] : told) {
    SCOPED_TRACE(std::to_string(done) + " of " + std::to_string(toRead));
    pump.Bytes(done, toRead);
    pump.Flush();
    const int percent = w.lblPercent->text().chopped(1).toInt();
    EXPECT_GE(w.pbrFind->value(), lastBar);
    EXPECT_GE(percent, lastPercent);
    EXPECT_GE(pump.BytesDone(), lastDone);
    EXPECT_EQ(pump.BytesToRead(), 1000);
    lastBar = w.pbrFind->value();
    lastPercent = percent;
    lastDone = pump.BytesDone();
  }
  EXPECT_EQ(w.lblPercent->text(), "100%");
  EXPECT_EQ(pump.BytesDone(), 1000);
  // The percentage moves by what was read and ruled out, never further:
  // 360 read of 1000, then 400 ruled out, is 76 %.
  pump.BeginStep(2);
  pump.Bytes(360, 1000);
  pump.Bytes(360, 600);
  pump.Flush();
  EXPECT_EQ(w.lblPercent->text(), "76%");
  pump.ClearFigures();
}

}  // namespace
