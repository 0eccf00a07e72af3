// A right-to-left language mirrors the window, at start and when switched
// to and back; paths keep their left-to-right order inside it.

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextLayout>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "diverse/widgets/ShortcutUnderlines.h"
#include "diverse/widgets/ShownPath.h"
#include "ui/About.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"
#include "ui/SearchSummary.h"
#include "ui/SettingsPage.h"
#include "ui/WindowPump.h"

namespace {

std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The digits of text that are not the Western ones the window's sizes use.
QString ForeignDigits(const QString& text) {
  QString foreign;
  for (QChar c : text)
    if (c.isDigit() && (c < u'0' || c > u'9')) foreign += c;
  return foreign;
}

// The numbers of text (digits, with single blanks, no-break spaces, points
// or commas between them: "19 892 534", "1.5") whose characters do not
// stand from left to right when text is laid out as a right-to-left line:
// a number whose digit groups the bidi algorithm put in the other order.
QStringList NumbersOutOfOrder(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  const QString between = QStringLiteral(" \u00a0.,");
  QStringList wrong;
  for (qsizetype start = 0; start < text.size();) {
    if (!text[start].isDigit()) {
      ++start;
      continue;
    }
    qsizetype end = start + 1;
    while (end < text.size() && (text[end].isDigit() || (between.contains(text[end]) && end + 1 < text.size() &&
                                                         text[end + 1].isDigit())))
      ++end;
    // Each place between two of its characters lies right of the one before.
    for (qsizetype at = start + 1; at + 1 < end; ++at)
      if (line.cursorToX(int(at)) >= line.cursorToX(int(at + 1))) {
        wrong << text.mid(start, end - start);
        break;
      }
    start = end;
  }
  return wrong;
}

// Whether the characters of text from start to end stand from left to
// right when text is laid out as a right-to-left line.
bool StandsLeftToRight(const QString& text, const QFont& font, qsizetype start, qsizetype end) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  for (qsizetype at = start + 1; at + 1 < end; ++at)
    if (line.cursorToX(int(at)) >= line.cursorToX(int(at + 1))) return false;
  return true;
}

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

  // Typing a name's first letters still finds its line.
  w.trvResult->setCurrentIndex(Tree()->index(0, 0));
  w.trvResult->keyboardSearch("1 (c");
  EXPECT_EQ(w.trvResult->currentIndex(), FileIndex(b));

  Pick("English");
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_TRUE(buttonsAfterTree());
  EXPECT_EQ(Cell(a, TResultTreeModel::FolderColumn), englishFolder);
  EXPECT_FALSE(Shown()[0].contains(kLeftToRightIsolate));
}

// Sizes, counts and the search's time in one kind of digits, each number
// reading left to right: the summary, the totals, the tree and the size of
// the picture cache.
TEST_F(WindowRightToLeftTest, FiguresHaveOneKindOfDigitsAndReadInOrder) {
  const std::string same(123456, 's');
  const std::string a = MakeFile("a/1", same);
  MakeFile("b/1", same);
  MakeFile("c/1", same);
  const std::string cache = MakeFile("cache/pictures.sqlite", "");
  ASSERT_EQ(::truncate(cache.c_str(), 1234567), 0);
  TfrmMain& w = Open();
  Pick("العربية");
  AddFolder(Root + "a/");
  AddFolder(Root + "b/");
  AddFolder(Root + "c/");
  w.edtMinSize->setValue(0);
  Click(w.btnFind);
  ASSERT_EQ(w.Result().GroupCount(), 1);
  w.Settings->PictureCacheFile = cache;
  w.pgcMain->setCurrentWidget(w.tbsSetting);
  Settle();

  const QLabel* summary = w.ResultPage->pnlSearchSummary->lblSearchSummary;
  const QStringList shown = {summary->text(),
                             w.ResultPage->lblResultTotalSize->text(),
                             Tree()->index(0, 0).data().toString(),
                             Cell(a, TResultTreeModel::SizeColumn),
                             Cell(a, TResultTreeModel::ModifiedColumn),
                             w.Settings->lblPictureCache->text()};
  for (const QString& text : shown) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ForeignDigits(text), QString());
    EXPECT_EQ(NumbersOutOfOrder(text, summary->font()), QStringList());
  }
  EXPECT_TRUE(summary->text().contains(TakenTimeText(w.Services(), w.ResultPage->pnlSearchSummary->Figures().Milliseconds)));
  EXPECT_TRUE(w.Settings->lblPictureCache->text().contains(Text("UnitBytes")));

  // A search's progress line: the files found and the bytes read.
  TWindowPump& pump = w.FindPump();
  pump.FilesFound(1234567);
  pump.BeginStep(2);
  pump.Bytes(int64_t(100) << 30, int64_t(2048) << 30);
  pump.Flush();
  const QString step = w.lblStep->text();
  pump.ClearFigures();
  EXPECT_TRUE(step.contains(Text("StepBytesRead").section("%s", 1, 1))) << step.toStdString();
  // The question before a run, with the bytes it frees.
  w.Settings->cbxAskBeforeRun->setChecked(true);
  w.pgcMain->setCurrentWidget(w.tbsResult);
  ClickFile(a);
  Click(w.btnResultDelete);
  Dialogs.Shown.clear();
  Dialogs.Answers = {false};
  Click(w.btnResultRun);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  const QString question = Dialogs.Texts()[0];
  EXPECT_TRUE(question.contains("123")) << question.toStdString();
  for (const QString& text : {step, question}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ForeignDigits(text), QString());
    EXPECT_EQ(NumbersOutOfOrder(text, summary->font()), QStringList());
  }
}

// The folder tree's root, a full path, keeps its leading slash in front;
// so do its tips.
TEST_F(WindowRightToLeftTest, TheFolderTreeKeepsItsPathsLeftToRight) {
  Folder("tree/sub");
  TfrmMain& w = Open();
  w.trvDir->SetRoot(Q(Root + "tree"));
  Settle();
  const QModelIndex root = w.trvDir->model()->index(0, 0);
  const QString english = root.data().toString();
  ASSERT_TRUE(english.startsWith('/')) << english.toStdString();
  const QModelIndex sub = w.trvDir->model()->index(0, 0, root);
  ASSERT_TRUE(sub.isValid());
  Pick("العربية");
  EXPECT_EQ(root.data().toString(), kLeftToRightIsolate + english + kPopDirectionalIsolate);
  EXPECT_EQ(sub.data().toString(), kLeftToRightIsolate + QString("sub") + kPopDirectionalIsolate);
  EXPECT_TRUE(sub.data(Qt::ToolTipRole).toString().startsWith(kLeftToRightIsolate + english));
  // Typing a name's first letters still finds it.
  w.trvDir->expand(root);
  w.trvDir->setCurrentIndex(root);
  w.trvDir->keyboardSearch("su");
  EXPECT_EQ(w.trvDir->currentIndex(), sub);
  Pick("English");
  EXPECT_EQ(root.data().toString(), english);
}

// The About box's copyright line, Latin in every language, keeps "(c)"
// in front of the name.
TEST_F(WindowRightToLeftTest, TheAboutBoxKeepsItsCopyrightInOrder) {
  TfrmMain& w = Open();
  Pick("العربية");
  TfrmAbout about(w.Services(), &w);
  const QString credit = about.lblVer->text().section('\n', -1);
  const qsizetype from = credit.indexOf("(c)");
  ASSERT_GE(from, 0) << credit.toStdString();
  EXPECT_TRUE(StandsLeftToRight(credit, about.lblVer->font(), from, credit.size())) << credit.toStdString();
}

TEST(JoinsLetters, ByTheScriptOfTheLanguage) {
  const std::pair<const char*, bool> cases[] = {
      {"ar", true}, {"ar_MA", true}, {"fa", true}, {"ur", true}, {"he", false},
      {"de", false}, {"ru", false}, {"ja", false}, {"", false},
  };
  for (const auto& [code, joins] : cases) EXPECT_EQ(JoinsLetters(code), joins) << code;
}

// In Arabic the shortcut letters are not underlined (an underlined letter
// would be shaped apart and tear its word); another language underlines
// them again.
TEST_F(WindowRightToLeftTest, ArabicLeavesShortcutLettersUnderlinedNowhere) {
  TfrmMain& w = Open();
  const auto underlined = [&](QWidget* control) {
    return control->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, control) != 0;
  };
  const bool usual = underlined(w.btnFind);
  Pick("العربية");
  EXPECT_FALSE(underlined(w.btnFind));
  EXPECT_FALSE(underlined(w.pgcMain->tabBar()));
  Pick("Deutsch");
  EXPECT_EQ(underlined(w.btnFind), usual);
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
