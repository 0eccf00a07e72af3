#pragma once
// The result page: the result tree with its totals, its context menu and
// the preview beside it, the command list, the buttons that add and cancel
// commands, the report, and the command run's progress strip.

#include <QWidget>
#include <functional>
#include <string>

#include "results/Commands.h"
#include "results/ResultFile.h"
#include "results/ResultModel.h"
#include "results/widgets/ResultTreeView.h"
#include "settings/SearchPaths.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QTreeView;
class TCommandListModel;
class TDesktop;
class TPreviewPane;
class TProgressStrip;
class TResultTreeModel;
class TWindowServices;

class TResultPage : public QWidget {
  Q_OBJECT
 public:
  TResultPage(TWindowServices& services, QWidget* parent = nullptr);
  ~TResultPage() override;

  void ApplyLanguage();
  // Recounts the totals line; false (after reporting it) when the
  // language's text does not fit the three figures, the label unchanged.
  bool ShowTotalSize();
  // Empties the result and the command list.
  void ClearResult();
  // After a search has filled the result: every group open, the first
  // selected.
  void ShowNewResult();
  // Result page state (the command run switches it off).
  void EnableResultControls(bool enabled);
  bool ResultControlsEnabled() const { return ResultControlsEnabled_; }
  // The command list selects row (as the command run goes on).
  void SelectLine(int row);
  // The selected line of the command list, or -1.
  int SelectedLine() const;

  // File commands.
  TResultFile* SelectedFile() const;
  // Every selected file; a selected group line stands for its shown files.
  std::vector<TResultFile*> SelectedFiles() const;
  bool CanAddCommand();
  void AddCommand(TCommandKind kind);
  void btnResultDeleteClick() { AddCommand(TCommandKind::Delete); }
  void btnResultRemoveClick() { AddCommand(TCommandKind::Move); }
  void btnResultCopyClick() { AddCommand(TCommandKind::Copy); }
  void btnResultLinkClick() { AddCommand(TCommandKind::Link); }
  void btnResultCloneClick() { AddCommand(TCommandKind::Clone); }
  // Undoes the last run from its journal (also one of an earlier session).
  void btnResultUndoClick();
  void btnResultCancelClick();
  void btnResultCancelAllClick();
  void lbxResultEditClick();
  void trvResultClick();
  void trvResultDblClick();
  void btnResultAutoSelectClick();
  void AfterBatchMarking();
  void btnResultSaveAsClick();
  // The result with its commands to a result file, and one opened again.
  void btnResultSaveResultClick();
  void btnResultOpenResultClick();
  // Groups in the order the sort box asks for; only paths holding the
  // filter box's text shown.
  void ApplyGroupOrder();
  void ApplyFilter();
  // The sort and the column widths, as text for the settings, and back.
  QString ViewState() const;
  void RestoreViewState(const QString& state);
  // The sort box's entries.
  enum { kBySize, kByWasted, kByFiles };
  // The tree's context menu for the line at pos (the viewport's
  // coordinates), or by keyboard for the current line; shown without
  // waiting for a choice.
  void trvResultContextMenu(const QPoint& pos, bool byKeyboard = false);
  // The menu's own entries: the file of the line it was opened on opened
  // with its default program or shown in its folder; the paths of the
  // selected files to the clipboard; the commands of the selected files
  // cancelled.
  void actResultOpenClick();
  void actResultShowInFolderClick();
  void actResultCopyPathClick();
  void actResultCancelClick();
  // Where files are opened and shown (not owned); nullptr: the session's.
  void SetDesktop(TDesktop* desktop) { Desktop_ = desktop; }
  TDesktop& Desktop();
  // The preview follows the selection: one file, or two side by side.
  void UpdatePreview();
  // Whether the preview shows, and its width, as text for the settings,
  // and back.
  QString PreviewState() const;
  void RestorePreviewState(const QString& state);
  // What a result file says of the search that made the result shown.
  void SetSearch(TResultSearch search) { Search_ = std::move(search); }

  TResultModel& Result() { return Result_; }
  TCommandList& Commands() { return Commands_; }
  // The search folders the marking dialog offers (set by the window).
  std::function<const TSearchPathList&()> SearchFolders;

  // Controls, named as the window's layout names them.
  QWidget *pnlResult, *pnlResultCommand;
  TProgressStrip* Panel1;
  QSplitter* spl1;
  QLabel *lblResult, *lblResultTotalSize, *lblResultEdit;
  QPushButton* btnResultAutoSelect;
  TResultTreeView* trvResult;
  QPushButton *btnResultDelete, *btnResultRemove, *btnResultCopy, *btnResultSaveAs;
  QPushButton *btnResultSaveResult, *btnResultOpenResult;
  QLabel *lblResultFilter, *lblResultSort;
  QLineEdit* edtResultFilter;
  QComboBox* cmbResultSort;
  QListView* lbxResultEdit;
  QPushButton *btnResultCancel, *btnResultCancelAll;
  // Links, clones and undo.
  QPushButton *btnResultLink, *btnResultClone, *btnResultUndo;
  // The preview beside the tree and the box that shows or hides it.
  QCheckBox* chkResultPreview;
  QSplitter* splResultPreview;
  TPreviewPane* pnlResultPreview;
  // The tree's context menu.
  QMenu* mnuResult;
  QAction *actResultOpen, *actResultShowInFolder, *actResultCopyPath;
  QAction *actResultDelete, *actResultMove, *actResultCopy, *actResultLink, *actResultClone,
      *actResultCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AlignButtonColumns();
  void AddCommands(const std::vector<TResultFile*>& files, TCommandKind kind);
  void FollowTreeSelection();

  TWindowServices& S_;
  TResultModel Result_;
  TCommandList Commands_{Result_};
  TResultTreeModel* ResultView_;
  TCommandListModel* CommandView_;
  bool ResultControlsEnabled_ = true;
  QString LastReport_;  // the name the report's save dialog offers first
  QString LastResultFile_;  // the same for result files, saved or opened
  TResultSearch Search_;
  int ProtectedListener_ = 0;
  bool ColumnsFitted_ = false;
  TDesktop* Desktop_ = nullptr;
  TDesktop* OwnDesktop_ = nullptr;  // the session's, made when first needed
  std::string MenuPath_;  // the file of the line the menu was opened on
  QByteArray PreviewSplitter_;  // the preview's width while it is hidden
};
