#pragma once
// The result tree's context menu: the file of the line it was opened on
// opened with its default program or shown in its folder, the paths of the
// selected files copied, then the page's commands as its buttons give them.

#include <QObject>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class TDesktop;
class TResultPage;
class TResultTreeModel;
class TWindowServices;

class TResultMenu : public QObject {
  Q_OBJECT
 public:
  // The menu is made as a child of page, named as the window's layout
  // names it; lines is what the page's tree shows.
  TResultMenu(TWindowServices& services, TResultPage& page, TResultTreeModel& lines);

  void ApplyLanguage();
  // The menu for the line at pos (the tree viewport's coordinates), or by
  // keyboard for the current line; shown without waiting for a choice.
  void Popup(const QPoint& pos, bool byKeyboard);
  // Where files are opened and shown (not owned); nullptr: the session's.
  void SetDesktop(TDesktop* desktop) { Desktop_ = desktop; }

  QMenu* mnuResult;
  QAction *actResultOpen, *actResultShowInFolder, *actResultCopyPath;
  QAction *actResultDelete, *actResultMove, *actResultCopy, *actResultLink, *actResultClone,
      *actResultCancel;
  // "Keep this one" (Ctrl+K): the selected file stays, the rest of its
  // group gets delete commands.
  QAction* actResultKeep;
  // "Not duplicates": the selected files of each group, or the whole group
  // of the line the menu was opened on, go on the ignore list.
  QAction *actResultIgnoreFiles, *actResultIgnoreGroup;

 private:
  TDesktop& Desktop();
  // The menu's own entries: the file of the line it was opened on opened
  // with its default program or shown in its folder; the paths of the
  // selected files to the clipboard.
  void actResultOpenClick();
  void actResultShowInFolderClick();
  void actResultCopyPathClick();

  TWindowServices& S_;
  TResultPage& Page_;
  TResultTreeModel& Lines_;
  TDesktop* Desktop_ = nullptr;
  TDesktop* OwnDesktop_ = nullptr;  // the session's, made when first needed
  std::string MenuPath_;  // the file of the line the menu was opened on
  std::vector<std::string> MenuGroup_;  // the paths of that line's group
  void actResultIgnoreFilesClick();
  void actResultIgnoreGroupClick();
};
