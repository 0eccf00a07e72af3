// The result tree's context menu through the real window: a file opened
// with its default program, shown in its folder, its path copied, and the
// page's commands acting on the selection as the buttons do. The desktop is
// replaced by one that records what it is asked.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

#include "diverse/widgets/Mnemonics.h"
#include "ui/Desktop.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

class TRecordingDesktop : public TDesktop {
 public:
  int OpenUri(const std::string& uri) override {
    Opened.push_back(uri);
    return OpenError;
  }
  bool ShowItems(const std::vector<std::string>& uris) override {
    Shown.push_back(uris);
    return HasFileManager;
  }
  std::vector<std::string> Opened;
  std::vector<std::vector<std::string>> Shown;
  bool HasFileManager = true;
  int OpenError = 0;
};

class WindowContextMenuTest : public ResultWindowTest {
 protected:
  TfrmMain& SearchWithDesktop(const std::string& folder) {
    TfrmMain& w = SearchRoot(folder);
    w.ResultPage->SetDesktop(&Desktop);
    return w;
  }
  TResultPage& Page() const { return *Window->ResultPage; }

  // A right click on the line of index, as the user gives it.
  void RightClick(const QModelIndex& index) {
    QTreeView* tree = Window->trvResult;
    ASSERT_TRUE(index.isValid());
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &menu);
  }
  // Chooses the menu's entry named name; the menu must be showing it.
  void Choose(const char* name) {
    auto* action = Page().mnuResult->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(Page().mnuResult->isVisible()) << name;
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << name;
    action->trigger();
    EXPECT_FALSE(Page().mnuResult->isVisible());
  }

  TRecordingDesktop Desktop;
};

// A name that is not UTF-8, with a blank, "%" and "#", reaches the desktop
// as an address of its exact bytes, each other byte as %XX.
TEST_F(WindowContextMenuTest, OpenAndShowInFolderGiveTheFileItsExactAddress) {
  const std::string odd = MakeRaw("s/caf\xe9 100%#1", "same");
  MakeRaw("s/plain", "same");
  TfrmMain& w = SearchWithDesktop(Root + "s/");
  const std::string folder = FileUri(Root) + "s/";
  const std::string address = folder + "caf%E9%20100%25%231";

  RightClick(FileIndex(odd));
  EXPECT_TRUE(w.ResultPage->mnuResult->isVisible());
  Choose("actResultOpen");
  RightClick(FileIndex(odd));
  Choose("actResultShowInFolder");
  EXPECT_EQ(Desktop.Opened, std::vector<std::string>{address});
  EXPECT_EQ(Desktop.Shown, std::vector<std::vector<std::string>>{{address}});
  EXPECT_TRUE(Dialogs.Shown.empty());

  // Without a file manager that shows files selected, the folder opens.
  Desktop.HasFileManager = false;
  RightClick(FileIndex(odd));
  Choose("actResultShowInFolder");
  EXPECT_EQ(Desktop.Opened, (std::vector<std::string>{address, folder}));

  // No program to start: a clear message, nothing else.
  Desktop.OpenError = ENOENT;
  RightClick(FileIndex(odd));
  Choose("actResultOpen");
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesCannotOpen"), DisplayPath(odd)) +
                                         "\n\n" + QString::fromLocal8Bit(std::strerror(ENOENT))});
  EXPECT_TRUE(Lines().empty());
}

TEST_F(WindowContextMenuTest, CopyPathPutsTheSelectedPathsOnTheClipboard) {
  for (const char* name : {"s/a\xff", "s/b", "s/c"}) MakeRaw(name, "same");
  MakeRaw("t/1", "xy");
  MakeRaw("t/2", "xy");
  SearchWithDesktop(Root);
  const std::vector<std::string> files = Groups()[0];  // in the tree's order
  ASSERT_EQ(files.size(), 3u);
  ClickFile(files[0]);
  ClickWith(FileIndex(files[2]), Qt::ShiftModifier);
  RightClick(FileIndex(files[1]));  // a right click keeps the selection it falls in
  Choose("actResultCopyPath");
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  QStringList shown;
  std::string addresses;
  for (const std::string& path : files) {
    shown << DisplayPath(path);
    addresses += FileUri(Root) + (path == Root + "s/a\xff" ? "s/a%FF" : path.substr(Root.size())) + "\r\n";
  }
  EXPECT_EQ(copied->text(), shown.join("\n"));
  EXPECT_EQ(copied->data("text/uri-list"), QByteArray::fromStdString(addresses));
  EXPECT_TRUE(Desktop.Opened.empty());

  // A right click on a line outside the selection copies that file alone.
  RightClick(FileIndex(Groups()[1][0]));
  Choose("actResultCopyPath");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), DisplayPath(Groups()[1][0]));
}

// Delete, Move and Cancel from the menu do what their buttons do, with the
// same refusals; a right click outside the selection selects its line.
TEST_F(WindowContextMenuTest, ThePageCommandsActOnTheSelectionAsTheButtonsDo) {
  for (const char* name : {"s/a", "s/b", "s/c"}) MakeFile(name, "same");
  const std::string to = Folder("to") + "/";
  TfrmMain& w = SearchWithDesktop(Root + "s/");
  const std::string a = Groups()[0][0], b = Groups()[0][1], c = Groups()[0][2];
  ClickFile(a);
  ClickWith(FileIndex(b), Qt::ControlModifier);
  RightClick(FileIndex(a));
  Choose("actResultDelete");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + a, "Delete: " + b}));
  EXPECT_TRUE(Dialogs.Shown.empty());

  RightClick(FileIndex(b));
  Choose("actResultDelete");
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesSomeFilesRefused", 2), "2") + "\n" +
                                         Text("mesPathIsUsed") + " (2)"});
  Dialogs.Shown.clear();

  RightClick(FileIndex(c));
  EXPECT_EQ(w.ResultPage->SelectedFiles(), std::vector<TResultFile*>{w.Result().FindResultNode(c)});
  Dialogs.Folders.push_back(to);
  Choose("actResultMove");
  EXPECT_EQ(Lines().back(), "Move: " + c + "->" + to);

  // Cancel takes back the commands of the selected files only, whatever
  // line of the command list was selected.
  ClickLine(0);
  ClickFile(b);
  ClickWith(FileIndex(c), Qt::ControlModifier);
  RightClick(FileIndex(c));
  Choose("actResultCancel");
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + a});
  EXPECT_TRUE(Dialogs.Shown.empty());
  RightClick(FileIndex(c));
  Choose("actResultCancel");
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNoCommandsCancled")});
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + a});
}

// A group's line has no file to open, show or copy; its commands refuse as
// the buttons do. While commands run, the page's commands wait.
TEST_F(WindowContextMenuTest, AGroupLineOffersOnlyThePageCommands) {
  MakeFile("s/a", "same");
  MakeFile("s/b", "same");
  TfrmMain& w = SearchWithDesktop(Root + "s/");
  TResultPage& page = *w.ResultPage;
  RightClick(Tree()->index(0, 0));
  EXPECT_TRUE(page.mnuResult->isVisible());
  for (QAction* own : {page.actResultOpen, page.actResultShowInFolder, page.actResultCopyPath})
    EXPECT_FALSE(own->isVisible()) << own->objectName().toStdString();
  Choose("actResultDelete");
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotSelectedPath")});
  EXPECT_TRUE(Lines().empty());

  page.EnableResultControls(false);
  RightClick(FileIndex(Groups()[0][0]));
  EXPECT_TRUE(page.actResultOpen->isVisible());
  for (QAction* command : {page.actResultDelete, page.actResultMove, page.actResultCopy,
                           page.actResultLink, page.actResultClone, page.actResultCancel})
    EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
  page.mnuResult->close();
  page.EnableResultControls(true);
}

// The Menu key and Shift+F10 open the menu for the current line.
TEST_F(WindowContextMenuTest, TheKeyboardOpensTheMenuForTheCurrentLine) {
  const std::string a = MakeFile("s/a", "same"), b = MakeFile("s/b", "same");
  TfrmMain& w = SearchWithDesktop(Root + "s/");
  ClickFile(b);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), w.trvResult->mapToGlobal(QPoint(1, 1)));
  QCoreApplication::sendEvent(w.trvResult, &key);
  Choose("actResultOpen");
  ClickFile(a);
  QTest::keyClick(w.trvResult, Qt::Key_F10, Qt::ShiftModifier);
  Choose("actResultOpen");
  EXPECT_EQ(Desktop.Opened, (std::vector<std::string>{FileUri(b), FileUri(a)}));
}

// The menu's entries have shortcut letters of their own, letters a key
// gives.
TEST_F(WindowContextMenuTest, EveryEntryHasItsOwnShortcutLetter) {
  TfrmMain& w = Open();
  for (const char* language : {"English", "Русский", "Français", "Español", "Italiano", "Português (Brasil)",
                               "日本語", "简体中文"}) {
    SCOPED_TRACE(language);
    const int index = w.cmbLanguage->findText(QString::fromUtf8(language));
    ASSERT_GE(index, 0);
    w.cmbLanguage->setCurrentIndex(index);
    emit w.cmbLanguage->activated(index);
    std::map<QChar, QStringList> users;
    for (QAction* action : w.ResultPage->mnuResult->actions()) {
      if (action->isSeparator()) continue;
      const QString text = action->text();
      const qsizetype amp = text.indexOf('&');
      ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString();
      EXPECT_FALSE(TypedThroughInputMethod(text[amp + 1])) << text.toStdString();
      users[text[amp + 1].toLower()] << action->objectName();
    }
    for (const auto& [letter, names] : users) EXPECT_EQ(names.size(), 1) << names.join(", ").toStdString();
  }
}

}  // namespace
