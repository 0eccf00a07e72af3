// Roles of the search folders through the real window: a folder made a
// reference from the folder list's menu protects its files in the result,
// a folder left out is not walked, and the roles survive a parameter file
// and a restart.

#include <QContextMenuEvent>
#include <QListWidget>
#include <algorithm>

#include "ui/ParamsPage.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

class WindowFolderRolesTest : public ResultWindowTest {
 protected:
  // A right click on the folder list's entry of row, then the role's entry
  // of the menu it shows.
  void ChooseRole(int row, const char* action) {
    QListWidget* list = Window->lbxPathFind;
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    const QPoint at = list->visualItemRect(item).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &menu);
    auto* shown = list->findChild<QMenu*>("mnuFolderRole");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isVisible());
    auto* role = shown->findChild<QAction*>(action);
    ASSERT_NE(role, nullptr) << action;
    role->trigger();
    shown->close();
  }
  // Types folder into the field under the list and presses Enter.
  void TypeFolder(const std::string& folder) {
    Window->Params->edtPathFind->setText(QString::fromStdString(folder));
    QTest::keyClick(Window->Params->edtPathFind, Qt::Key_Return);
  }
  void Find() {
    Window->pgcMain->setCurrentWidget(Window->tbsOption);
    QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  }
  QString RowText(int row) const { return Window->lbxPathFind->item(row)->text(); }
  TFolderRole RoleAt(int row) const { return Window->lbxPathFind->Paths().RoleAt(row); }
};

TEST_F(WindowFolderRolesTest, AReferenceFolderProtectsItsFilesAndDeleteRefusesThem) {
  const std::string copy = MakeFile("work/photo", "same");
  const std::string kept = MakeFile("ref/photo", "same");
  Open();
  AddFolder(Root + "ref/");
  AddFolder(Root + "work/");
  ChooseRole(0, "actRoleProtected");
  EXPECT_EQ(RoleAt(0), TFolderRole::Protected);
  EXPECT_TRUE(RowText(0).endsWith(Text("RoleMarkProtected"))) << RowText(0).toStdString();
  EXPECT_EQ(RowText(1), DisplayPath(Root + "work/"));
  Find();
  ASSERT_TRUE(InResult(kept));
  EXPECT_TRUE(Window->ResultPage->Result().FindResultNode(kept)->Protected);
  EXPECT_FALSE(Window->ResultPage->Result().FindResultNode(copy)->Protected);
  Dialogs.Shown.clear();
  ClickFile(kept);
  Click(Window->btnResultDelete);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileProtected")});
  EXPECT_TRUE(Lines().empty());
  // The copy may go; the reference keeps the content.
  Dialogs.Shown.clear();
  ClickFile(copy);
  Click(Window->btnResultDelete);
  Click(Window->btnResultRun);
  EXPECT_FALSE(Exists(copy));
  EXPECT_EQ(ReadAll(kept), "same");

  // Back to normal: the next search protects nothing.
  ChooseRole(0, "actRoleNormal");
  EXPECT_EQ(RowText(0), DisplayPath(Root + "ref/"));
  MakeFile("work/photo2", "same");
  Find();
  EXPECT_FALSE(Window->ResultPage->Result().FindResultNode(kept)->Protected);
}

TEST_F(WindowFolderRolesTest, AFolderLeftOutIsNotWalked) {
  const std::string a = MakeFile("data/a", "same");
  const std::string b = MakeFile("data/b", "same");
  const std::string skipped = MakeFile("data/cache/c", "same");
  MakeFile("data/cache/d", "other");
  MakeFile("data/cache/e", "other");
  Open();
  AddFolder(Root + "data/");
  // Inside a search folder: asked, and left out on Yes.
  Dialogs.Answers = {true};
  TypeFolder(Root + "data/cache");
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesPathInsideSearch"), DisplayPath(Root + "data/"))});
  ASSERT_EQ(Window->lbxPathFind->count(), 2);
  EXPECT_EQ(RoleAt(1), TFolderRole::Excluded);
  EXPECT_TRUE(RowText(1).endsWith(Text("RoleMarkExcluded")));
  Dialogs.Shown.clear();
  Find();
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Sorted(Groups()[0]), (std::vector<std::string>{a, b}));
  EXPECT_FALSE(InResult(skipped));

  // A folder in no search folder cannot be left out.
  AddFolder(Root + "other/");
  Dialogs.Shown.clear();
  ChooseRole(2, "actRoleExcluded");
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesRoleExcludedOutside")});
  EXPECT_EQ(RoleAt(2), TFolderRole::Normal);
  // With its search folder gone, the folder left out goes as well.
  Window->lbxPathFind->setCurrentRow(0);
  Click(Window->btnDelDir);
  EXPECT_EQ(Window->lbxPathFind->Paths().Items(), std::vector<std::string>{Root + "other/"});
}

TEST_F(WindowFolderRolesTest, RolesSurviveAParameterFileAndARestart) {
  MakeFile("data/cache/x", "x");
  MakeFile("ref/x", "x");
  Open();
  AddFolder(Root + "data/");
  AddFolder(Root + "ref/");
  Dialogs.Answers = {true};
  TypeFolder(Root + "data/cache");
  ChooseRole(2, "actRoleProtected");
  const std::vector<TFolderRole> roles{TFolderRole::Normal, TFolderRole::Excluded, TFolderRole::Protected};
  const auto rolesShown = [&] {
    std::vector<TFolderRole> shown;
    for (int i = 0; i < Window->lbxPathFind->Paths().Count(); ++i) shown.push_back(RoleAt(i));
    return shown;
  };
  ASSERT_EQ(rolesShown(), roles);

  const std::string file = Root + "params.qsp";
  Dialogs.Files = {QString::fromStdString(file)};
  Click(Window->btnParamSaveAs);
  EXPECT_EQ(ReadAll(file), "MinSize=0:1\r\nPaths=" + Root + "data/;\r\nRoles=X" + Root + "data/cache/;P" + Root + "ref/;\r\n");
  Dialogs.Answers = {true};
  Click(Window->btnParamClear);
  ASSERT_EQ(Window->lbxPathFind->count(), 0);
  Dialogs.Files = {QString::fromStdString(file)};
  Click(Window->btnParamOpen);
  EXPECT_EQ(Window->lbxPathFind->Paths().Items(),
            (std::vector<std::string>{Root + "data/", Root + "data/cache/", Root + "ref/"}));
  EXPECT_EQ(rolesShown(), roles);
  EXPECT_TRUE(RowText(2).endsWith(Text("RoleMarkProtected")));

  CloseWindow();
  Open();
  EXPECT_EQ(Window->lbxPathFind->Paths().Items(),
            (std::vector<std::string>{Root + "data/", Root + "data/cache/", Root + "ref/"}));
  EXPECT_EQ(rolesShown(), roles);
  EXPECT_TRUE(RowText(1).endsWith(Text("RoleMarkExcluded")));
}

}  // namespace
