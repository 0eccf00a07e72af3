#pragma once
// The automatic marking dialog: delete commands for all but the first file
// of each group, for every file in a folder, or for all but the file a
// keep rule or a chain of keep criteria chooses. Where the result's filter
// hides files the marking would reach, it asks first whether to mark them
// too; by default only what is shown is marked.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "diverse/KeepChain.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCommandList;
class TWindowServices;
struct TResultFile;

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
  QRadioButton *rbtKeepLargestDimensions, *rbtKeepLargestFile;
  QListWidget* lbxKeepFolders;
  QPushButton *btnKeepAdd, *btnKeepRemove, *btnKeepUp;
  void btnKeepAddClick();
  void btnKeepRemoveClick();
  void btnKeepUpClick();

  // The chain of keep criteria: its list, its buttons, the Add button's
  // menu of criteria (a folder criterion asks for its folder).
  QRadioButton* rbtKeepChain;
  QListWidget* lbxKeepChain;
  QPushButton *btnChainAdd, *btnChainRemove, *btnChainUp;
  QMenu* mnuChainAdd;
  QAction *actChainFolder, *actChainNewest, *actChainOldest, *actChainShortest;
  QAction *actChainLargestDimensions, *actChainLargestFile;
  // The chain shown, and the one the dialog opens with (a remembered one).
  const TKeepChain& KeepChain() const { return Chain_; }
  void SetKeepChain(TKeepChain chain);
  void AddChainCriterion(TKeepCriterion criterion);
  void btnChainRemoveClick();
  void btnChainUpClick();
  // Called with the chain when a marking by it has run, to remember it.
  std::function<void(const TKeepChain&)> ChainUsed;
  // Whether the result's filter hides a file; none: every file shows.
  std::function<bool(const TResultFile*)> Hidden;

 private:
  void ShowKeepChain(int current);
  std::vector<TResultFile*> FilesToMark();
  TWindowServices& S_;
  TCommandList& Commands_;
  std::vector<std::string> SearchFolders_;  // the ">" menu's items, as bytes
  std::function<void()> AfterMarking_;
  std::string DirBytes_;  // the folder as bytes when it came from a picker or the menu
  std::vector<std::string> KeepFolders_;  // the preferred folders, in order
  TKeepChain Chain_;
  void ShowKeepFolders(int current);
};
