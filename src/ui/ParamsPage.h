#pragma once
// The parameters page: the search folders with the folder tree, the size
// limit, the parameter file buttons, and the search's progress strip with
// About and Help.

#include <QWidget>
#include <functional>
#include <string>

#include "pictures/SimilarityLevel.h"
#include "settings/Params.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TDriveCombo;
class TFolderRoleMenu;
class TPathListBox;
class TProgressStrip;
class TSettings;
class TShellTreeView;
class TTagButton;
class TWindowServices;

class TParamsPage : public QWidget {
  Q_OBJECT
 public:
  // settings: the window's, for the folder last added and the last parameters.
  TParamsPage(TWindowServices& services, TSettings& settings, QWidget* parent = nullptr);

  void ApplyLanguage();
  // While a search runs the parameters cannot change (Save as still works).
  void EnableParamControls(bool enabled);

  // Search folders and size.
  // Adds the folder selected in the folder tree.
  void AddPath();
  // Adds the folder a typed or pasted text names (see FolderFromTyped);
  // true when it was added.
  bool AddTypedPath(const QString& text);
  void DeletePath();
  // Opens the folder tree at the folder last added from it or typed (the
  // home folder the first time).
  void ShowLastTreeFolder();
  int64_t MinSizeInBytes() const;
  // The kind of search: identical files (the default) or similar pictures
  // at a level. Kept in the settings as it changes, read from them at start.
  bool SimilarPictures() const;
  TSimilarity Similarity() const;
  void SetSearchKind(bool similarPictures, TSimilarity level);
  // The kind the settings keep, once they are read.
  void ShowStoredSearchKind();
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
  TFolderRoleMenu* RoleMenu;  // the roles of the search folders
  QLineEdit* edtPathFind;  // a folder typed or pasted, added with Enter
  QPushButton *btnAddDir, *btnDelDir;
  TDriveCombo* cmbDrive;
  TShellTreeView* trvDir;
  QSpinBox* edtMinSize;
  QComboBox* cmbMinSizeMetric;
  QRadioButton *rbtSearchIdentical, *rbtSearchSimilar;
  QLabel* lblSimilarity;
  QComboBox* cmbSimilarity;  // the levels, in the order of kSimilarityLevels
  QPushButton *btnParamClear, *btnParamOpen, *btnParamSaveAs;
  QPushButton *btnAbout, *btnHelp;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ResetCaption();
  void StoreSearchKind();
  // Why a parameter file was refused, in the language.
  QString ParamFaultText(const TParamFileFault& fault) const;
  // Adds folder (bytes) with the checks of the folder list; says why not.
  bool AddFolder(const std::string& folder);

  TWindowServices& S_;
  TSettings& Settings_;
  QString LastSaved_, LastOpened_;  // names the two file dialogs offer first
};
