#pragma once
// The main window: three pages (parameters, result, settings) and the two
// long runs (search, command run), composed here; the caption, Help and
// About, the language, start-up and closing.

#include <QMainWindow>
#include <memory>
#include <string>

#include "diverse/widgets/WindowServices.h"
#include "language/Language.h"
#include "results/Commands.h"
#include "results/ResultModel.h"
#include "settings/Settings.h"
#include "ui/WindowPump.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTranslator;
class QTreeView;
class TCommandRun;
class TDialogs;
class TDriveCombo;
class THelpWindow;
class TParamsPage;
class TPathListBox;
class TResultPage;
class TSearchRun;
class TSettingsPage;
class TShellTreeView;

class TfrmMain : public QMainWindow {
  Q_OBJECT
  // First, as the members below refer to them.
  std::unique_ptr<TDialogs> OwnDialogs_;
  TDialogs* Dialogs_;
  TWindowServices Services_;
  // The user's settings, read as the window starts; the pages and runs
  // read and change them here.
  TSettings UserSettings_;

 public:
  // dialogs: where every question goes (not owned); nullptr shows real ones.
  // languageFolder: where the language files are; empty for the usual place.
  explicit TfrmMain(TDialogs* dialogs = nullptr, const std::string& languageFolder = {},
                    QWidget* parent = nullptr);
  ~TfrmMain() override;

  QString GetText(std::string_view key) const { return Services_.GetText(key); }
  QString GetCountText(std::string_view key, std::uint64_t count) const { return Services_.GetCountText(key, count); }
  // Every caption from the current language; false when the totals text
  // did not fit its figures (reported, the label unchanged).
  bool ApplyLanguage();
  bool Busy() const;

  TWindowServices& Services() { return Services_; }
  TDialogs& Dialogs() { return *Dialogs_; }
  TLangList& LangList() { return *LangList_; }
  const TSettings& UserSettings() const { return UserSettings_; }
  TWindowPump& FindPump();
  TWindowPump& RunPump();
  TResultModel& Result();
  TCommandList& Commands();

  // The pages and the runs.
  TParamsPage* Params;
  TResultPage* ResultPage;
  TSettingsPage* Settings;
  TSearchRun* Search;
  TCommandRun* Run;

  // The folder last chosen in the folder picker (bytes).
  std::string& LastFolder;

  // The controls by the names the window's layout gives them (they belong
  // to the pages above); a misleading or numbered name is replaced by one
  // that says what the control is, its object name unchanged (bvlFind is
  // "Bevel1", bvlRun "Bevel2", pnlRun "Panel1", splResultCommands "spl1",
  // btnResultMove "btnResultRemove").
  QTabWidget* pgcMain;
  QWidget *tbsOption, *tbsResult, *tbsSetting;
  // Parameters page.
  QWidget *pnlOption, *pnlParamCommand, *pnlStep;
  QLabel *lblPathFind, *lblMinSize, *lblStep, *lblPercent;
  TPathListBox* lbxPathFind;
  QLineEdit* edtPathFind;
  QPushButton *btnAddDir, *btnDelDir;
  TDriveCombo* cmbDrive;
  TShellTreeView* trvDir;
  QSpinBox* edtMinSize;
  QComboBox* cmbMinSizeMetric;
  QPushButton *btnParamClear, *btnParamOpen, *btnParamSaveAs;
  QFrame* bvlFind;
  QProgressBar* pbrFind;
  QPushButton *btnAbout, *btnHelp, *btnFind;
  TTagButton *btnStop, *btnPause;
  // Result page.
  QWidget *pnlResult, *pnlResultCommand, *pnlRun;
  QSplitter* splResultCommands;
  QLabel *lblResult, *lblResultTotalSize, *lblResultEdit, *lblResultStep, *lblResultPercent;
  QPushButton* btnResultAutoSelect;
  QTreeView* trvResult;
  QPushButton *btnResultDelete, *btnResultMove, *btnResultCopy, *btnResultSaveAs;
  QPushButton *btnResultSaveResult, *btnResultOpenResult;
  QListView* lbxResultEdit;
  QPushButton *btnResultCancel, *btnResultCancelAll;
  QFrame* bvlRun;
  QProgressBar* pbrResult;
  TTagButton *btnResultStop, *btnResultPause;
  QPushButton* btnResultRun;
  // Settings page.
  QLabel *lblLanguage, *lblTranslator;
  QComboBox* cmbLanguage;
  QCheckBox *cbxLoadLastUseParams, *cbxDeleteReadOnlyWhat;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void NameControls();
  void FormCreate(const std::string& languageFolder);
  void cmbLanguageChange(int index);
  void btnHelpClick();
  void btnAboutClick();
  void SetCaption(const QString& fileName);
  void RunEnded();
  void RestoreWindowState();
  QMargins KnownFrameMargins() const;
  QMargins FrameMargins() const;
  void FitIntoScreen(bool centre);
  void ApplyLocale();
  void ApplyDialogLanguage();
  QString LocaleCode() const;
  QString ButtonText(std::string_view key) const;
  QString HelpFolder() const;
  void SaveWindowState();
  void ProtectedFoldersChanged();

  std::unique_ptr<TLangList> LangList_;
  std::string LanguageFolder_;
  std::unique_ptr<QTranslator> QtTranslator_;
  THelpWindow* Help_ = nullptr;  // made when first needed
  bool QuitRequested_ = false;
  bool CentreWhenShown_ = false;
  bool FitWhenShown_ = false;
  bool LeftOutTold_ = false;
};
