// The ignore list through the real window: a pair or a whole group made
// "not duplicates" from the result's menu is gone from the result and from
// every later search, Settings lists the pairs, removes and clears them,
// and a restart remembers them.

#include <QContextMenuEvent>
#include <QListWidget>
#include <algorithm>

#include "ui/IgnoreListPanel.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"
#include "ui/SettingsPage.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

class WindowIgnoreListTest : public ResultWindowTest {
 protected:
  void RightClick(const QModelIndex& index) {
    QTreeView* tree = Window->trvResult;
    ASSERT_TRUE(index.isValid());
    const QPoint at = tree->visualRect(index).center();
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &menu);
  }
  void Choose(const char* name) {
    auto* action = Window->ResultPage->mnuResult->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(Window->ResultPage->mnuResult->isVisible()) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
  }
  void Find() {
    Window->pgcMain->setCurrentWidget(Window->tbsOption);
    QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  }
  TIgnoreListPanel& Panel() const { return *Window->Settings->pnlIgnore; }
};

TEST_F(WindowIgnoreListTest, PairsAndGroupsIgnoredAreGoneAndSettingsRemovesAndClearsThem) {
  const std::string a1 = MakeFile("a/1", "aa"), a2 = MakeFile("a/2", "aa");
  const std::string b1 = MakeFile("b/1", "bbb"), b2 = MakeFile("b/2", "bbb"), b3 = MakeFile("b/3", "bbb");
  const std::string c1 = MakeFile("c/1", "cccc"), c2 = MakeFile("c/2", "cccc"), c3 = MakeFile("c/3", "cccc");
  SearchRoot();
  ASSERT_EQ(Groups().size(), 3u);

  // A pair: its group goes at once.
  ClickFile(a1);
  ClickWith(FileIndex(a2), Qt::ControlModifier);
  RightClick(FileIndex(a2));
  Choose("actResultIgnoreFiles");
  EXPECT_FALSE(InResult(a1));
  EXPECT_FALSE(InResult(a2));
  // A pair of a group of three: neither leaves, each still matches the third.
  ClickFile(c1);
  ClickWith(FileIndex(c2), Qt::ControlModifier);
  RightClick(FileIndex(c2));
  Choose("actResultIgnoreFiles");
  EXPECT_TRUE(InResult(c1) && InResult(c2) && InResult(c3));
  // One file alone is no pair.
  Dialogs.Shown.clear();
  ClickFile(b1);
  RightClick(FileIndex(b1));
  Choose("actResultIgnoreFiles");
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesIgnoreNeedsTwo")});
  // A whole group from one of its lines.
  RightClick(FileIndex(b1));
  Choose("actResultIgnoreGroup");
  EXPECT_FALSE(InResult(b1) || InResult(b2) || InResult(b3));
  EXPECT_EQ(Panel().lbxIgnore->count(), 1 + 3 + 1);
  EXPECT_EQ(Panel().lblIgnoreCount->text(), FormatMessage1(Text("IgnoreListCount"), "5"));

  // Searched again: the same, and nothing on disk changed.
  Find();
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Sorted(Groups()[0]), (std::vector<std::string>{c1, c2, c3}));
  for (const std::string& path : {a1, a2, b1, b2, b3}) EXPECT_TRUE(Exists(path)) << path;

  // A restart remembers the list.
  CloseWindow();
  Open();
  ASSERT_EQ(Panel().lbxIgnore->count(), 5);
  EXPECT_TRUE(Window->UserSettings().IgnoreList().Contains(a2, a1));

  // Removing the pair of a brings its group back at the next search.
  const QString aPair = DisplayPath(a1) + QStringLiteral("  \u2194  ") + DisplayPath(a2);
  const QList<QListWidgetItem*> found = Panel().lbxIgnore->findItems(aPair, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found.front()->setSelected(true);
  Click(Panel().btnIgnoreRemove);
  EXPECT_EQ(Panel().lbxIgnore->count(), 4);
  Find();
  EXPECT_TRUE(InResult(a1) && InResult(a2));
  EXPECT_FALSE(InResult(b1));

  // Clear asks; No keeps the list, Yes empties it for good.
  Dialogs.Answers = {false};
  Click(Panel().btnIgnoreClear);
  EXPECT_EQ(Panel().lbxIgnore->count(), 4);
  Dialogs.Answers = {true};
  Click(Panel().btnIgnoreClear);
  EXPECT_EQ(Panel().lbxIgnore->count(), 0);
  Find();
  EXPECT_EQ(Groups().size(), 3u);
  CloseWindow();
  Open();
  EXPECT_TRUE(Window->UserSettings().IgnoreList().Empty());
}

// A file with a queued command is never taken out of the result under it.
TEST_F(WindowIgnoreListTest, AGroupWithACommandStaysUntilTheNextSearch) {
  const std::string a1 = MakeFile("a/1", "aa"), a2 = MakeFile("a/2", "aa");
  SearchRoot();
  ClickFile(a2);
  Click(Window->btnResultDelete);
  ASSERT_EQ(Lines().size(), 1u);
  RightClick(FileIndex(a1));
  Choose("actResultIgnoreGroup");
  EXPECT_TRUE(InResult(a1) && InResult(a2));
  EXPECT_EQ(Lines().size(), 1u);
  Find();
  EXPECT_TRUE(Groups().empty());
}

}  // namespace
