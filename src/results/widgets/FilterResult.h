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
class TSearchPathList;
class TWindowServices;

class TfrmFilterResult : public QDialog {
  Q_OBJECT
 public:
  // commands: where the delete commands go; searchFolders: the ">" menu's
  // items; afterMarking: called once a marking has run (also when it
  // failed part-way), to select the last line and recount the totals.
  TfrmFilterResult(TWindowServices& services, TCommandList& commands,
                   const TSearchPathList& searchFolders, std::function<void()> afterMarking,
                   QWidget* parent = nullptr);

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
  const TSearchPathList& SearchFolders_;
  std::function<void()> AfterMarking_;
  std::string DirBytes_;  // the folder as bytes when it came from a picker or the menu
  std::vector<std::string> KeepFolders_;  // the preferred folders, in order
  void ShowKeepFolders(int current);
};
