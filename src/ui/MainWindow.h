#pragma once
// The main window: search parameters, the search run, the result with its
// file commands, and the settings page.

#include <QElapsedTimer>
#include <QTimer>
#include <QMainWindow>
#include <QPushButton>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "language/Language.h"
#include "results/Commands.h"
#include "results/ResultModel.h"
#include "settings/Params.h"
#include "search/SearchProgress.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QProgressBar;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTreeView;
class QWidget;
class TAnchorLayout;
class TDialogs;
class TDriveCombo;
class TPathListBox;
class TResultTreeModel;
class TCommandListModel;
class TShellTreeView;
class TLanguageComboAdapter;

// A button with a number of its own: Pause and Stop keep the state of
// their long operation in it.
class TTagButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  int Tag = 0;
};

// The pump of a long operation shown on one progress bar and percentage
// label: it lets the window handle input (at most every 20 ms), waits while
// paused and throws EMyStop once a stop is confirmed or the window closed.
class TWindowPump : public TSearchProgress {
 public:
  TWindowPump(QProgressBar* bar, QLabel* percent, TTagButton* pause, TTagButton* stop,
              const bool* quitRequested);
  void SetRange(int maximum) override;
  void SetPosition(int position) override;
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override;
  // Shows the position on the bar now.
  void Flush();
  // Milliseconds between two rounds of event handling (tests use 0).
  void SetEventInterval(int ms) { EventInterval_ = ms; }

  // Folders the last run could not read, in the order met.
  void FolderUnreadable(const std::string& folder, int error) override {
    UnreadableFolders.push_back(folder);
  }
  std::vector<std::string> UnreadableFolders;

  std::function<void(int step)> OnBeginStep;
  void BeginStep(int step) override {
    if (OnBeginStep) OnBeginStep(step);
  }

 private:
  QProgressBar* Bar_;
  QLabel* Percent_;
  TTagButton* Pause_;
  TTagButton* Stop_;
  const bool* QuitRequested_;
  int Max_ = 0;
  int Pos_ = 0;
  QElapsedTimer SinceEvents_;
  QTimer PauseWake_;
  int EventInterval_ = 20;
};


class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // dialogs: where every question goes (not owned); nullptr shows real ones.
  // languageFolder: where the language files are; empty for the usual place.
  explicit TfrmMain(TDialogs* dialogs = nullptr, const std::string& languageFolder = {},
                    QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Texts and messages.
  QString GetText(std::string_view key) const;
  void ShowInformation(const QString& text);
  // After a search: how many folders could not be read, and which on request.
  void ReportUnreadableFolders(const std::vector<std::string>& folders);
  void ShowError(const QString& text);
  bool AskYesNo(const QString& text);
  TDialogs& Dialogs() { return *Dialogs_; }

  void ApplyLanguage();
  void ShowTotalSize();

  // The search run.
  void btnFindClick();
  void btnPauseClick();
  void btnStopClick();
  void ResetSearchControls();
  void EnableParamControls(bool enabled);
  void BuildResultTree(const TFileList& list);
  void ClearResult();
  bool Busy() const;

  // Search folders and size.
  void AddPath();
  void DeletePath();
  bool PathIsFree(const std::string& path) const;
  void ResetCaption();
  int64_t MinSizeInBytes() const;

  // Parameter persistence.
  void SaveLastParam();
  void LoadLastParam();
  void btnParamSaveAsClick();
  void btnParamOpenClick();
  void btnParamClearClick();

  TSearchParams CurrentParams() const;
  void ApplyParams(const TParamUpdate& update);

  // File commands.
  TResultFile* SelectedFile() const;
  bool CanAddCommand();
  std::string SelectFolder();
  void AddCommand(TCommandKind kind);
  void btnResultDeleteClick() { AddCommand(TCommandKind::Delete); }
  void btnResultRemoveClick() { AddCommand(TCommandKind::Move); }
  void btnResultCopyClick() { AddCommand(TCommandKind::Copy); }
  void btnResultCancelClick();
  void btnResultCancelAllClick();
  void lbxResultEditClick();
  void trvResultClick();
  void trvResultDblClick();
  void btnResultAutoSelectClick();
  void AfterBatchMarking();
  void btnResultSaveAsClick();

  // The command run.
  void btnResultRunClick();
  void btnResultPauseClick();
  void btnResultStopClick();
  // Result page state (the command run switches it off).
  void EnableResultControls(bool enabled);

  TWindowPump& FindPump() { return *FindPump_; }
  TWindowPump& RunPump() { return *RunPump_; }
  TResultModel& Result() { return Result_; }
  TCommandList& Commands() { return Commands_; }
  // Asks before replacing an existing file; false when the user says No.
  bool ConfirmReplace(const std::string& name);
  TLangList& LangList() { return *LangList_; }
  QString LastFolder;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TStripNames {
    const char *Bevel, *Step, *Percent, *Bar, *Stop, *Pause, *Start;
  };
  TAnchorLayout* BuildProgressStrip(QWidget* panel, const TStripNames& names, QFrame*& bevel,
                                    QLabel*& step, QLabel*& percent, QProgressBar*& bar,
                                    TTagButton*& stop, TTagButton*& pause, QPushButton*& start);
  void BuildOptionPage();
  void BuildResultPage();
  void BuildSettingPage();
  void FormCreate(const std::string& languageFolder);
  void ReportFailure(const std::exception& e);
  // A handler for a signal: a failure it raises is reported, as the
  // program's general error report, instead of leaving the event loop.
  // The call depends on the arguments' types, so only the branch taken is
  // instantiated: a handler may ignore what the signal passes.
  template <class F, class... A>
  static void CallIgnoringArguments(const F& f, A&&...) { f(); }
  template <class F>
  auto Guarded(F f) {
    return [this, f](auto&&... args) -> void {
      try {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>) f(args...);
        else CallIgnoringArguments(f, args...);
      } catch (const EMyStop&) {
      } catch (const std::exception& e) {
        ReportFailure(e);
      }
    };
  }
  void cmbLanguageChange();
  void RelayoutSizeRow();
  // Pause and Stop of either long operation.
  void TogglePause(TTagButton* pause);
  void ConfirmStop(TTagButton* stop, std::string_view question);

  std::unique_ptr<TDialogs> OwnDialogs_;
  TDialogs* Dialogs_;
  std::unique_ptr<TLanguageComboAdapter> LanguageCombo_;
  std::unique_ptr<TLangList> LangList_;
  TResultModel Result_;
  TCommandList Commands_{Result_};
  TResultTreeModel* ResultView_ = nullptr;
  TCommandListModel* CommandView_ = nullptr;
  bool ResultControlsEnabled_ = true;
  bool QuitRequested_ = false;
  int64_t MinSize = 0;

 public:
  // Controls, named as the window's layout names them.
  QTabWidget* pgcMain;
  QWidget *tbsOption, *tbsResult, *tbsSetting;
  // Parameters page.
  QWidget *pnlOption, *pnlParamCommand, *pnlStep;
  QLabel *lblPathFind, *lblMinSize, *lblStep, *lblPercent;
  TPathListBox* lbxPathFind;
  QPushButton *btnAddDir, *btnDelDir;
  TDriveCombo* cmbDrive;
  TShellTreeView* trvDir;
  QSpinBox* edtMinSize;
  QComboBox* cmbMinSizeMetric;
  QPushButton *btnParamClear, *btnParamOpen, *btnParamSaveAs;
  QFrame* Bevel1;
  QProgressBar* pbrFind;
  QPushButton *btnAbout, *btnHelp, *btnFind;
  TTagButton *btnStop, *btnPause;
  // Result page.
  QWidget *pnlResult, *pnlResultCommand, *Panel1;
  QSplitter* spl1;
  QLabel *lblResult, *lblResultTotalSize, *lblResultEdit, *lblResultStep, *lblResultPercent;
  QPushButton* btnResultAutoSelect;
  QTreeView* trvResult;
  QPushButton *btnResultDelete, *btnResultRemove, *btnResultCopy, *btnResultSaveAs;
  QListView* lbxResultEdit;
  QPushButton *btnResultCancel, *btnResultCancelAll;
  QFrame* Bevel2;
  QProgressBar* pbrResult;
  TTagButton *btnResultStop, *btnResultPause;
  QPushButton* btnResultRun;
  // Settings page.
  QLabel *lblLanguage, *lblTranslator;
  QComboBox* cmbLanguage;
  QCheckBox *cbxLoadLastUseParams, *cbxDeleteReadOnlyWhat;

 private:
  TAnchorLayout* OptionLayout_ = nullptr;
  std::unique_ptr<TWindowPump> FindPump_;
  std::unique_ptr<TWindowPump> RunPump_;
};
