// The result tree's name and folder columns, its sorting by every column
// (the result's own order untouched), the columns the user hides and
// widens, and the flat list of duplicates only, through the real window.

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <algorithm>
#include <utime.h>

#include "diverse/Diverse.h"
#include "results/widgets/ResultTreeView.h"
#include "settings/SettingsStore.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

using M = TResultTreeModel;

class WindowResultSortTest : public ResultWindowTest {
 protected:
  // Group x (3000 bytes) in folders a, b and c; group y (2000 bytes) in
  // folders b and d; each file with its own modification time.
  TfrmMain& SearchFolders() {
    const auto make = [this](const std::string& path, char fill, size_t size, time_t when) {
      const std::string made = MakeFile("s/" + path, std::string(size, fill));
      struct utimbuf times {when, when};
      EXPECT_EQ(::utime(made.c_str(), &times), 0);
    };
    make("c/x1", 'x', 3000, 100000);
    make("a/x2", 'x', 3000, 300000);
    make("b/x3", 'x', 3000, 200000);
    make("b/y1", 'y', 2000, 250000);
    make("d/y2", 'y', 2000, 50000);
    return SearchRoot(Root + "s/");
  }
  // Big (5000 x 2), mid (3000 x 3), small (1000 x 4).
  TfrmMain& SearchThree() {
    for (int i = 0; i < 2; ++i) MakeFile("s/big" + std::to_string(i), std::string(5000, 'b'));
    for (int i = 0; i < 3; ++i) MakeFile("s/mid" + std::to_string(i), std::string(3000, 'm'));
    for (int i = 0; i < 4; ++i) MakeFile("s/small" + std::to_string(i), std::string(1000, 's'));
    return SearchRoot(Root + "s/");
  }

  QHeaderView* Header() const { return Window->trvResult->header(); }
  void ClickHeader(int column) {
    QHeaderView* h = Header();
    ASSERT_FALSE(h->isSectionHidden(column));
    Window->trvResult->scrollTo(Tree()->index(0, column));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
  }
  QComboBox* Sort() const { return Window->findChild<QComboBox*>("cmbResultSort"); }
  QLineEdit* Filter() const { return Window->findChild<QLineEdit*>("edtResultFilter"); }
  QCheckBox* DuplicatesOnly() const { return Window->findChild<QCheckBox*>("chkResultDuplicatesOnly"); }

  // The paths as the tree shows them, group by group (hidden ones too).
  std::vector<std::vector<std::string>> ShownGroups() const {
    std::vector<std::vector<std::string>> all;
    for (int g = 0; g < Tree()->rowCount(); ++g) {
      const QModelIndex group = Tree()->index(g, 0);
      all.emplace_back();
      for (int f = 0; f < Tree()->rowCount(group); ++f)
        all.back().push_back(Tree()->FileAt(Tree()->index(f, 0, group))->Path);
    }
    return all;
  }
  // The lines of the flat list, in order.
  std::vector<std::string> FlatLines() const {
    std::vector<std::string> lines;
    for (int r = 0; r < Tree()->rowCount(); ++r) lines.push_back(Tree()->FileAt(Tree()->index(r, 0))->Path);
    return lines;
  }
  void ExpectArrow(int column, Qt::SortOrder order) const {
    EXPECT_EQ(Header()->sortIndicatorSection(), column);
    EXPECT_EQ(Header()->sortIndicatorOrder(), order);
  }
  static std::string In(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
  std::string Path(const std::string& relative) const { return Root + "s/" + relative; }
};

TEST_F(WindowResultSortTest, ASecondClickOnAColumnTurnsItsOrderRoundAndTheArrowStaysOnIt) {
  TfrmMain& w = SearchThree();
  QAbstractItemModelTester tester(w.trvResult->model());
  const auto groups = Groups();
  ExpectArrow(M::SizeColumn, Qt::DescendingOrder);
  EXPECT_EQ(ShownGroups(), groups);

  ClickHeader(M::SizeColumn);
  ExpectArrow(M::SizeColumn, Qt::AscendingOrder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{groups[2], groups[1], groups[0]}));
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kBySize);
  ClickHeader(M::SizeColumn);
  ExpectArrow(M::SizeColumn, Qt::DescendingOrder);
  EXPECT_EQ(ShownGroups(), groups);

  // Figures go largest first at their first click, then the other way.
  ClickHeader(M::FilesColumn);
  ExpectArrow(M::FilesColumn, Qt::DescendingOrder);
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByFiles);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{groups[2], groups[1], groups[0]}));
  ClickHeader(M::FilesColumn);
  ExpectArrow(M::FilesColumn, Qt::AscendingOrder);
  EXPECT_EQ(ShownGroups(), groups);
  // The sort box moves the arrow with it.
  Sort()->setCurrentIndex(TResultPage::kByWasted);
  ExpectArrow(M::WastedColumn, Qt::DescendingOrder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{groups[1], groups[0], groups[2]}));
  EXPECT_EQ(Groups(), groups);
}

TEST_F(WindowResultSortTest, FolderAndModifiedSortTheGroupsByTheirFirstFileAndTheFilesInside) {
  TfrmMain& w = SearchFolders();
  QAbstractItemModelTester tester(w.trvResult->model());
  const auto groups = Groups();
  const std::vector<std::string> x = {Path("a/x2"), Path("b/x3"), Path("c/x1")}, y = {Path("b/y1"), Path("d/y2")};

  ClickHeader(M::FolderColumn);
  ExpectArrow(M::FolderColumn, Qt::AscendingOrder);
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByFolder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{x, y}));
  ClickHeader(M::FolderColumn);
  ExpectArrow(M::FolderColumn, Qt::DescendingOrder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{{y.rbegin(), y.rend()}, {x.rbegin(), x.rend()}}));

  // Newest first, then oldest first.
  ClickHeader(M::ModifiedColumn);
  ExpectArrow(M::ModifiedColumn, Qt::DescendingOrder);
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByModified);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{{Path("a/x2"), Path("b/x3"), Path("c/x1")},
                                                                   {Path("b/y1"), Path("d/y2")}}));
  ClickHeader(M::ModifiedColumn);
  ExpectArrow(M::ModifiedColumn, Qt::AscendingOrder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{{Path("d/y2"), Path("b/y1")},
                                                                   {Path("c/x1"), Path("b/x3"), Path("a/x2")}}));
  ClickHeader(M::NameColumn);
  ExpectArrow(M::NameColumn, Qt::AscendingOrder);
  EXPECT_EQ(ShownGroups(), (std::vector<std::vector<std::string>>{{Path("c/x1"), Path("a/x2"), Path("b/x3")},
                                                                   {Path("b/y1"), Path("d/y2")}}));
  // The result keeps its order; clicks and commands reach the file shown.
  EXPECT_EQ(Groups(), groups);
  ClickFile(Path("b/x3"));
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Path("b/x3")});
}

TEST_F(WindowResultSortTest, AllButTheFirstKeepsTheResultsFirstFileAndTheTreeMarksIt) {
  TfrmMain& w = SearchFolders();
  const auto groups = Groups();
  const std::string first = groups[0][0];
  // Whichever file the result has first, one of the two name orders shows
  // another first.
  ClickHeader(M::NameColumn);
  if (ShownGroups()[0][0] == first) ClickHeader(M::NameColumn);
  const QModelIndex group = Tree()->GroupIndex(w.Result().GroupAt(0));
  ASSERT_NE(Tree()->FileAt(Tree()->index(0, 0, group))->Path, first);

  // The marker and its tooltip are on the result's first file only.
  for (const std::string& path : groups[0]) {
    const QModelIndex line = FileIndex(path);
    const QString tip = line.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(DisplayPath(path))) << path;
    EXPECT_EQ(tip.contains(Text("FirstFileHint")), path == first) << path;
    EXPECT_EQ(line.data(Qt::DecorationRole).value<QIcon>().cacheKey() ==
                  FileIndex(first).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              path == first)
        << path;
  }

  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  std::vector<std::string> expected;
  for (const auto& files : groups)
    for (size_t f = 1; f < files.size(); ++f) expected.push_back("Delete: " + files[f]);
  std::vector<std::string> lines = Lines();
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(Bold(first));
}

// A group's line stands for the files the filter shows, also when its
// files are shown in another order than the result's.
TEST_F(WindowResultSortTest, AGroupLineStandsForTheFilesShownInTheirSortedPlaces) {
  TfrmMain& w = SearchThree();
  const auto groups = Groups();
  // The mid group sorted by name so that its first line is not the
  // result's first file.
  ClickHeader(M::NameColumn);
  if (ShownGroups()[1][0] == groups[1][0]) ClickHeader(M::NameColumn);
  const std::string target = ShownGroups()[1][0];
  ASSERT_NE(target, groups[1][0]);
  QTest::keyClicks(Filter(), QString::fromStdString(target.substr(target.rfind('/') + 1)));
  const QModelIndex mid = Tree()->GroupIndex(w.Result().GroupAt(1));
  EXPECT_FALSE(w.trvResult->isRowHidden(0, mid));
  EXPECT_TRUE(w.trvResult->isRowHidden(1, mid));
  ClickFile(target);
  ClickWith(mid, Qt::ControlModifier);
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + target});
}

// "Keep this one" leaves the files the filter hides alone, also when the
// group's files are shown in another order than the result's.
TEST_F(WindowResultSortTest, KeepThisOneLeavesHiddenFilesAloneInASortedGroup) {
  TfrmMain& w = SearchThree();
  ClickHeader(M::NameColumn);
  ClickHeader(M::NameColumn);  // small3, small2, small1, small0
  QTest::keyClicks(Filter(), "small1");
  ClickFile(Path("small1"));
  w.ResultPage->actResultKeep->trigger();
  for (const std::string& line : Lines()) EXPECT_EQ(line.find("small"), std::string::npos) << line;
  // Shown again, the others take the command.
  Filter()->clear();
  ClickFile(Path("small1"));
  w.ResultPage->actResultKeep->trigger();
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(WindowResultSortTest, NamesAreNeverCutAndTheTooltipGivesTheWholePathWhateverItsBytes) {
  const std::string name = "a-rather-long-file-name-that-a-single-path-column-would-have-cut-" + std::string("\xff") +
                           "-short.png";
  const std::string deep = "s/" + std::string(120, 'f') + "/" + name;
  const std::string path = MakeRaw(deep, "same content");
  MakeRaw("s/other", "same content");
  TfrmMain& w = SearchRoot(Root + "s/");
  ASSERT_TRUE(w.ResultPage->chkResultPreview->isChecked());
  Settle();
  const QModelIndex line = FileIndex(path);
  ASSERT_TRUE(line.isValid());
  EXPECT_EQ(line.data().toString(), DisplayPath(name));
  EXPECT_EQ(line.data(Qt::ToolTipRole).toString().section('\n', 0, 0), DisplayPath(path));
  EXPECT_EQ(line.siblingAtColumn(M::FolderColumn).data(Qt::ToolTipRole).toString().section('\n', 0, 0),
            DisplayPath(path));
  // Room for the name in bold, as a marked file shows, beside its marker.
  QFont bold = w.trvResult->font();
  bold.setBold(true);
  const int needed = QFontMetrics(bold).horizontalAdvance(line.data().toString()) +
                     w.trvResult->style()->pixelMetric(QStyle::PM_SmallIconSize);
  EXPECT_GE(w.trvResult->visualRect(line).width(), needed);
  EXPECT_EQ(w.trvResult->textElideMode(), Qt::ElideMiddle);
  // The borders drag.
  EXPECT_EQ(Header()->sectionResizeMode(M::NameColumn), QHeaderView::Interactive);
  EXPECT_EQ(Header()->sectionResizeMode(M::SizeColumn), QHeaderView::Interactive);
}

TEST_F(WindowResultSortTest, GroupsTheFilterShowsAgainComeUpOpen) {
  Open();
  QTest::keyClicks(Filter(), "mid");
  TfrmMain& w = SearchThree();
  const QModelIndex mid = Tree()->GroupIndex(w.Result().GroupAt(1));
  EXPECT_TRUE(w.trvResult->isExpanded(mid));
  Filter()->clear();
  QTest::keyClicks(Filter(), "big");
  const QModelIndex big = Tree()->GroupIndex(w.Result().GroupAt(0));
  EXPECT_FALSE(w.trvResult->isRowHidden(big.row(), {}));
  EXPECT_TRUE(w.trvResult->isExpanded(big));
  Filter()->clear();
  for (int g = 0; g < Tree()->rowCount(); ++g) EXPECT_TRUE(w.trvResult->isExpanded(Tree()->index(g, 0))) << g;
  // A sort keeps them open.
  ClickHeader(M::NameColumn);
  for (int g = 0; g < Tree()->rowCount(); ++g) EXPECT_TRUE(w.trvResult->isExpanded(Tree()->index(g, 0))) << g;
}

TEST_F(WindowResultSortTest, HiddenColumnsWidthsAndTheSortAreRememberedAcrossARestart) {
  TfrmMain& w = SearchThree();
  QMenu* columns = w.ResultPage->trvResult->ColumnMenu();
  auto* wasted = columns->findChild<QAction*>("actColumn" + QString::number(M::WastedColumn));
  ASSERT_TRUE(wasted);
  EXPECT_TRUE(wasted->isChecked());
  EXPECT_EQ(wasted->text(), Text("ColumnWasted"));
  wasted->trigger();
  EXPECT_TRUE(Header()->isSectionHidden(M::WastedColumn));
  // The name column always shows.
  EXPECT_FALSE(columns->findChild<QAction*>("actColumn0")->isVisible());
  Header()->resizeSection(M::NameColumn, 333);
  ClickHeader(M::FolderColumn);
  ClickHeader(M::FolderColumn);
  CloseWindow();

  TfrmMain& again = Open();
  EXPECT_TRUE(again.trvResult->header()->isSectionHidden(M::WastedColumn));
  EXPECT_EQ(again.trvResult->header()->sectionSize(M::NameColumn), 333);
  ExpectArrow(M::FolderColumn, Qt::DescendingOrder);
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByFolder);
  // Shown again from the menu.
  again.ResultPage->trvResult->ColumnMenu()->findChild<QAction*>("actColumn" + QString::number(M::WastedColumn))->trigger();
  EXPECT_FALSE(again.trvResult->header()->isSectionHidden(M::WastedColumn));
}

// The sort entry and widths stored by the single path column's version
// are read without loss.
TEST_F(WindowResultSortTest, TheOlderStoredFormKeepsItsOrderAndWidths) {
  QStandardItemModel five(0, 5);
  QHeaderView old(Qt::Horizontal);
  old.setModel(&five);
  old.resizeSection(1, 77);   // files
  old.resizeSection(2, 88);   // wasted
  old.resizeSection(3, 99);   // size
  old.resizeSection(4, 217);  // modified
  RegWriteString("ResultView", "1:" + QString::fromLatin1(old.saveState().toBase64()));
  TfrmMain& w = Open();
  QHeaderView* h = w.trvResult->header();
  EXPECT_EQ(h->sectionSize(M::FilesColumn), 77);
  EXPECT_EQ(h->sectionSize(M::WastedColumn), 88);
  EXPECT_EQ(h->sectionSize(M::SizeColumn), 99);
  EXPECT_EQ(h->sectionSize(M::ModifiedColumn), 217);
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByWasted);
  ExpectArrow(M::WastedColumn, Qt::DescendingOrder);
}

TEST_F(WindowResultSortTest, DuplicatesOnlyListsEveryFileButEachGroupsFirstAndCommandsActOnItsLines) {
  TfrmMain& w = SearchThree();
  const auto groups = Groups();
  DuplicatesOnly()->click();
  QAbstractItemModelTester tester(w.trvResult->model());
  std::vector<std::string> expected;
  for (const auto& files : groups) expected.insert(expected.end(), files.begin() + 1, files.end());
  EXPECT_EQ(FlatLines(), expected);
  EXPECT_FALSE(w.trvResult->rootIsDecorated());
  EXPECT_FALSE(Header()->isSectionHidden(M::KeptColumn));
  for (const auto& files : groups) {
    EXPECT_FALSE(FileIndex(files[0]).isValid());
    for (size_t f = 1; f < files.size(); ++f)
      EXPECT_EQ(FileIndex(files[f]).siblingAtColumn(M::KeptColumn).data().toString(), DisplayPath(files[0]));
  }

  // Sorted as one list, both ways.
  ClickHeader(M::NameColumn);
  std::vector<std::string> byName = expected;
  std::sort(byName.begin(), byName.end());
  EXPECT_EQ(FlatLines(), byName);
  ClickHeader(M::NameColumn);
  EXPECT_EQ(FlatLines(), std::vector<std::string>(byName.rbegin(), byName.rend()));
  ClickHeader(M::KeptColumn);
  EXPECT_EQ(FlatLines()[0].substr(0, Path("big").size()), Path("big"));

  // Delete takes the lines selected.
  ClickFile(groups[2][1]);
  ClickWith(FileIndex(groups[2][3]), Qt::ControlModifier);
  Click(w.btnResultDelete);
  ClickFile(groups[1][2]);
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + groups[2][1], "Delete: " + groups[2][3],
                                               "Delete: " + groups[1][2]}));
  EXPECT_TRUE(Bold(groups[1][2]));

  // The filter works on the list too.
  QTest::keyClicks(Filter(), "mid");
  int shown = 0;
  for (int r = 0; r < Tree()->rowCount(); ++r) shown += w.trvResult->isRowHidden(r, {}) ? 0 : 1;
  EXPECT_EQ(shown, 2);
  // And still after a switch to the tree and back.
  DuplicatesOnly()->click();
  DuplicatesOnly()->click();
  shown = 0;
  for (int r = 0; r < Tree()->rowCount(); ++r) shown += w.trvResult->isRowHidden(r, {}) ? 0 : 1;
  EXPECT_EQ(shown, 2);
  Filter()->clear();

  // A run takes the lines of the files it deleted.
  Click(w.btnResultRun);
  EXPECT_EQ(Tree()->rowCount(), 3);
  EXPECT_FALSE(InResult(groups[1][2]));

  // One click from a copy to the file its group keeps, in the tree.
  ClickFile(groups[1][1]);
  w.ResultPage->actResultShowKept->trigger();
  EXPECT_FALSE(DuplicatesOnly()->isChecked());
  EXPECT_TRUE(w.trvResult->rootIsDecorated());
  EXPECT_TRUE(Header()->isSectionHidden(M::KeptColumn));
  EXPECT_EQ(CurrentFile(), groups[1][0]);
}

// A run that takes a group's first file: the next one becomes the file
// the group keeps and leaves the list.
TEST_F(WindowResultSortTest, WhenAGroupsFirstFileGoesTheNextOneIsKeptAndLeavesTheList) {
  TfrmMain& w = SearchThree();
  const auto groups = Groups();
  ClickFile(groups[2][0]);
  Click(w.btnResultDelete);
  DuplicatesOnly()->click();
  QAbstractItemModelTester tester(w.trvResult->model());
  ClickHeader(M::NameColumn);
  Click(w.btnResultRun);
  ASSERT_FALSE(InResult(groups[2][0]));
  std::vector<std::string> expected = {groups[0][1], groups[1][1], groups[1][2], groups[2][2], groups[2][3]};
  std::vector<std::string> lines = FlatLines();
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  for (const std::string& path : {groups[2][2], groups[2][3]})
    EXPECT_EQ(FileIndex(path).siblingAtColumn(M::KeptColumn).data().toString(), DisplayPath(groups[2][1]));
  DuplicatesOnly()->click();
  EXPECT_TRUE(Tree()->FileIndex(w.Result().FindResultNode(groups[2][1])).data(Qt::ToolTipRole).toString().contains(
      Text("FirstFileHint")));
}

TEST_F(WindowResultSortTest, TheListOfDuplicatesOnlyIsRememberedAndKeepsTheSelection) {
  TfrmMain& w = SearchThree();
  const auto groups = Groups();
  ClickFile(groups[1][1]);
  DuplicatesOnly()->click();
  EXPECT_EQ(CurrentFile(), groups[1][1]);
  DuplicatesOnly()->click();
  EXPECT_EQ(CurrentFile(), groups[1][1]);
  DuplicatesOnly()->click();
  CloseWindow();
  TfrmMain& again = Open();
  EXPECT_TRUE(DuplicatesOnly()->isChecked());
  EXPECT_FALSE(again.trvResult->header()->isSectionHidden(M::KeptColumn));
}

}  // namespace
