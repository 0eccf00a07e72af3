// The preview beside the result tree, through the real window: pictures
// decoded off the window's thread, the first lines of text, a note for
// what cannot or must not be read, two files side by side, a result that
// arrives too late dropped, and the pane shown or hidden as last time.

#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/UnbrokenNumbers.h"
#include "ui/PreviewPane.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowPreviewTest : public ResultWindowTest {
 protected:
  TPreviewPane& Pane() const { return *Window->ResultPage->pnlResultPreview; }
  const TPreviewPane::TSide& Side(int side = 0) const { return Pane().Side(side); }
  void ClickWith(const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    QTreeView* tree = Window->trvResult;
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(index).center());
  }
  // Selects path and waits for its preview.
  void Preview(const std::string& path) {
    ClickFile(path);
    ASSERT_EQ(Side().Path, path);
    QTRY_VERIFY_WITH_TIMEOUT(!Pane().Busy(), 20000);
  }
  // The info rows as "key=value".
  static QStringList Info(const TPreviewPane::TSide& side) {
    QStringList rows;
    for (int i = 0; i < side.Info->rowCount(); ++i) {
      const QTableWidgetItem* row = side.Info->item(i, 0);
      rows << row->data(TPreviewPane::kInfoKeyRole).toString() + "=" +
                  row->data(TPreviewPane::kInfoValueRole).toString();
    }
    return rows;
  }
  // The note shown in the place of the file's text, or "" when none shows.
  QString Note(int side = 0) const {
    return Side(side).Note->isVisibleTo(&Pane()) ? Side(side).Note->text() : QString();
  }
  // The facts that come before the type: the file's name and folder.
  static QStringList NameAndFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return {"PreviewName=" + DisplayPath(path.substr(slash + 1)),
            "PreviewFolder=" + DisplayPath(path.substr(0, slash + 1))};
  }
  QString Shown(int side = 0) const { return Side(side).Content->toPlainText(); }
  std::string Png(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = Root + "picture.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
    return ReadAll(file);
  }
};

TEST_F(WindowPreviewTest, APictureIsDecodedOffTheWindowThreadAndFitsThePane) {
  const std::string png = Png(1600, 1200);
  const std::string a = MakeRaw("s/a\xff.png", png), b = MakeRaw("s/b.png", png);
  ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
  TfrmMain& w = SearchRoot(Root + "s/");
  std::mutex lock;
  std::vector<QThread*> threads;
  Pane().Loader = [&](const std::string& path, QSize box) {
    {
      std::lock_guard<std::mutex> hold(lock);
      threads.push_back(QThread::currentThread());
    }
    return LoadPreview(path, box);
  };
  Preview(a);
  {
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], w.thread());
  }
  const QPixmap shown = Side().Picture->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(Side().Picture->isVisible());
  EXPECT_FALSE(Side().Content->isVisible());
  EXPECT_LE(shown.width(), std::max(Side().Picture->width(), 256));
  EXPECT_LE(shown.height(), std::max(Side().Picture->height(), 256));
  EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.02);

  struct stat st {};
  ASSERT_EQ(::lstat(a.c_str(), &st), 0);
  EXPECT_EQ(Info(Side()),
            NameAndFolder(a) +
            (QStringList{"PreviewType=" + Text("PreviewKindImage") + " (image/png)",
                         "PreviewSize=" + FormatSizeShown(int64_t(png.size())),
                         QString::fromUtf8("PreviewDimensions=1600\u00a0\u00d7\u00a01200"),
                         "PreviewModified=" + QDateTime::fromSecsSinceEpoch(st.st_mtime).toString("yyyy-MM-dd HH:mm:ss"),
                         "PreviewChanged=" + QDateTime::fromSecsSinceEpoch(st.st_ctime).toString("yyyy-MM-dd HH:mm:ss"),
                         "PreviewAccessed=" + QDateTime::fromSecsSinceEpoch(st.st_atime).toString("yyyy-MM-dd HH:mm:ss"),
                         "PreviewPermissions=-rw-r----- (640)", "PreviewLinks=1"}));
  ASSERT_EQ(Side().Info->rowCount(), 10);
  EXPECT_EQ(Side().Info->item(9, 0)->text(), Text("PreviewLinks") + ": 1");
}

TEST_F(WindowPreviewTest, TextShowsItsFirstLinesAndOtherContentANote) {
  const std::string text = "first line\nsecond line: caf\xc3\xa9\n";
  const std::string t1 = MakeFile("s/t1.txt", text), t2 = MakeFile("s/t2.txt", text);
  const std::string bin = std::string("\x89PNX\0\0\x01\x02 not text", 16);
  const std::string b1 = MakeFile("s/b1", bin), b2 = MakeFile("s/b2", bin);
  // More text than is read: only its beginning shows.
  std::string longText;
  while (longText.size() < 3 * kPreviewHeadBytes) longText += "a line of some length, \xc3\xa9\n";
  const std::string l1 = MakeFile("s/l1", longText), l2 = MakeFile("s/l2", longText);
  SearchRoot(Root + "s/");

  Preview(t1);
  EXPECT_EQ(Shown(), QString::fromUtf8(text));
  EXPECT_TRUE(Info(Side()).contains("PreviewType=" + Text("PreviewKindText") + " (text/plain)"));
  Preview(b1);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Note(), Text("PreviewBinary"));
  EXPECT_TRUE(Info(Side())[2].startsWith("PreviewType=" + Text("PreviewKindOther")));
  Preview(l1);
  EXPECT_TRUE(QString::fromUtf8(longText).startsWith(Shown()));
  EXPECT_GT(Shown().size(), int(kPreviewHeadBytes) / 2);
  EXPECT_LE(Shown().toUtf8().size(), qsizetype(kPreviewHeadBytes));
}

// A file replaced since the search by a FIFO, a link or a folder is not
// read (a FIFO would block) and one removed says so; neither waits.
TEST_F(WindowPreviewTest, WhatIsNoLongerARegularFileIsNotRead) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(MakeFile("s/f" + std::to_string(i), "same"));
  const std::string target = MakeFile("elsewhere", "other");
  SearchRoot(Root + "s/");
  struct TCase {
    const char* What;
    std::function<void(const std::string&)> Replace;
    QString Note;
    QString Type;
  };
  const TCase cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       Text("PreviewNotRegular"), "inode/fifo"},
      {"link", [&](const std::string& p) { ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0); },
       Text("PreviewNotRegular"), "inode/symlink"},
      {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); },
       Text("PreviewNotRegular"), "inode/directory"},
      {"removed", [](const std::string&) {}, Text("PreviewGone"), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].What);
    const std::string& path = files[i];
    ASSERT_EQ(::unlink(path.c_str()), 0);
    cases[i].Replace(path);
    Preview(path);
    EXPECT_EQ(Note(), cases[i].Note);
    EXPECT_EQ(Shown(), "");
    const QStringList info = Info(Side());
    EXPECT_EQ(info.mid(0, 2), NameAndFolder(path));
    if (cases[i].Type.isEmpty()) EXPECT_EQ(info.size(), 2);
    else EXPECT_EQ(info.value(2), "PreviewType=" + Text("PreviewKindOther") + " (" + cases[i].Type + ")");
  }
  EXPECT_EQ(ReadAll(target), "other");
}

// Two files selected show side by side; a group's line or more files show
// the hint.
TEST_F(WindowPreviewTest, TwoSelectedFilesShowSideBySide) {
  for (const char* name : {"s/a", "s/b", "s/c"}) MakeFile(name, "alpha text\n");
  TfrmMain& w = SearchRoot(Root + "s/");
  const std::string a = Groups()[0][0], b = Groups()[0][1];  // in the tree's order
  EXPECT_EQ(Note(), Text("PreviewNone"));  // the first group's line
  EXPECT_FALSE(Side(1).Panel->isVisible());
  Preview(a);
  ClickWith(FileIndex(b), Qt::ControlModifier);
  QTRY_VERIFY(!Pane().Busy());
  EXPECT_TRUE(Side(1).Panel->isVisible());
  EXPECT_EQ(Side(0).Path, a);
  EXPECT_EQ(Side(1).Path, b);
  EXPECT_EQ(Shown(0), "alpha text\n");
  EXPECT_EQ(Shown(1), "alpha text\n");
  EXPECT_GE(Side(1).Panel->x(), Side(0).Panel->x() + Side(0).Panel->width());

  // A third file is one too many for two sides: the second closes and the first goes back to the
  // hint, with no load to wait for.
  ClickWith(FileIndex(Groups()[0][2]), Qt::ControlModifier);
  EXPECT_FALSE(Side(1).Panel->isVisible());
  EXPECT_EQ(Note(), Text("PreviewNone"));
  ClickGroup(0);
  EXPECT_EQ(Note(), Text("PreviewNone"));
  EXPECT_TRUE(w.ResultPage->SelectedFiles().empty());
}

// Two files are compared in one table: a title line for each fact, then
// each file's value under it, word-wrapped and never cut; the name and the
// folder first; the facts that differ in bold, the others not.
TEST_F(WindowPreviewTest, TwoFilesAreComparedFactByFactWithTheDifferencesInBold) {
  const std::string png = Png(64, 48);
  const std::string a = MakeRaw("s/one/holiday picture.png", png);
  const std::string b = MakeRaw("s/another folder with a long name/holiday picture (copy).png", png);
  ASSERT_EQ(::chmod(b.c_str(), 0600), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
  TfrmMain& w = SearchRoot(Root + "s/");
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    const int index = w.cmbLanguage->findText(QString::fromUtf8(language));
    w.cmbLanguage->setCurrentIndex(index);
    emit w.cmbLanguage->activated(index);
    const std::string first = Groups()[0][0], second = Groups()[0][1];
    Preview(first);
    EXPECT_FALSE(Pane().lbxPreviewCompare->isVisible());
    ClickWith(FileIndex(second), Qt::ControlModifier);
    QTRY_VERIFY(!Pane().Busy());
    Settle();
    QTableWidget& table = *Pane().lbxPreviewCompare;
    ASSERT_TRUE(table.isVisible());
    EXPECT_FALSE(Side(0).Info->isVisible());
    EXPECT_EQ(Pane().lblPreviewDiffers->text(), Text("PreviewDiffers"));
    std::map<QString, std::pair<QStringList, bool>> facts;  // values, bold
    QStringList order;
    for (int row = 0; row + 1 < table.rowCount(); row += 2) {
      const QString key = table.item(row, 0)->data(TPreviewPane::kInfoKeyRole).toString();
      EXPECT_EQ(table.columnSpan(row, 0), 2) << key.toStdString();
      EXPECT_EQ(table.item(row, 0)->text(), Text(key.toLatin1().constData()));
      order << key;
      for (int c = 0; c < 2; ++c) {
        const QTableWidgetItem* cell = table.item(row + 1, c);
        facts[key].first << cell->data(TPreviewPane::kInfoValueRole).toString();
        facts[key].second = cell->font().bold();
      }
      // Each line as high as its wrapped texts need: nothing is cut.
      for (int c = 0; c < 2; ++c) {
        const QTableWidgetItem* cell = table.item(row + 1, c);
        const QFontMetrics metrics(cell->font());
        const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
        const int width = table.columnWidth(c) - 2 * margin;
        const int need =
            metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, cell->text()).height();
        EXPECT_GE(table.rowHeight(row + 1), need) << key.toStdString() << " " << c;
      }
    }
    EXPECT_EQ(order.mid(0, 2), (QStringList{"PreviewName", "PreviewFolder"}));
    const auto name = [](const std::string& path) { return DisplayPath(path.substr(path.rfind('/') + 1)); };
    EXPECT_EQ(facts["PreviewName"].first, (QStringList{name(first), name(second)}));
    for (const char* differs : {"PreviewName", "PreviewFolder", "PreviewModified", "PreviewPermissions"})
      EXPECT_TRUE(facts[differs].second) << differs;
    for (const char* same : {"PreviewSize", "PreviewDimensions", "PreviewType", "PreviewLinks"}) {
      EXPECT_FALSE(facts[same].second) << same;
      EXPECT_EQ(facts[same].first.value(0), facts[same].first.value(1)) << same;
    }
    EXPECT_EQ(facts["PreviewDimensions"].first.value(0), QString::fromUtf8("64\u00a0\u00d7\u00a048"));
    EXPECT_FALSE(table.textElideMode() != Qt::ElideNone || !table.wordWrap());
    ClickFile(first);
    EXPECT_FALSE(Pane().lbxPreviewCompare->isVisible());
  }
}

// A note replaces the one before it whole (the text box's placeholder
// kept a fragment of a longer one), and the text box is not shown with it.
TEST_F(WindowPreviewTest, ANoteReplacesTheOneBeforeItWhole) {
  const std::string bin = std::string("\x89PNX\0\0\x01\x02 not text", 16);
  const std::string b1 = MakeFile("s/b1", bin), b2 = MakeFile("s/b2", bin);
  MakeFile("s/e1", "");
  MakeFile("s/e2", "");
  SearchRoot(Root + "s/");
  Preview(b1);
  EXPECT_EQ(Note(), Text("PreviewBinary"));
  EXPECT_FALSE(Side().Content->isVisible());
  EXPECT_TRUE(Side().Note->wordWrap());
  ClickGroup(0);
  EXPECT_EQ(Note(), Text("PreviewNone"));
  EXPECT_TRUE(Side().Content->placeholderText().isEmpty());
}

// A file the preview shows that a run takes away, or a result cleared,
// leaves the preview.
TEST_F(WindowPreviewTest, TheFileOfARunOrAnEmptiedResultLeavesThePreview) {
  // Three copies, so that two are still a group after one is deleted and Preview() has a file to
  // show again.
  for (const char* name : {"s/a", "s/b", "s/c"}) MakeFile(name, "gone soon\n");
  TfrmMain& w = SearchRoot(Root + "s/");
  const std::string a = Groups()[0][0];
  Preview(a);
  EXPECT_EQ(Shown(), "gone soon\n");
  Click(w.btnResultDelete);
  Click(w.btnResultRun);
  ASSERT_FALSE(InResult(a));
  QTRY_VERIFY(!Pane().Busy());
  EXPECT_NE(Side().Path, a);

  Preview(Groups()[0][0]);
  w.ResultPage->ClearResult();
  EXPECT_TRUE(Side().Path.empty());
  EXPECT_EQ(Note(), Text("PreviewNone"));
}

// The window goes on while a file is read; what arrives for a file no
// longer selected is never shown.
TEST_F(WindowPreviewTest, ALateResultForAnotherFileIsDropped) {
  const std::string a = MakeFile("s/a", "slow one\n"), b = MakeFile("s/b", "slow one\n");
  SearchRoot(Root + "s/");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> slowStarted{false};
  // Only the load of a is held, until the promise is fulfilled; the lambda keeps its own copy of
  // the shared future. Other files go straight to LoadPreview.
  Pane().Loader = [&, released](const std::string& path, QSize box) {
    if (path == a) {
      slowStarted = true;
      released.wait();
    }
    return LoadPreview(path, box);
  };
  QStringList shown;
  QObject listening;  // goes before shown does
  QObject::connect(&Pane(), &TPreviewPane::Shown, &listening, [&](int side) {
    shown << QString::fromStdString(Pane().Side(side).Path) + ":" + Pane().Side(side).Content->toPlainText();
  });
  ClickFile(a);
  // The load of a must be under way before b is clicked; otherwise it might never start and
  // nothing would arrive late.
  QTRY_VERIFY(slowStarted.load());
  EXPECT_EQ(Note(), Text("PreviewLoading"));
  // Selecting goes on while a's file is still being read.
  ClickFile(b);
  EXPECT_EQ(Side().Path, b);
  EXPECT_TRUE(Pane().Busy());
  release.set_value();
  QTRY_VERIFY(!Pane().Busy());
  // Both files hold the same text, and the side already names b when a's load ends. A late result
  // let through would thus appear as a second entry for b; the single entry proves it was dropped.
  EXPECT_EQ(shown, QStringList{QString::fromStdString(b) + ":slow one\n"});
}

TEST_F(WindowPreviewTest, TheBoxShowsOrHidesThePaneAsAtTheLastSession) {
  MakeFile("s/a", "same");
  MakeFile("s/b", "same");
  TfrmMain& w = SearchRoot(Root + "s/");
  auto* box = w.findChild<QCheckBox*>("chkResultPreview");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());  // shown at first start
  EXPECT_TRUE(Pane().isVisible());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(Pane().isVisible());
  // Hidden, it reads nothing.
  ClickFile(Groups()[0][0]);
  EXPECT_TRUE(Side().Path.empty());
  CloseWindow();

  TfrmMain& again = Open();
  // A widget on a tab that is not current is not visible, so without this the check on the hidden
  // pane would prove nothing.
  again.pgcMain->setCurrentWidget(again.tbsResult);
  auto* boxAgain = again.findChild<QCheckBox*>("chkResultPreview");
  EXPECT_FALSE(boxAgain->isChecked());
  EXPECT_FALSE(again.ResultPage->pnlResultPreview->isVisible());
  QTest::mouseClick(boxAgain, Qt::LeftButton);
  EXPECT_TRUE(again.ResultPage->pnlResultPreview->isVisible());
  // Its width as well.
  QSplitter* split = again.ResultPage->splResultPreview;
  Settle();
  const int total = split->sizes()[0] + split->sizes()[1];
  // The two sizes keep the old sum, as QSplitter would otherwise scale them to its width: of 900
  // pixels the tree gets 750 and the pane 150.
  split->setSizes({total - 150, 150});
  Settle();
  const QList<int> sizes = split->sizes();
  EXPECT_EQ(sizes[1], 150);
  CloseWindow();
  TfrmMain& third = Open();
  third.pgcMain->setCurrentWidget(third.tbsResult);
  Settle();
  EXPECT_TRUE(third.ResultPage->pnlResultPreview->isVisible());
  EXPECT_EQ(third.ResultPage->splResultPreview->sizes(), sizes);
}

}  // namespace
