#pragma once
// The roles of the search folders, set where they are listed: a context
// menu on the folder list (right click or the menu key) with the three
// roles of the entry it was opened on, the current one checked, and the
// mark each entry shows after its path.

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class TPathListBox;
class TWindowServices;

class TFolderRoleMenu : public QObject {
  Q_OBJECT
 public:
  // Made as a child of list, named as the window's layout names it.
  TFolderRoleMenu(TWindowServices& services, TPathListBox& list);

  void ApplyLanguage();
  // The menu for the entry at pos (the list viewport's coordinates), or
  // for the current entry by keyboard; shown without waiting.
  void Popup(const QPoint& pos, bool byKeyboard);
  // The entry's role is set to the action's (the list shows it anew); an
  // excluded role for an entry in no search folder is refused with a
  // message.
  void SetRole(int row, QAction* role);
  // The mark of an entry: its role's text, "" for a normal one.
  QString Mark(int row) const;
  // Whether the menu may change roles (not while a search runs).
  void SetEnabled(bool on) { Enabled_ = on; }

  // Told after a role has changed (the caption).
  std::function<void()> Changed;

  QMenu* mnuFolderRole;
  QAction *actRoleNormal, *actRoleProtected, *actRoleExcluded;

 private:
  TWindowServices& S_;
  TPathListBox& List_;
  int Row_ = -1;  // the entry the menu was opened on
  bool Enabled_ = true;
};
