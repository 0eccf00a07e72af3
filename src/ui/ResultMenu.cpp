/*
 * Builds the context menu of the result tree and carries out its entries. Popup notes the path and
 * group of the line under the menu, and the handlers that run later work from those notes or from
 * the page's current selection. Commands such as Delete and Move are handed to the page, while
 * opening and showing files go through the desktop object. ApplyLanguage supplies the texts, which
 * the constructor leaves empty.
 */
#include "ui/ResultMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <cstring>
#include <functional>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "results/widgets/ResultTreeModel.h"
#include "ui/Desktop.h"
#include "ui/ResultPage.h"

TResultMenu::TResultMenu(TWindowServices& services, TResultPage& page, TResultTreeModel& lines)
    : QObject(&page), S_(services), Page_(page), Lines_(lines) {
  mnuResult = Make<QMenu>(&page, "mnuResult");
  // Makes an entry without text, named for lookup, whose handler runs through Guarded. Entries
  // appear in the menu in the order of these calls.
  const auto entry = [this](const char* name, std::function<void()> handler) {
    QAction* action = mnuResult->addAction(QString());
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, Guarded(S_, std::move(handler)));
    return action;
  };
  actResultOpen = entry("actResultOpen", [this] { actResultOpenClick(); });
  actResultShowInFolder = entry("actResultShowInFolder", [this] { actResultShowInFolderClick(); });
  actResultCopyPath = entry("actResultCopyPath", [this] { actResultCopyPathClick(); });
  mnuResult->addSeparator();
  actResultDelete = entry("actResultDelete", [this] { Page_.btnResultDeleteClick(); });
  actResultMove = entry("actResultMove", [this] { Page_.btnResultMoveClick(); });
  actResultCopy = entry("actResultCopy", [this] { Page_.btnResultCopyClick(); });
  actResultLink = entry("actResultLink", [this] { Page_.btnResultLinkClick(); });
  actResultClone = entry("actResultClone", [this] { Page_.btnResultCloneClick(); });
  actResultCancel = entry("actResultCancel", [this] { Page_.CancelSelectedFiles(); });
  mnuResult->addSeparator();
  actResultKeep = entry("actResultKeep", [this] { Page_.KeepSelectedFiles(); });
  // Shown in the menu; the tree itself takes the key (ResultCommands.cpp).
  actResultKeep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  // With this context the shortcut does not fire while the tree has the focus, so Ctrl+K there
  // reaches TResultPage::eventFilter and the files are kept once. The default context covers the
  // whole window and could take the key first.
  actResultKeep->setShortcutContext(Qt::WidgetShortcut);
  mnuResult->addSeparator();
  actResultIgnoreFiles = entry("actResultIgnoreFiles", [this] { actResultIgnoreFilesClick(); });
  actResultIgnoreGroup = entry("actResultIgnoreGroup", [this] { actResultIgnoreGroupClick(); });
  // Also when an entry is chosen from code rather than from the menu.
  connect(mnuResult, &QMenu::triggered, mnuResult, &QMenu::close);
}

// Must run before the menu is first shown, and again after each change of language, since the
// actions hold plain copies of the texts.
void TResultMenu::ApplyLanguage() {
  actResultOpen->setText(S_.GetText("ResultOpenFile"));
  actResultShowInFolder->setText(S_.GetText("ResultShowInFolder"));
  actResultCopyPath->setText(S_.GetText("ResultCopyPath"));
  actResultDelete->setText(S_.GetText("ResultDelete"));
  actResultMove->setText(S_.GetText("ResultMove"));
  actResultCopy->setText(S_.GetText("ResultCopy"));
  actResultLink->setText(S_.GetText("ResultLink"));
  actResultClone->setText(S_.GetText("ResultClone"));
  actResultCancel->setText(S_.GetText("ResultCancel"));
  actResultKeep->setText(S_.GetText("ResultKeepThisOne"));
  actResultKeep->setToolTip(S_.GetText("ResultKeepThisOneHint"));
  actResultIgnoreFiles->setText(S_.GetText("ResultIgnoreFiles"));
  actResultIgnoreGroup->setText(S_.GetText("ResultIgnoreGroup"));
}

// Desktop_ takes precedence when it is set. Otherwise a system desktop is made at the first call
// and reused, so the session bus is not asked for until an entry needs it.
TDesktop& TResultMenu::Desktop() {
  if (Desktop_) return *Desktop_;
  if (!OwnDesktop_) OwnDesktop_ = new TSystemDesktop(QDBusConnection::sessionBus(), &Page_);
  return *OwnDesktop_;
}

// Open, Show in folder and Copy path belong to a file's line; the page's
// commands act on the selection as the buttons do, refusals included, and
// wait while commands run.
void TResultMenu::Popup(const QPoint& pos, bool byKeyboard) {
  TResultTreeView* tree = Page_.trvResult;
  // From the keyboard the current line counts and pos is ignored; otherwise pos must be in
  // viewport coordinates, as indexAt expects and as the mapping to the screen below assumes.
  const QModelIndex line = byKeyboard ? tree->currentIndex() : tree->indexAt(pos);
  if (!line.isValid()) return;
  const TResultFile* file = Lines_.FileAt(line);
  // Paths are copied rather than pointers kept, because popup returns at once and the entry is
  // chosen later, when the result may have changed. A group's line leaves MenuPath_ empty, which
  // the handlers take as no file.
  MenuPath_ = file ? file->Path : std::string();
  MenuGroup_.clear();
  // A file's line gives the group it belongs to, a group's line that group itself, so Ignore group
  // works from either.
  if (const TResultGroup* group = file ? file->Group : Lines_.GroupAt(line))
    for (const auto& member : group->Files) MenuGroup_.push_back(member->Path);
  for (QAction* own : {actResultOpen, actResultShowInFolder, actResultCopyPath}) own->setVisible(file);
  // Set anew at each popup, as the page's controls may have been switched on or off since the last
  // one.
  for (QAction* command : {actResultDelete, actResultMove, actResultCopy, actResultLink,
                           actResultClone, actResultCancel, actResultKeep, actResultIgnoreFiles,
                           actResultIgnoreGroup})
    command->setEnabled(Page_.ResultControlsEnabled());
  // A menu opened by key has no mouse position to use, so it appears at the middle of the current
  // line.
  const QPoint at = byKeyboard ? tree->visualRect(line).center() : pos;
  mnuResult->popup(tree->viewport()->mapToGlobal(at));
}

void TResultMenu::actResultOpenClick() {
  if (MenuPath_.empty()) return;
  // The return value is an errno number, with 0 for success, and so can be given to strerror.
  if (const int error = Desktop().OpenUri(FileUri(MenuPath_)); error != 0)
    S_.ShowError(FormatMessage1(S_.GetText("mesCannotOpen"), DisplayPath(MenuPath_)) + "\n\n" +
                 QString::fromLocal8Bit(std::strerror(error)));
}

// The file manager shows the file selected; one that cannot gets the
// file's folder opened instead.
void TResultMenu::actResultShowInFolderClick() {
  if (MenuPath_.empty()) return;
  const std::string uri = FileUri(MenuPath_);
  if (Desktop().ShowItems({uri})) return;
  if (const int error = Desktop().OpenUri(FolderUri(uri)); error != 0) {
    // The slash is kept, so "/a/b.jpg" is reported as "/a/" and "/b.jpg" as "/" rather than as an
    // empty name.
    const size_t slash = MenuPath_.rfind('/');
    S_.ShowError(FormatMessage1(S_.GetText("mesCannotOpen"), DisplayPath(MenuPath_.substr(0, slash + 1))) +
                 "\n\n" + QString::fromLocal8Bit(std::strerror(error)));
  }
}

// As text the paths as the tree shows them, one a line; as a list of
// addresses their exact bytes.
void TResultMenu::actResultCopyPathClick() {
  std::vector<TResultFile*> files = Page_.SelectedFiles();
  // SelectedFiles is empty when, for example, only a group's line is selected. The file the menu
  // was opened on then stands in, looked up again by its path; if it is no longer in the result,
  // the clipboard stays untouched.
  if (files.empty() && !MenuPath_.empty())
    if (TResultFile* file = Page_.Result().FindResultNode(MenuPath_)) files.push_back(file);
  if (files.empty()) return;
  QStringList shown;
  QByteArray uris;
  for (const TResultFile* file : files) {
    shown << DisplayPath(file->Path);
    // The text/uri-list format ends each address with CR LF, the last one included.
    uris += QByteArray::fromStdString(FileUri(file->Path)) + "\r\n";
  }
  auto* data = new QMimeData;
  data->setText(shown.join('\n'));
  data->setData("text/uri-list", uris);
  // The clipboard takes ownership of data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

// Pairs only within a group: files of two groups are not duplicates anyway.
void TResultMenu::actResultIgnoreFilesClick() {
  // groups[i] is the group whose paths are in sets[i], so both must grow together. Files a and b
  // of one group and c of another give {{a, b}, {c}}.
  std::vector<std::vector<std::string>> sets;
  std::vector<const TResultGroup*> groups;
  for (const TResultFile* file : Page_.SelectedFiles()) {
    const auto at = std::find(groups.begin(), groups.end(), file->Group);
    if (at == groups.end()) {
      groups.push_back(file->Group);
      sets.push_back({file->Path});
    } else {
      sets[size_t(at - groups.begin())].push_back(file->Path);
    }
  }
  if (Page_.IgnoreFiles) Page_.IgnoreFiles(sets);
}

// Takes the members noted by Popup, including those the filter hides, whereas Ignore files takes
// only selected files that are shown.
void TResultMenu::actResultIgnoreGroupClick() {
  if (Page_.IgnoreFiles) Page_.IgnoreFiles({MenuGroup_});
}
