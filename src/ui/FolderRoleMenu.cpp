/*
 * Puts a context menu with three exclusive roles on the folder list and supplies the mark each
 * entry shows. Popup notes the row and checks its present role; a pick then goes through SetRole
 * to the path list, which may refuse it. The path list holds the roles, so menu and marks are read
 * from it each time. Texts are empty until ApplyLanguage has run.
 */
#include "ui/FolderRoleMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "ui/PlatformWidgets.h"

TFolderRoleMenu::TFolderRoleMenu(TWindowServices& services, TPathListBox& list)
    : QObject(&list), S_(services), List_(list) {
  mnuFolderRole = Make<QMenu>(&list, "mnuFolderRole");
  auto* group = new QActionGroup(this);
  const auto entry = [&](const char* name) {
    QAction* action = mnuFolderRole->addAction(QString());
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    group->addAction(action);
    // Row_ is read when the action is triggered, so one connection serves whichever row Popup
    // noted last.
    connect(action, &QAction::triggered, this, Guarded(S_, [this, action] { SetRole(Row_, action); }));
    return action;
  };
  actRoleNormal = entry("actRoleNormal");
  actRoleProtected = entry("actRoleProtected");
  actRoleExcluded = entry("actRoleExcluded");
  list.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&list, &QWidget::customContextMenuRequested, this,
          Guarded(S_, [this](const QPoint& pos) { Popup(pos, false); }));
  List_.RowMark = [this](int row) { return Mark(row); };
}

void TFolderRoleMenu::ApplyLanguage() {
  actRoleNormal->setText(S_.GetText("RoleNormal"));
  actRoleProtected->setText(S_.GetText("RoleProtected"));
  actRoleExcluded->setText(S_.GetText("RoleExcluded"));
  List_.setToolTip(S_.GetText("RoleHint"));
  const int row = List_.currentRow();
  // The marks are translated texts too, so the entries must be shown again.
  List_.Refresh(row);
}

void TFolderRoleMenu::Popup(const QPoint& pos, bool byKeyboard) {
  QListWidgetItem* item = byKeyboard ? List_.currentItem() : List_.itemAt(pos);
  if (!item || !Enabled_) return;
  Row_ = List_.row(item);
  List_.setCurrentRow(Row_);
  const TSearchPathList& paths = List_.Paths();
  // setChecked does not emit triggered, so showing the present role never calls SetRole.
  switch (paths.RoleAt(Row_)) {
    case TFolderRole::Normal: actRoleNormal->setChecked(true); break;
    case TFolderRole::Protected: actRoleProtected->setChecked(true); break;
    case TFolderRole::Excluded: actRoleExcluded->setChecked(true); break;
  }
  const QPoint at = byKeyboard ? List_.visualItemRect(item).center() : pos;
  mnuFolderRole->popup(List_.viewport()->mapToGlobal(at));
}

void TFolderRoleMenu::SetRole(int row, QAction* role) {
  TSearchPathList& paths = List_.Paths();
  // The menu is shown without waiting, so the row and Enabled_ are checked again at the pick.
  if (row < 0 || row >= paths.Count() || !Enabled_) return;
  const TFolderRole wanted = role == actRoleProtected  ? TFolderRole::Protected
                             : role == actRoleExcluded ? TFolderRole::Excluded
                                                       : TFolderRole::Normal;
  if (paths.RoleAt(row) == wanted) return;
  // After a refusal the wrong action stays checked until the next Popup sets it from the path
  // list.
  if (!paths.SetRole(row, wanted)) {
    S_.ShowInformation(S_.GetText(wanted == TFolderRole::Excluded ? "mesRoleExcludedOutside" : "mesPathDuplicate"));
    return;
  }
  List_.Refresh(row);
  if (Changed) Changed();
}

QString TFolderRoleMenu::Mark(int row) const {
  const TSearchPathList& paths = List_.Paths();
  switch (paths.RoleAt(row)) {
    case TFolderRole::Normal: return {};
    case TFolderRole::Protected: return S_.GetText("RoleMarkProtected");
    case TFolderRole::Excluded:
      return S_.GetText(paths.ExcludedTakesEffect(row) ? "RoleMarkExcluded" : "RoleMarkExcludedNoEffect");
  }
  return {};
}
