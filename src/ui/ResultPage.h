#pragma once
// The result page: the result tree with its totals, its context menu and
// the preview beside it, the command list, the buttons that add and cancel
// commands, the report, and the command run's progress strip.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "diverse/KeepChain.h"
#include "results/Commands.h"
#include "results/ResultFile.h"
#include "results/SelectionCommands.h"
#include "results/ResultModel.h"
#include "results/widgets/ResultTreeView.h"
#include "ui/ResultFileActions.h"
#include "ui/ResultMenu.h"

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
class TSearchSummary;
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

  // File commands (ResultCommands.cpp): the selection read, the rules of
  // results/SelectionCommands applied, the user asked.
  // The current file, when the filter shows it (nullptr otherwise).
  TResultFile* SelectedFile() const;
  // Every selected file; a selected group line stands for its shown files.
  std::vector<TResultFile*> SelectedFiles() const;
  void AddCommand(TCommandKind kind);
  void btnResultDeleteClick() { AddCommand(TCommandKind::Delete); }
  void btnResultMoveClick() { AddCommand(TCommandKind::Move); }
  void btnResultCopyClick() { AddCommand(TCommandKind::Copy); }
  void btnResultLinkClick() { AddCommand(TCommandKind::Link); }
  void btnResultCloneClick() { AddCommand(TCommandKind::Clone); }
  void btnResultCancelClick();
  void btnResultCancelAllClick();
  // The commands of the selected files cancelled, as Cancel does for the
  // lines selected; with none the same message.
  void CancelSelectedFiles();
  // "Keep this one": each selected file is kept, the other files its group
  // shows get delete commands, and removing commands of the kept files
  // are cancelled; one message sums up the files refused.
  void KeepSelectedFiles();
  void lbxResultEditClick();
  void trvResultClick();
  void trvResultDblClick();
  void btnResultAutoSelectClick();
  void AfterBatchMarking();
  // The report, result files and undo (TResultFileActions).
  void btnResultSaveAsClick() { Files_->SaveReport(); }
  // The result with its commands to a result file, and one opened again.
  void btnResultSaveResultClick() { Files_->SaveResult(); }
  void btnResultOpenResultClick() { Files_->OpenResult(); }
  // Undoes the last run from its journal (also one of an earlier session).
  void btnResultUndoClick() { Files_->UndoLastRun(); }
  // The view sorted by the column the sort box names (in the direction the
  // header shows for it, else the column's first); only paths holding the
  // filter box's text shown, every group shown open.
  void ApplyGroupOrder();
  void ApplyFilter();
  // Whether the filter box's text lets file show.
  bool FilterShows(const TResultFile* file) const;
  // The tree, or the flat list of the copies that would go
  // (chkResultDuplicatesOnly); the selected files stay selected where
  // they are shown.
  void ShowDuplicatesOnly(bool on);
  // The file the current line's group keeps, selected in the tree.
  void ShowKeptFile();
  // The sort, the view, the column widths and hidden columns, as text for
  // the settings, and back (also the older form of sort and widths).
  QString ViewState() const;
  void RestoreViewState(const QString& state);
  // The sort box's entries, and the column each sorts by.
  enum { kBySize, kByWasted, kByFiles, kByName, kByFolder, kByModified, kByKept, kSortCount };
  static int SortColumn(int entry);
  // Where the context menu opens and shows files (not owned); nullptr:
  // the session's.
  void SetDesktop(TDesktop* desktop) { Menu_->SetDesktop(desktop); }
  // The preview follows the selection: one file, or two side by side.
  void UpdatePreview();
  // Whether the preview shows, and its width, as text for the settings,
  // and back.
  QString PreviewState() const;
  void RestorePreviewState(const QString& state);
  // What a result file says of the search that made the result shown.
  void SetSearch(TResultSearch search) { Files_->SetSearch(std::move(search)); }

  TResultModel& Result() { return Result_; }
  TCommandList& Commands() { return Commands_; }
  // The search folders the marking dialog offers, as bytes (set by the
  // window).
  std::function<std::vector<std::string>()> SearchFolders;
  // The marking dialog's chain of keep criteria as remembered, and where a
  // chain used goes to be remembered (set by the window).
  std::function<TKeepChain()> MarkingChain;
  std::function<void(const TKeepChain&)> MarkingChainUsed;
  // The context menu's "not duplicates": each list the paths of one
  // group's files to be ignored against each other (set by the window).
  std::function<void(const std::vector<std::vector<std::string>>& sets)> IgnoreFiles;

  // Controls, named as the window's layout names them. Where the layout's
  // name would mislead, the member says what the control is and its object
  // name keeps the layout's: btnResultMove is "btnResultRemove", pnlRun (the
  // command run's progress strip) "Panel1", splResultCommands (between the
  // tree and the command list) "spl1".
  QWidget *pnlResult, *pnlResultCommand;
  TProgressStrip* pnlRun;
  QSplitter* splResultCommands;
  QLabel *lblResult, *lblResultTotalSize, *lblResultEdit;
  QPushButton* btnResultAutoSelect;
  TResultTreeView* trvResult;
  QPushButton *btnResultDelete, *btnResultMove, *btnResultCopy, *btnResultSaveAs;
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
  // The flat list of the copies that would go, instead of the tree; and the
  // context menu's way from one of them to the file its group keeps.
  QCheckBox* chkResultDuplicatesOnly;
  QAction* actResultShowKept;
  QSplitter* splResultPreview;
  TPreviewPane* pnlResultPreview;
  // The summary of the search that made the result, under the totals.
  TSearchSummary* pnlSearchSummary;
  // The tree's context menu (TResultMenu's).
  QMenu* mnuResult;
  QAction *actResultOpen, *actResultShowInFolder, *actResultCopyPath;
  QAction *actResultDelete, *actResultMove, *actResultCopy, *actResultLink, *actResultClone,
      *actResultCancel, *actResultKeep;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AlignButtonColumns();
  void AddCommands(const std::vector<TResultFile*>& files, TCommandKind kind);
  bool AskFolder(TCommandKind kind, std::string& folder);
  void FollowTreeSelection();
  // The tree's and the command list's gestures that ResultCommands.cpp
  // follows; made once, last of the page.
  void ConnectCommandGestures();
  // Whether the tree shows the line at index (the filter hides neither it
  // nor its group).
  bool RowShown(const QModelIndex& index) const;
  // The files of group the filter hides, added to hidden; a test of
  // whether a file is one of them (none when there are none).
  void AddHiddenFiles(const TResultGroup* group, std::unordered_set<const TResultFile*>& hidden) const;
  static std::function<bool(const TResultFile*)> HiddenTest(std::unordered_set<const TResultFile*> hidden);
  // One message for the files refused: the number, then each reason with
  // its count (countKey: "mesSomeFilesRefused" or the like).
  void ShowRefused(const TSelectionAdded& added, const char* countKey);
  void CancelSelectedLines();
  // The command list selects the lines of the commands of files.
  void SelectLinesOf(const std::vector<TResultFile*>& files);

  TWindowServices& S_;
  TResultModel Result_;
  TCommandList Commands_{Result_};
  std::unique_ptr<TResultFileActions> Files_;
  TResultMenu* Menu_;
  TResultTreeModel* ResultView_;
  TCommandListModel* CommandView_;
  bool ResultControlsEnabled_ = true;
  // The user last worked in the command list rather than in the tree:
  // Cancel then takes the selected lines.
  bool CancelTakesLines_ = false;
  bool ColumnsFitted_ = false;
  QByteArray PreviewSplitter_;  // the preview's width while it is hidden
};
