#pragma once
// The automatic marking dialog: delete commands for all but the first file
// of each group, or for every file in a folder.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCommandList;
class TWindowServices;

class TMarkingDialog : public QDialog {
  Q_OBJECT
 public:
  // commands: where the delete commands go; searchFolders: the ">" menu's
  // items, the search's folders as bytes; afterMarking: called once a
  // marking has run (also when it failed part-way), to select the last line
  // and recount the totals.
  TMarkingDialog(TWindowServices& services, TCommandList& commands, std::vector<std::string> searchFolders,
                 std::function<void()> afterMarking, QWidget* parent = nullptr);

  void ApplyLanguage();
  void FillPathMenu();
  void btnOkClick();
  void btnDirSelClick();
  void btnDirMenuClick();
  void PathMenuClick(const std::string& path);

  QPushButton *btnOk, *btnCancel;
  QRadioButton *rbtAllWithoutOne, *rbtAllDir;
  QLineEdit* edtDir;
  QCheckBox* cbxSubDir;
  QToolButton *btnDirSel, *btnDirMenu;
  QMenu* mnuPath;
  // Keep rules: one file of each group stays, the others get delete lines.
  QRadioButton *rbtKeepNewest, *rbtKeepOldest, *rbtKeepShortest, *rbtKeepDir, *rbtKeepPreferred;
  QListWidget* lbxKeepFolders;
  QPushButton *btnKeepAdd, *btnKeepRemove, *btnKeepUp;
  void btnKeepAddClick();
  void btnKeepRemoveClick();
  void btnKeepUpClick();

 private:
  TWindowServices& S_;
  TCommandList& Commands_;
  std::vector<std::string> SearchFolders_;  // the ">" menu's items, as bytes
  std::function<void()> AfterMarking_;
  std::string DirBytes_;  // the folder as bytes when it came from a picker or the menu
  std::vector<std::string> KeepFolders_;  // the preferred folders, in order
  void ShowKeepFolders(int current);
};
