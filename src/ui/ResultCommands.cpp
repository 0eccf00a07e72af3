// The result page's file commands: the tree's selection read and turned
// into commands through the rules of results/SelectionCommands, the
// commands cancelled, the tree and the command list following each other,
// and the automatic marking dialog.
#include "ui/ResultPage.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <unordered_set>

#include "diverse/Diverse.h"
#include "diverse/widgets/WindowServices.h"
#include "results/SelectionCommands.h"
#include "results/widgets/CommandListModel.h"
#include "results/widgets/MarkingDialog.h"
#include "results/widgets/ResultTreeModel.h"

bool TResultPage::RowShown(const QModelIndex& index) const {
  if (!index.isValid()) return false;
  const QModelIndex parent = index.parent();
  if (trvResult->isRowHidden(index.row(), parent)) return false;
  return !parent.isValid() || !trvResult->isRowHidden(parent.row(), parent.parent());
}

// Row by row, so a group of any size costs its files once.
// The rows of a sorted group need not be its files' places in the result.
// The list of duplicates only has no line for a group's first file: the
// filter's own test tells whether it would show.
void TResultPage::AddHiddenFiles(const TResultGroup* group, std::unordered_set<const TResultFile*>& hidden) const {
  if (ResultView_->DuplicatesOnly()) {
    for (const auto& file : group->Files) {
      const QModelIndex line = ResultView_->FileIndex(file.get());
      if (line.isValid() ? trvResult->isRowHidden(line.row(), {}) : !FilterShows(file.get()))
        hidden.insert(file.get());
    }
    return;
  }
  const QModelIndex line = ResultView_->GroupIndex(group);
  if (!line.isValid() || trvResult->isRowHidden(line.row(), {})) {
    for (const auto& file : group->Files) hidden.insert(file.get());
    return;
  }
  for (int f = 0; f < ResultView_->rowCount(line); ++f)
    if (trvResult->isRowHidden(f, line)) hidden.insert(ResultView_->FileAt(ResultView_->index(f, 0, line)));
}

std::function<bool(const TResultFile*)> TResultPage::HiddenTest(std::unordered_set<const TResultFile*> hidden) {
  if (hidden.empty()) return {};
  return [hidden = std::move(hidden)](const TResultFile* file) { return hidden.count(file) > 0; };
}

// A current line the filter hides is no selection: no command may reach a
// file the user cannot see.
TResultFile* TResultPage::SelectedFile() const {
  const QModelIndex current = trvResult->currentIndex();
  return RowShown(current) ? ResultView_->FileAt(current) : nullptr;
}

// The files of the selected lines, in the order the tree shows them. A
// group's line selected with other lines stands for the files of the group
// the filter shows; alone it stands for none, as a group is no file.
std::vector<TResultFile*> TResultPage::SelectedFiles() const {
  // From the selection itself, not the whole tree: a click costs what it
  // selects. Each file is keyed by its place in the tree as shown.
  const QModelIndexList rows = trvResult->selectionModel()->selectedRows();
  std::vector<std::pair<std::pair<int, int>, TResultFile*>> placed;
  for (const QModelIndex& row : rows) {
    if (ResultView_->GroupAt(row)) {
      if (rows.size() < 2 || trvResult->isRowHidden(row.row(), {})) continue;
      for (int f = 0; f < ResultView_->rowCount(row); ++f)
        if (!trvResult->isRowHidden(f, row))
          placed.push_back({{row.row(), f}, ResultView_->FileAt(ResultView_->index(f, 0, row))});
    } else if (TResultFile* file = ResultView_->FileAt(row)) {
      const QModelIndex parent = row.parent();
      if (!trvResult->isRowHidden(parent.row(), {}) && !trvResult->isRowHidden(row.row(), parent))
        placed.push_back({{parent.row(), row.row()}, file});
    }
  }
  std::sort(placed.begin(), placed.end());
  placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
  std::vector<TResultFile*> files;
  for (const auto& p : placed) files.push_back(p.second);
  return files;
}

void TResultPage::AddCommand(TCommandKind kind) {
  // Several files, or the one file a group line stands for under a filter.
  if (const std::vector<TResultFile*> files = SelectedFiles(); TakesSelection(files, SelectedFile())) {
    AddCommands(files, kind);
    return;
  }
  TResultFile* file = SelectedFile();
  // A protected file takes only a copy; a link or clone needs a kept file.
  if (const TAddRefusal refusal = CanAddCommand(Commands_, file, kind); refusal != TAddRefusal::None) {
    S_.ShowInformation(S_.GetText(RefusalKey(refusal)));
    return;
  }
  std::string folder;
  if (!AskFolder(kind, folder)) return;
  const int row = Commands_.Add(file, kind, folder);
  if (row < 0) return;
  SelectLine(row);
  ShowTotalSize();
}

// A command of kind for each file (one folder asked for a move or copy);
// the files that cannot have one are left, and so is the file each group
// keeps where the command would leave the group no copy in place. One
// message says how many and why.
void TResultPage::AddCommands(const std::vector<TResultFile*>& files, TCommandKind kind) {
  std::string folder;
  if (!AskFolder(kind, folder)) return;
  const TSelectionAdded added = AddSelectionCommands(Commands_, files, kind, folder);
  if (added.LastRow >= 0) SelectLine(added.LastRow);
  ShowTotalSize();
  if (added.Refused.empty()) return;
  if (files.size() == 1) {
    S_.ShowInformation(S_.GetText(added.Refused[0].first));
    return;
  }
  ShowRefused(added, "mesSomeFilesRefused");
}

void TResultPage::ShowRefused(const TSelectionAdded& added, const char* countKey) {
  if (added.Refused.empty()) return;
  QString reasons;
  for (const auto& [key, n] : added.Refused) reasons += "\n" + S_.GetText(key) + " (" + QString::number(n) + ")";
  S_.ShowInformation(FormatMessage1(S_.GetCountText(countKey, added.RefusedCount()), QString::number(added.RefusedCount())) + reasons);
}

// Each selected file is kept; a selection of none takes the current file.
void TResultPage::KeepSelectedFiles() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  std::vector<TResultFile*> kept = SelectedFiles();
  if (kept.empty())
    if (TResultFile* file = SelectedFile()) kept.push_back(file);
  if (kept.empty()) {
    S_.ShowInformation(S_.GetText("mesNotSelectedPath"));
    return;
  }
  std::unordered_set<const TResultFile*> hidden;
  std::unordered_set<const TResultGroup*> groups;
  for (const TResultFile* file : kept)
    if (groups.insert(file->Group).second) AddHiddenFiles(file->Group, hidden);
  const TKeepAdded added = KeepFiles(Commands_, kept, TCommandKind::Delete, {}, HiddenTest(std::move(hidden)));
  if (added.LastRow >= 0) SelectLine(added.LastRow);
  else lbxResultEdit->selectionModel()->clear();
  ShowTotalSize();
  ShowRefused(added, "mesSomeTwinsRefused");
}

// A move or copy asks for its folder; false when none was chosen.
bool TResultPage::AskFolder(TCommandKind kind, std::string& folder) {
  if (kind != TCommandKind::Move && kind != TCommandKind::Copy) return true;
  folder = S_.SelectFolder();
  return !folder.empty();
}

void TResultPage::SelectLine(int row) { lbxResultEdit->setCurrentIndex(CommandView_->index(row)); }

int TResultPage::SelectedLine() const {
  const QModelIndexList rows = lbxResultEdit->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  return row < Commands_.Count() ? row : -1;
}

// Cancel takes back the commands of the files selected in the tree, or,
// when the user last worked in the command list or the files selected have
// none, the selected lines. The lines go and nothing is selected after
// them: Qt would make the line above current, and a second Cancel must not
// take that one too.
void TResultPage::btnResultCancelClick() {
  if (!CancelTakesLines_) {
    std::vector<TResultFile*> files = SelectedFiles();
    if (files.empty())
      if (TResultFile* file = SelectedFile()) files.push_back(file);
    if (std::vector<int> rows = CommandRows(Commands_, files); !rows.empty()) {
      CancelRows(Commands_, std::move(rows));
      lbxResultEdit->selectionModel()->clear();
      ShowTotalSize();
      return;
    }
  }
  CancelSelectedLines();
}

void TResultPage::CancelSelectedLines() {
  const QModelIndexList selected = lbxResultEdit->selectionModel()->selectedRows();
  if (selected.size() > 1) {
    std::vector<int> rows;
    for (const QModelIndex& line : selected) rows.push_back(line.row());
    CancelRows(Commands_, std::move(rows));
    lbxResultEdit->selectionModel()->clear();
    ShowTotalSize();
    return;
  }
  const int row = SelectedLine();
  if (row < 0) {
    S_.ShowInformation(S_.GetText("mesNoCommandsCancled"));
    return;
  }
  Commands_.Remove(row);
  lbxResultEdit->selectionModel()->clear();
  ShowTotalSize();
}

void TResultPage::btnResultCancelAllClick() {
  if (Commands_.Count() == 0) {
    S_.ShowInformation(S_.GetText("mesNoCommandsCancledAll"));
    return;
  }
  if (!S_.AskYesNo(S_.GetText("mesWantResultCancledAll"))) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Commands_.Clear();
  QGuiApplication::restoreOverrideCursor();
  ShowTotalSize();
}

void TResultPage::lbxResultEditClick() {
  const int row = SelectedLine();
  if (row < 0) return;
  if (const TResultFile* file = Commands_.At(row).File)
    trvResult->setCurrentIndex(ResultView_->FileIndex(file));
}

void TResultPage::trvResultClick() {
  if (SelectedFiles().size() > 1) {
    FollowTreeSelection();
    return;
  }
  const TResultFile* file = SelectedFile();
  if (!file) return;
  const int row = Commands_.Find(file);
  if (row >= 0) SelectLine(row);
}

void TResultPage::trvResultDblClick() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  TResultFile* file = SelectedFile();
  if (!file) {
    S_.ShowInformation(S_.GetText("mesNotSelectedPath"));
    return;
  }
  if (file->Marked) {
    // Cancels the file's own command, whatever line is selected.
    Commands_.Remove(Commands_.Find(file));
    lbxResultEdit->selectionModel()->clear();
    ShowTotalSize();
  } else {
    btnResultDeleteClick();
  }
}

// With several files selected in the tree, the command list selects their
// lines, so Cancel takes back their commands.
void TResultPage::FollowTreeSelection() {
  const std::vector<TResultFile*> files = SelectedFiles();
  if (files.size() < 2) return;
  SelectLinesOf(files);
}

void TResultPage::SelectLinesOf(const std::vector<TResultFile*>& files) {
  QItemSelection lines;
  for (const int row : CommandRows(Commands_, files))
    lines.select(CommandView_->index(row), CommandView_->index(row));
  lbxResultEdit->selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect);
}

// The command lines of the selected files are selected and cancelled as
// Cancel does; with none the same message.
void TResultPage::CancelSelectedFiles() {
  SelectLinesOf(SelectedFiles());
  CancelSelectedLines();
}

// The tree's Delete key and double-click, and its key-up; the command
// list's key-up, so moving through it with the keyboard moves the tree.
bool TResultPage::eventFilter(QObject* watched, QEvent* event) {
  const auto guarded = [this](void (TResultPage::*handler)()) {
    try {
      (this->*handler)();
    } catch (const std::exception& e) {
      S_.ReportFailure(e);
    }
  };
  const QEvent::Type type = event->type();
  // Where the user works, for Cancel.
  if (type == QEvent::FocusIn || type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
    if (watched == trvResult || watched == trvResult->viewport()) CancelTakesLines_ = false;
    if (watched == lbxResultEdit || watched == lbxResultEdit->viewport()) CancelTakesLines_ = true;
  }
  if (watched == trvResult) {
    // A key event only once the type says so.
    const auto* key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (key && key->key() == Qt::Key_Delete) {
      if (ResultControlsEnabled_) guarded(&TResultPage::trvResultDblClick);
      return true;
    }
    if (key && key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) {
      if (ResultControlsEnabled_) guarded(&TResultPage::KeepSelectedFiles);
      return true;
    }
    if (type == QEvent::KeyRelease) guarded(&TResultPage::trvResultClick);
  } else if (watched == trvResult->viewport()) {
    if (type == QEvent::MouseButtonDblClick && ResultControlsEnabled_)
      guarded(&TResultPage::trvResultDblClick);
  } else if (watched == lbxResultEdit) {
    if (type == QEvent::KeyRelease && ResultControlsEnabled_)
      guarded(&TResultPage::lbxResultEditClick);
  }
  return QWidget::eventFilter(watched, event);
}

void TResultPage::btnResultAutoSelectClick() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  TMarkingDialog dialog(S_, Commands_, SearchFolders ? SearchFolders() : std::vector<std::string>(),
                        [this] { AfterBatchMarking(); }, this);
  std::unordered_set<const TResultFile*> hidden;
  for (int g = 0; g < Result_.GroupCount(); ++g) AddHiddenFiles(Result_.GroupAt(g), hidden);
  dialog.Hidden = HiddenTest(std::move(hidden));
  if (MarkingChain) dialog.SetKeepChain(MarkingChain());
  dialog.ChainUsed = MarkingChainUsed;
  dialog.exec();
}

void TResultPage::AfterBatchMarking() {
  if (Commands_.Count() > 0) SelectLine(Commands_.Count() - 1);
  ShowTotalSize();
}

void TResultPage::ConnectCommandGestures() {
  lbxResultEdit->viewport()->installEventFilter(this);
  // A filter that hides the file shown takes it out of the preview, which
  // follows what stays selected and shown.
  connect(edtResultFilter, &QLineEdit::textChanged, this, Guarded(S_, [this] { UpdatePreview(); }));
}
