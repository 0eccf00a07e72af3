// The result tree's columns, its group order and its path filter, through
// the real window.

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <utime.h>

#include "diverse/FormatSize.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

// Runs real searches over files made under Root and checks what the result tree then displays. The
// tests drive the window through its own controls and read back cells, row order and hidden rows
// through the tree's model and view. Two orders are in play: the result's own, which Groups()
// reports, and the one the tree shows, which the sort box, header clicks and the filter change.
// The helpers read the current Window, so one has to be open, and a search has to have run before
// there are rows to look at.
class WindowResultViewTest : public ResultWindowTest {
 protected:
  // Three groups whose orders differ by size, wasted space and count:
  // big (5000 x 2, wastes 5000), mid (3000 x 3, wastes 6000),
  // small (1000 x 4, wastes 3000).
  TfrmMain& SearchThree() {
    // In the result's order big is group 0, mid 1 and small 2, which the tests rely on when they
    // index Groups(). Each sort key gives a different sequence, so a sort that did nothing would
    // be noticed.
    for (int i = 0; i < 2; ++i) MakeFile("s/big" + std::to_string(i), std::string(5000, 'b'));
    for (int i = 0; i < 3; ++i) MakeFile("s/mid" + std::to_string(i), std::string(3000, 'm'));
    for (int i = 0; i < 4; ++i) MakeFile("s/small" + std::to_string(i), std::string(1000, 's'));
    return SearchRoot(Root + "s/");
  }
  // The group sizes in the order the tree shows them (hidden ones left out).
  std::vector<int64_t> ShownSizes() const {
    std::vector<int64_t> sizes;
    // The filter hides rows in the view and leaves them in the model, so rowCount() still counts
    // them and each row has to be asked.
    for (int row = 0; row < Tree()->rowCount(); ++row)
      if (!Window->trvResult->isRowHidden(row, {}))
        sizes.push_back(Tree()->GroupAt(Tree()->index(row, 0))->Size);
    return sizes;
  }
  QString Cell(const QModelIndex& index, int column) const {
    return index.siblingAtColumn(column).data().toString();
  }
  // Looked up by object name on each call, so it finds the new window's box after a close and
  // reopen.
  QComboBox* Sort() const { return Window->findChild<QComboBox*>("cmbResultSort"); }
  QLineEdit* Filter() const { return Window->findChild<QLineEdit*>("edtResultFilter"); }
};

TEST_F(WindowResultViewTest, ColumnsShowCountsWastedSpaceSizesAndTimes) {
  const std::string a = MakeFile("s/a", std::string(2500, 'x'));
  MakeFile("s/b", std::string(2500, 'x'));
  MakeFile("s/c", std::string(2500, 'x'));
  struct utimbuf when {1700000000, 1700000000};
  ASSERT_EQ(::utime(a.c_str(), &when), 0);
  SearchRoot(Root + "s/");
  const QModelIndex group = Tree()->index(0, 0);
  EXPECT_EQ(Cell(group, TResultTreeModel::NameColumn), "2 500");
  EXPECT_EQ(Cell(group, TResultTreeModel::FilesColumn), "3");
  EXPECT_EQ(Cell(group, TResultTreeModel::WastedColumn), "5 000");
  const QModelIndex file = FileIndex(a);
  EXPECT_EQ(Cell(file, TResultTreeModel::SizeColumn), "2 500");
  EXPECT_EQ(Cell(file, TResultTreeModel::ModifiedColumn),
            QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(Tree()->headerData(TResultTreeModel::WastedColumn, Qt::Horizontal, Qt::DisplayRole),
            Text("ColumnWasted"));

  // A file that leaves the group changes its figures.
  ClickFile(a);
  Click(Window->btnResultDelete);
  Click(Window->btnResultRun);
  EXPECT_EQ(Cell(Tree()->index(0, 0), TResultTreeModel::FilesColumn), "2");
  EXPECT_EQ(Cell(Tree()->index(0, 0), TResultTreeModel::WastedColumn), "2 500");
}

// A group's line shows its size in the name column, whole even when the
// file names are short: 10 GiB reads "10 737 418 240".
TEST_F(WindowResultViewTest, ALargeGroupsSizeShowsWholeBesideShortNames) {
  MakeFile("s/a", "same");
  MakeFile("s/b", "same");
  TfrmMain& w = SearchRoot(Root + "s/");
  TResultGroup* huge = w.Result().AddGroup(int64_t(10) << 30);
  w.Result().AddFile(huge, Root + "s/x", {});
  w.Result().AddFile(huge, Root + "s/y", {});
  w.ResultPage->ShowNewResult();  // as a search's result is shown
  const QModelIndex group = Tree()->index(0, 0);
  const QString caption = Cell(group, TResultTreeModel::NameColumn);
  ASSERT_TRUE(caption.contains("737")) << caption.toStdString();
  const QRect cell = w.trvResult->visualRect(group);
  // The text and the margins a view keeps each side of it.
  const int margin = w.trvResult->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.trvResult) + 1;
  EXPECT_GE(cell.width(), w.trvResult->fontMetrics().horizontalAdvance(caption) + 2 * margin)
      << caption.toStdString();
}

TEST_F(WindowResultViewTest, GroupsSortByWastedSpaceOrCountOnlyInTheView) {
  TfrmMain& w = SearchThree();
  // Stays attached during the sorting below, checking the model's consistency as it signals
  // changes.
  QAbstractItemModelTester tester(w.trvResult->model());
  const auto groups = Groups();
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{5000, 3000, 1000}));

  Sort()->setCurrentIndex(TResultPage::kByWasted);
  // Wasted space runs 6000, 5000, 3000, largest first.
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{3000, 5000, 1000}));
  Sort()->setCurrentIndex(TResultPage::kByFiles);
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{1000, 3000, 5000}));
  // A click on a column's title sorts by it.
  QHeaderView* header = w.trvResult->header();
  // The order is by count at this point, so the click has to change it.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(TResultTreeModel::WastedColumn) + 5,
                           header->height() / 2));
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByWasted);
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{3000, 5000, 1000}));

  // The result, its files' order and its report keep the result's order.
  EXPECT_EQ(Groups(), groups);
  Dialogs.Files.push_back(Q(Root + "report.txt"));
  Click(w.btnResultSaveAs);
  // The report opens with the 5000 group although the tree shows the 3000 group first.
  EXPECT_EQ(ReadAll(Root + "report.txt").substr(0, 7), "5 000\r\n");

  // Commands and clicks reach the file shown.
  ClickFile(groups[1][2]);
  // This file's group is at index 1 in the result but row 0 in the tree, so mixing up the two
  // orders would delete another file.
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + groups[1][2]});
}

TEST_F(WindowResultViewTest, AGroupThatLeavesTheSortedViewTakesItsRowWithIt) {
  TfrmMain& w = SearchThree();
  QAbstractItemModelTester tester(w.trvResult->model());
  const auto groups = Groups();
  Sort()->setCurrentIndex(TResultPage::kByFiles);  // small, mid, big
  // Both copies of the big group go (a moved file would stay in it).
  for (int i = 0; i < 2; ++i) {
    ClickFile(groups[0][size_t(i)]);
    Click(w.btnResultDelete);
  }
  Dialogs.Answers = {true};  // every copy of it goes: asked, and yes
  Click(w.btnResultRun);
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{1000, 3000}));
  EXPECT_TRUE(w.trvResult->isExpanded(Tree()->index(0, 0)));
  EXPECT_EQ(Cell(Tree()->index(0, 0), TResultTreeModel::FilesColumn), "4");
}

TEST_F(WindowResultViewTest, TheFilterShowsOnlyPathsHoldingItsText) {
  TfrmMain& w = SearchThree();
  const auto groups = Groups();
  ClickFile(groups[0][0]);
  Click(w.btnResultDelete);
  QTest::keyClicks(Filter(), "MID1");  // any letter case
  EXPECT_EQ(ShownSizes(), std::vector<int64_t>{3000});
  const QModelIndex mid = Tree()->GroupIndex(w.Result().GroupAt(1));
  EXPECT_TRUE(w.trvResult->isRowHidden(0, mid));
  EXPECT_FALSE(w.trvResult->isRowHidden(1, mid));
  // The command given before filtering is kept though its file's group is now hidden.
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + groups[0][0]});

  Filter()->clear();
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{5000, 3000, 1000}));
  EXPECT_FALSE(w.trvResult->isRowHidden(0, mid));
}

// Turkish dotted and dotless i: "indir" finds "İndirilenler", "ILIK" finds
// "ılık", whichever of them is typed.
TEST_F(WindowResultViewTest, TheFilterTakesTurkishIsForOneLetter) {
  for (int i = 0; i < 2; ++i) MakeFile("s/İndirilenler/a" + std::to_string(i), std::string(5000, 'b'));
  for (int i = 0; i < 3; ++i) MakeFile("s/ılık/b" + std::to_string(i), std::string(3000, 'm'));
  for (int i = 0; i < 4; ++i) MakeFile("s/Resimler/c" + std::to_string(i), std::string(1000, 's'));
  SearchRoot(Root + "s/");
  ASSERT_EQ(ShownSizes(), (std::vector<int64_t>{5000, 3000, 1000}));
  const struct {
    const char* Typed;
    std::vector<int64_t> Shown;
  } cases[] = {
      {"indirilenler", {5000}}, {"İNDİR", {5000}}, {"Indır", {5000}}, {"ILIK", {3000}},
      {"ılık/", {3000}},        {"ilik/b", {3000}}, {"RESİM", {1000}}, {"ı", {5000, 3000, 1000}},
      {"lık/b", {3000}},        {"ş", {}},
  };
  for (const auto& c : cases) {
    Filter()->setText(QString::fromUtf8(c.Typed));
    EXPECT_EQ(ShownSizes(), c.Shown) << c.Typed;
  }
}

TEST_F(WindowResultViewTest, TheOrderAndColumnWidthsAreRemembered) {
  TfrmMain& w = SearchThree();
  Sort()->setCurrentIndex(TResultPage::kByWasted);
  w.trvResult->header()->resizeSection(TResultTreeModel::ModifiedColumn, 217);
  CloseWindow();
  TfrmMain& again = Open();
  EXPECT_EQ(Sort()->currentIndex(), TResultPage::kByWasted);
  EXPECT_EQ(again.trvResult->header()->sectionSize(TResultTreeModel::ModifiedColumn), 217);
  // No order is chosen again: the new window's search comes up in the remembered one.
  SearchRoot(Root + "s/");
  EXPECT_EQ(ShownSizes(), (std::vector<int64_t>{3000, 5000, 1000}));
}

}  // namespace
