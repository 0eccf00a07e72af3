#pragma once
// The automatic marking dialog: delete commands for all but the first file
// of each group, or for every file in a folder.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TfrmMain;

class TfrmFilterResult : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFilterResult(TfrmMain* owner);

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

 private:
  TfrmMain* Owner_;
  std::string DirBytes_;  // the folder as bytes when it came from a picker or the menu
};
