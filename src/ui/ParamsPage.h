#pragma once
// The parameters page: the search folders with the folder tree, the size
// limit, the parameter file buttons, and the search's progress strip with
// About and Help.

#include <QWidget>
#include <functional>
#include <string>

#include "settings/Params.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TDriveCombo;
class TPathListBox;
class TProgressStrip;
class TShellTreeView;
class TTagButton;
class TWindowServices;

class TParamsPage : public QWidget {
  Q_OBJECT
 public:
  TParamsPage(TWindowServices& services, QWidget* parent = nullptr);

  void ApplyLanguage();
  // While a search runs the parameters cannot change (Save as still works).
  void EnableParamControls(bool enabled);

  // Search folders and size.
  void AddPath();
  void DeletePath();
  int64_t MinSizeInBytes() const;
  TSearchParams CurrentParams() const;
  // Folders first, then the size (which resets the caption), then the unit.
  void ApplyParams(const TParamUpdate& update);

  // Parameter persistence.
  void SaveLastParam();
  // Folders that "LastParam" cannot keep (names not UTF-8, or holding ">").
  TLeftOut FoldersLastParamLeavesOut() const;
  // Tells the user which folders a saved form left out, if any.
  void TellLeftOut(const TLeftOut& leftOut);
  void LoadLastParam();
  void btnParamSaveAsClick();
  void btnParamOpenClick();
  void btnParamClearClick();

  // Called with the parameter file's name after a save or an open, and with
  // "" whenever the parameters change otherwise (the window's caption).
  std::function<void(const QString& fileName)> CaptionChanged;

  // Controls, named as the window's layout names them.
  QWidget *pnlOption, *pnlParamCommand;
  TProgressStrip* pnlStep;
  QLabel *lblPathFind, *lblMinSize;
  TPathListBox* lbxPathFind;
  QPushButton *btnAddDir, *btnDelDir;
  TDriveCombo* cmbDrive;
  TShellTreeView* trvDir;
  QSpinBox* edtMinSize;
  QComboBox* cmbMinSizeMetric;
  QPushButton *btnParamClear, *btnParamOpen, *btnParamSaveAs;
  QPushButton *btnAbout, *btnHelp;

 private:
  void ResetCaption();

  TWindowServices& S_;
  QString LastSaved_, LastOpened_;  // names the two file dialogs offer first
};
