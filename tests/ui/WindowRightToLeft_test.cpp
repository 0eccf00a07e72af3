// A right-to-left language mirrors the window, at start and when switched
// to and back; paths keep their left-to-right order inside it.

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "diverse/Diverse.h"
#include "diverse/widgets/ShownPath.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

class WindowRightToLeftTest : public ResultWindowTest {
 protected:
  void Pick(const char* language) {
    ResultWindowTest::Pick(language);
    Settle();
  }
  // Where a button stands, from the window's left edge.
  int LeftOf(QWidget* w) const { return w->mapTo(Window.get(), QPoint(0, 0)).x(); }
  int RightGap(QWidget* w) const { return Window->width() - LeftOf(w) - w->width(); }
  QString Cell(const std::string& path, int column) const {
    return FileIndex(path).siblingAtColumn(column).data().toString();
  }
};

TEST_F(WindowRightToLeftTest, ArabicMirrorsTheWindowAndEnglishTurnsItBack) {
  const std::string a = MakeFile("مجلد/صورة 1.txt", "same");
  const std::string b = MakeFile("b/1 (copy).txt", "same");
  TfrmMain& w = SearchRoot();
  Settle();
  // The buttons stand beside the tree, on the side the text ends.
  const auto buttonsAfterTree = [&] { return LeftOf(w.btnResultDelete) > LeftOf(w.trvResult); };
  ASSERT_TRUE(buttonsAfterTree());
  const QString englishFolder = Cell(a, TResultTreeModel::FolderColumn);
  EXPECT_EQ(englishFolder, DisplayPath(FolderOf(a)));

  Pick("العربية");
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_TRUE(w.isRightToLeft());
  EXPECT_EQ(w.btnResultDelete->text(), Text("ResultDelete"));
  EXPECT_FALSE(buttonsAfterTree());
  EXPECT_LT(RightGap(w.trvResult), LeftOf(w.trvResult));
  // Folder and name are each one left-to-right run, whatever script they hold.
  for (const std::string& path : {a, b}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Cell(path, TResultTreeModel::FolderColumn),
              kLeftToRightIsolate + DisplayPath(FolderOf(path)) + kPopDirectionalIsolate);
    EXPECT_EQ(Cell(path, TResultTreeModel::NameColumn),
              kLeftToRightIsolate + DisplayPath(Name(path)) + kPopDirectionalIsolate);
  }
  // Sizes and times keep their digit groups in order.
  for (int column : {TResultTreeModel::SizeColumn, TResultTreeModel::ModifiedColumn}) {
    EXPECT_TRUE(Cell(a, column).startsWith(kLeftToRightIsolate)) << column;
    EXPECT_TRUE(Cell(a, column).endsWith(kPopDirectionalIsolate)) << column;
  }
  EXPECT_TRUE(Tree()->index(0, 0).data().toString().startsWith(kLeftToRightIsolate));
  // The figures of the totals keep their order too.
  EXPECT_TRUE(w.ResultPage->lblResultTotalSize->text().contains(kLeftToRightIsolate));
  // So is a command line, its paths included.
  ClickFile(b);
  Click(w.btnResultDelete);
  ASSERT_EQ(Shown().size(), 1);
  EXPECT_TRUE(Shown()[0].startsWith(kLeftToRightIsolate)) << Shown()[0].toStdString();
  EXPECT_TRUE(Shown()[0].endsWith(kPopDirectionalIsolate));
  EXPECT_TRUE(Shown()[0].contains(DisplayPath(b)));

  Pick("English");
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_TRUE(buttonsAfterTree());
  EXPECT_EQ(Cell(a, TResultTreeModel::FolderColumn), englishFolder);
  EXPECT_FALSE(Shown()[0].contains(kLeftToRightIsolate));
}

TEST_F(WindowRightToLeftTest, TheChosenRightToLeftLanguageMirrorsTheWindowFromItsStart) {
  Open();
  Pick("العربية");
  CloseWindow();
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);  // a closed window leaves none behind
  TfrmMain& w = Open();
  EXPECT_EQ(w.cmbLanguage->currentText(), QString::fromUtf8("العربية"));
  EXPECT_TRUE(w.isRightToLeft());
  Pick("Deutsch");
  EXPECT_FALSE(w.isRightToLeft());
}

}  // namespace
