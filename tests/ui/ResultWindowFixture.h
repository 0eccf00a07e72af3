#pragma once
// The main window after a real search over a small tree of duplicate
// files, with helpers to click files, command lines and buttons.

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>
#include <QMenu>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "results/widgets/MarkingDialog.h"
#include "results/widgets/ResultTreeModel.h"
#include "support/MainWindowFixture.h"
#include "support/TestFiles.h"



class ResultWindowTest : public MainWindowTest {
 protected:
  // Chooses language in the settings page's box, as a click would.
  void Pick(const char* language) {
    const int index = Window->cmbLanguage->findText(QString::fromUtf8(language));
    ASSERT_GE(index, 0) << language;
    Window->cmbLanguage->setCurrentIndex(index);
    emit Window->cmbLanguage->activated(index);
  }
  // Opens the window and searches folder (Root unless given; size limit
  // 0); the result page shows.
  TfrmMain& SearchRoot(const std::string& folder = {}) {
    if (!Window) Open();
    AddFolder(folder.empty() ? Root : folder);
    Window->edtMinSize->setValue(0);
    QTest::mouseClick(Window->btnFind, Qt::LeftButton);
    EXPECT_EQ(Window->pgcMain->currentWidget(), Window->tbsResult);
    Dialogs.Shown.clear();
    return *Window;
  }

  // Opens the automatic marking dialog and lets act drive it from inside
  // its modal loop; the dialog is dismissed afterwards if act left it open.
  void WithMarkingDialog(std::function<void(TMarkingDialog&)> act) {
    auto seen = std::make_shared<bool>(false);
    TfrmMain* window = Window.get();
    Soon([seen, window, act] {
      auto* dialog = window->findChild<TMarkingDialog*>("frmFilterResult");
      if (!dialog) return;
      *seen = true;
      EXPECT_TRUE(dialog->isModal());
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    Click(Window->btnResultAutoSelect);
    EXPECT_TRUE(*seen) << "the marking dialog did not open";
  }

  // A file by raw bytes, in Root (folders made on the way, any bytes).
  std::string MakeRaw(const std::string& relative, const std::string& bytes) {
    const std::string path = Root + relative;
    for (size_t slash = path.find('/', Root.size()); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      ::mkdir(path.substr(0, slash).c_str(), 0777);
    WriteFile(path, bytes);
    return path;
  }
  std::string Folder(const std::string& relative) {
    const std::string path = Root + relative;
    QDir().mkpath(QString::fromStdString(path));
    return path;
  }

  TResultTreeModel* Tree() const {
    return qobject_cast<TResultTreeModel*>(Window->trvResult->model());
  }
  QModelIndex FileIndex(const std::string& path) const {
    return Tree()->FileIndex(Window->Result().FindResultNode(path));
  }
  bool InResult(const std::string& path) const {
    return Window->Result().FindResultNode(path) != nullptr;
  }
  bool Bold(const std::string& path) const {
    return FileIndex(path).data(Qt::FontRole).value<QFont>().bold();
  }

  // Clicks a node of the tree as the user would.
  void ClickNode(const QModelIndex& index, bool twice = false) {
    QTreeView* tree = Window->trvResult;
    ASSERT_TRUE(index.isValid());
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
  // The same with keys held (Shift, Ctrl), as a selection is widened.
  void ClickWith(const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    QTreeView* tree = Window->trvResult;
    ASSERT_TRUE(index.isValid());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(index).center());
  }
  void ClickFile(const std::string& path) { ClickNode(FileIndex(path)); }
  void DoubleClickFile(const std::string& path) { ClickNode(FileIndex(path), true); }
  void ClickGroup(int row) { ClickNode(Tree()->index(row, 0)); }

  void ClickLine(int row) {
    QListView* list = Window->lbxResultEdit;
    const QModelIndex index = list->model()->index(row, 0);
    ASSERT_TRUE(index.isValid());
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // The command lines as bytes, and as the list shows them.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Window->Commands().Count(); ++i) lines.push_back(Window->Commands().Line(i));
    return lines;
  }
  QStringList Shown() const {
    QStringList shown;
    const QAbstractItemModel* m = Window->lbxResultEdit->model();
    for (int i = 0; i < m->rowCount(); ++i) shown << m->index(i, 0).data().toString();
    return shown;
  }
  int CurrentLine() const { return Window->lbxResultEdit->currentIndex().row(); }
  std::string CurrentFile() const {
    const TResultFile* f = Tree()->FileAt(Window->trvResult->currentIndex());
    return f ? f->Path : std::string();
  }
  // Every path of the result, group by group.
  std::vector<std::vector<std::string>> Groups() const {
    std::vector<std::vector<std::string>> all;
    const TResultModel& m = Window->Result();
    for (int g = 0; g < m.GroupCount(); ++g) {
      all.emplace_back();
      for (const auto& f : m.GroupAt(g)->Files) all.back().push_back(f->Path);
    }
    return all;
  }
  QString Totals() const { return Window->lblResultTotalSize->text(); }
  QString TotalsFor(int64_t all, int64_t marked, int64_t groups) const {
    return FormatTotalSize(Text("LabelTotalSize"), {all, marked, groups});
  }
  QString Q(const std::string& bytes) const { return QString::fromStdString(bytes); }
};
