#include "ui/ResultPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

#include "diverse/Diverse.h"
#include "diverse/RegularFile.h"
#include "diverse/SafeWrite.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/WindowServices.h"
#include "results/Report.h"
#include "results/ResultJson.h"
#include "results/RunJournal.h"
#include "ui/CommandRun.h"
#include "settings/ProtectedFolders.h"
#include "results/widgets/CommandListModel.h"
#include "results/widgets/FilterResult.h"
#include "results/widgets/ResultTreeModel.h"
#include "results/widgets/ResultTreeView.h"
#include "ui/Desktop.h"
#include "ui/PreviewPane.h"
#include "ui/ProgressStrip.h"

TResultPage::TResultPage(TWindowServices& services, QWidget* parent)
    : QWidget(parent), S_(services) {
  setObjectName("tbsResult");
  auto* page = new QVBoxLayout(this);
  spl1 = Make<QSplitter>(this, "spl1");
  spl1->setOrientation(Qt::Vertical);
  spl1->setChildrenCollapsible(false);
  pnlResult = Make<QWidget>(spl1, "pnlResult");
  pnlResultCommand = Make<QWidget>(spl1, "pnlResultCommand");
  spl1->addWidget(pnlResult);
  spl1->addWidget(pnlResultCommand);
  spl1->setStretchFactor(0, 3);
  spl1->setStretchFactor(1, 1);
  page->addWidget(spl1, 1);

  // The tree with its label above and the totals below; its buttons in a
  // column on the right, Automatic marking above them.
  auto* r = new QGridLayout(pnlResult);
  r->setContentsMargins(0, 0, 0, 0);
  lblResult = Make<QLabel>(pnlResult, "lblResult");
  btnResultAutoSelect = Button(pnlResult, "btnResultAutoSelect");
  lblResultFilter = Make<QLabel>(pnlResult, "lblResultFilter");
  edtResultFilter = Make<QLineEdit>(pnlResult, "edtResultFilter");
  edtResultFilter->setClearButtonEnabled(true);
  lblResultFilter->setBuddy(edtResultFilter);
  lblResultSort = Make<QLabel>(pnlResult, "lblResultSort");
  cmbResultSort = Make<QComboBox>(pnlResult, "cmbResultSort");
  cmbResultSort->addItems({"", "", ""});
  lblResultSort->setBuddy(cmbResultSort);
  chkResultPreview = Make<QCheckBox>(pnlResult, "chkResultPreview");
  chkResultPreview->setChecked(true);
  splResultPreview = Make<QSplitter>(pnlResult, "splResultPreview");
  splResultPreview->setChildrenCollapsible(false);
  trvResult = Make<TResultTreeView>(splResultPreview, "trvResult");
  lblResult->setBuddy(trvResult);
  ResultView_ = new TResultTreeModel(Result_, this);
  trvResult->SetResultModel(ResultView_);
  QHeaderView* header = trvResult->header();
  pnlResultPreview = new TPreviewPane(S_, splResultPreview);
  splResultPreview->addWidget(trvResult);
  splResultPreview->addWidget(pnlResultPreview);
  splResultPreview->setStretchFactor(0, 3);
  splResultPreview->setStretchFactor(1, 1);
  // Until a width is restored, the preview takes a quarter: the tree's
  // paths need the room more.
  splResultPreview->setSizes({3000, 1000});
  lblResultTotalSize = Make<QLabel>(pnlResult, "lblResultTotalSize");
  lblResultTotalSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  btnResultDelete = Button(pnlResult, "btnResultDelete");
  btnResultRemove = Button(pnlResult, "btnResultRemove");
  btnResultCopy = Button(pnlResult, "btnResultCopy");
  btnResultLink = Button(pnlResult, "btnResultLink");
  btnResultClone = Button(pnlResult, "btnResultClone");
  btnResultSaveAs = Button(pnlResult, "btnResultSaveAs");
  btnResultSaveResult = Button(pnlResult, "btnResultSaveResult");
  btnResultOpenResult = Button(pnlResult, "btnResultOpenResult");
  btnResultUndo = Button(pnlResult, "btnResultUndo");
  auto* head = new QHBoxLayout;
  head->addWidget(lblResult, 0, Qt::AlignBottom);
  head->addStretch(1);
  head->addWidget(btnResultAutoSelect);
  r->addLayout(head, 0, 0, 1, 2);
  auto* view = new QHBoxLayout;
  view->addWidget(lblResultFilter);
  view->addWidget(edtResultFilter, 1);
  view->addSpacing(lblResultSort->fontMetrics().height());
  view->addWidget(lblResultSort);
  view->addWidget(cmbResultSort);
  view->addSpacing(lblResultSort->fontMetrics().height());
  view->addWidget(chkResultPreview);
  r->addLayout(view, 1, 0);
  r->addWidget(splResultPreview, 2, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnResultDelete);
  buttons->addWidget(btnResultRemove);
  buttons->addWidget(btnResultCopy);
  buttons->addWidget(btnResultLink);
  buttons->addWidget(btnResultClone);
  buttons->addSpacing(btnResultCopy->fontMetrics().height() / 2);
  buttons->addWidget(btnResultSaveAs);
  buttons->addWidget(btnResultSaveResult);
  buttons->addWidget(btnResultOpenResult);
  buttons->addSpacing(btnResultCopy->fontMetrics().height() / 2);
  buttons->addWidget(btnResultUndo);
  buttons->addStretch(1);
  r->addLayout(buttons, 1, 1, 2, 1);
  r->addWidget(lblResultTotalSize, 3, 0);
  r->setRowStretch(2, 1);
  r->setColumnStretch(0, 1);

  // The command list with its two buttons on the right.
  auto* c = new QGridLayout(pnlResultCommand);
  c->setContentsMargins(0, 0, 0, 0);
  lblResultEdit = Make<QLabel>(pnlResultCommand, "lblResultEdit");
  lbxResultEdit = Make<QListView>(pnlResultCommand, "lbxResultEdit");
  lblResultEdit->setBuddy(lbxResultEdit);
  lbxResultEdit->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbxResultEdit->setUniformItemSizes(true);
  lbxResultEdit->setSelectionMode(QAbstractItemView::ExtendedSelection);
  CommandView_ = new TCommandListModel(Commands_, this);
  lbxResultEdit->setModel(CommandView_);
  btnResultCancel = Button(pnlResultCommand, "btnResultCancel");
  btnResultCancelAll = Button(pnlResultCommand, "btnResultCancelAll");
  c->addWidget(lblResultEdit, 0, 0);
  c->addWidget(lbxResultEdit, 1, 0);
  auto* cancel = new QVBoxLayout;
  cancel->addWidget(btnResultCancel);
  cancel->addWidget(btnResultCancelAll);
  cancel->addStretch(1);
  c->addLayout(cancel, 1, 1);
  c->setRowStretch(1, 1);
  c->setColumnStretch(0, 1);

  Panel1 = new TProgressStrip(this, {"Panel1", "Bevel2", "lblResultStep", "lblResultPercent",
                                     "pbrResult", "btnResultStop", "btnResultPause",
                                     "btnResultRun"});
  page->addWidget(Panel1);

  connect(btnResultDelete, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultDeleteClick(); }));
  connect(btnResultRemove, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultRemoveClick(); }));
  connect(btnResultCopy, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCopyClick(); }));
  connect(btnResultLink, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultLinkClick(); }));
  connect(btnResultClone, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCloneClick(); }));
  connect(btnResultUndo, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultUndoClick(); }));
  // Files of protected folders show as such and take no changing command.
  Result_.SetProtectedFolders(ProtectedFolders());
  ProtectedListener_ = ListenToProtectedFolders(
      [this](const std::vector<std::string>& folders) { Result_.SetProtectedFolders(folders); });
  connect(btnResultSaveAs, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultSaveAsClick(); }));
  connect(edtResultFilter, &QLineEdit::textChanged, this, Guarded(S_, [this] { ApplyFilter(); }));
  connect(cmbResultSort, &QComboBox::currentIndexChanged, this,
          Guarded(S_, [this] { ApplyGroupOrder(); }));
  connect(header, &QHeaderView::sectionClicked, this, Guarded(S_, [this](int column) {
            if (column == TResultTreeModel::FilesColumn) cmbResultSort->setCurrentIndex(kByFiles);
            else if (column == TResultTreeModel::WastedColumn) cmbResultSort->setCurrentIndex(kByWasted);
            else cmbResultSort->setCurrentIndex(kBySize);
            ApplyGroupOrder();  // puts the indicator back where the order is
          }));
  connect(btnResultSaveResult, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultSaveResultClick(); }));
  connect(btnResultOpenResult, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultOpenResultClick(); }));
  connect(btnResultAutoSelect, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultAutoSelectClick(); }));
  connect(trvResult, &QTreeView::clicked, this, Guarded(S_, [this] { trvResultClick(); }));
  connect(trvResult->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded(S_, [this] { FollowTreeSelection(); }));
  // A double-click anywhere in the tree, on no row as well; it does not
  // fold a group.
  trvResult->setExpandsOnDoubleClick(false);
  trvResult->viewport()->installEventFilter(this);
  trvResult->installEventFilter(this);
  connect(trvResult->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded(S_, [this] { UpdatePreview(); }));
  // Lines that go (a run, a new search) may take the selection with them.
  connect(ResultView_, &QAbstractItemModel::modelReset, this, Guarded(S_, [this] { UpdatePreview(); }));
  connect(ResultView_, &QAbstractItemModel::rowsRemoved, this, Guarded(S_, [this] { UpdatePreview(); }));
  connect(chkResultPreview, &QCheckBox::toggled, this, Guarded(S_, [this](bool shown) {
            // The width it had is kept while it is hidden.
            if (!shown) PreviewSplitter_ = splResultPreview->saveState();
            pnlResultPreview->setVisible(shown);
            UpdatePreview();
          }));

  // The tree's context menu: the file's own entries, then the page's
  // commands as its buttons give them.
  trvResult->ContextMenu = [this](const QPoint& pos, bool byKeyboard) {
    Guarded(S_, [&] { trvResultContextMenu(pos, byKeyboard); })();
  };
  mnuResult = Make<QMenu>(this, "mnuResult");
  const auto entry = [this](const char* name, void (TResultPage::*handler)()) {
    QAction* action = mnuResult->addAction(QString());
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, Guarded(S_, [this, handler] { (this->*handler)(); }));
    return action;
  };
  actResultOpen = entry("actResultOpen", &TResultPage::actResultOpenClick);
  actResultShowInFolder = entry("actResultShowInFolder", &TResultPage::actResultShowInFolderClick);
  actResultCopyPath = entry("actResultCopyPath", &TResultPage::actResultCopyPathClick);
  mnuResult->addSeparator();
  actResultDelete = entry("actResultDelete", &TResultPage::btnResultDeleteClick);
  actResultMove = entry("actResultMove", &TResultPage::btnResultRemoveClick);
  actResultCopy = entry("actResultCopy", &TResultPage::btnResultCopyClick);
  actResultLink = entry("actResultLink", &TResultPage::btnResultLinkClick);
  actResultClone = entry("actResultClone", &TResultPage::btnResultCloneClick);
  actResultCancel = entry("actResultCancel", &TResultPage::actResultCancelClick);
  // Also when an entry is chosen from code rather than from the menu.
  connect(mnuResult, &QMenu::triggered, mnuResult, &QMenu::close);

  connect(lbxResultEdit, &QListView::clicked, this, Guarded(S_, [this] {
            if (ResultControlsEnabled_) lbxResultEditClick();
          }));
  lbxResultEdit->installEventFilter(this);
  connect(btnResultCancel, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCancelClick(); }));
  connect(btnResultCancelAll, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCancelAllClick(); }));
}

TResultPage::~TResultPage() {
  StopListening(ProtectedListener_);
  // The views go before the models they show.
  trvResult->setModel(nullptr);
  lbxResultEdit->setModel(nullptr);
}

void TResultPage::ApplyLanguage() {
  btnResultDelete->setText(S_.GetText("ResultDelete"));
  btnResultDelete->setToolTip(S_.GetText("ResultDeleteHint"));
  btnResultCancel->setToolTip(S_.GetText("ResultCancelHint"));
  btnResultCopy->setText(S_.GetText("ResultCopy"));
  btnResultRemove->setText(S_.GetText("ResultMove"));
  Panel1->Start->setText(S_.GetText("ResultRun"));
  btnResultCancel->setText(S_.GetText("ResultCancel"));
  btnResultCancelAll->setText(S_.GetText("ResultUndoAll"));
  btnResultSaveAs->setText(S_.GetText("ResultSaveAll"));
  btnResultSaveResult->setText(S_.GetText("ResultSaveResult"));
  btnResultOpenResult->setText(S_.GetText("ResultOpenResult"));
  btnResultLink->setText(S_.GetText("ResultLink"));
  btnResultLink->setToolTip(S_.GetText("ResultLinkHint"));
  btnResultClone->setText(S_.GetText("ResultClone"));
  btnResultClone->setToolTip(S_.GetText("ResultCloneHint"));
  btnResultUndo->setText(S_.GetText("ResultUndoRun"));
  chkResultPreview->setText(S_.GetText("ResultPreview"));
  chkResultPreview->setToolTip(S_.GetText("ResultPreviewHint"));
  actResultOpen->setText(S_.GetText("ResultOpenFile"));
  actResultShowInFolder->setText(S_.GetText("ResultShowInFolder"));
  actResultCopyPath->setText(S_.GetText("ResultCopyPath"));
  actResultDelete->setText(S_.GetText("ResultDelete"));
  actResultMove->setText(S_.GetText("ResultMove"));
  actResultCopy->setText(S_.GetText("ResultCopy"));
  actResultLink->setText(S_.GetText("ResultLink"));
  actResultClone->setText(S_.GetText("ResultClone"));
  actResultCancel->setText(S_.GetText("ResultCancel"));
  pnlResultPreview->ApplyLanguage();
  ResultView_->ProtectedHint = S_.GetText("ProtectedHint");
  Panel1->Pause->setText(S_.GetText("Pause"));
  Panel1->Stop->setText(S_.GetText("Stop"));
  lblResult->setText(S_.GetText("LabelResult"));
  lblResultEdit->setText(S_.GetText("LabelResultEdit"));
  btnResultAutoSelect->setText(S_.GetText("ResultAutoSelect"));
  lblResultFilter->setText(S_.GetText("LabelResultFilter"));
  edtResultFilter->setPlaceholderText(S_.GetText("ResultFilterHint"));
  // Room for the hint and the clear button even in the narrowest window.
  edtResultFilter->setMinimumWidth(edtResultFilter->fontMetrics().horizontalAdvance(
                                       edtResultFilter->placeholderText() + "MMM") +
                                   edtResultFilter->sizeHint().height());
  lblResultSort->setText(S_.GetText("LabelResultSort"));
  cmbResultSort->setItemText(kBySize, S_.GetText("ResultSortSize"));
  cmbResultSort->setItemText(kByWasted, S_.GetText("ResultSortWasted"));
  cmbResultSort->setItemText(kByFiles, S_.GetText("ResultSortFiles"));
  ResultView_->SetHeaders({S_.GetText("ColumnPath"), S_.GetText("ColumnFiles"),
                           S_.GetText("ColumnWasted"), S_.GetText("ColumnSize"),
                           S_.GetText("ColumnModified")});
  // Once, before any widths the user chose are restored.
  if (!ColumnsFitted_) {
    ColumnsFitted_ = true;
    trvResult->FitColumns();
  }
  Panel1->Step->setText(S_.GetText("ResultStep0"));
  AlignButtonColumns();
}

// The button columns beside the tree and beside the command list lie in
// the two halves of the splitter: they are given one width, the widest
// their buttons need.
void TResultPage::AlignButtonColumns() {
  const std::initializer_list<QPushButton*> column = {
      btnResultDelete, btnResultRemove, btnResultCopy, btnResultSaveAs, btnResultSaveResult,
      btnResultOpenResult, btnResultCancel, btnResultCancelAll, btnResultLink, btnResultClone,
      btnResultUndo};
  int width = 0;
  for (QPushButton* b : column) width = std::max(width, b->sizeHint().width());
  for (QPushButton* b : column) b->setMinimumWidth(width);
}

void TResultPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // After the buttons have taken in the new font.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    QMetaObject::invokeMethod(this, [this] { AlignButtonColumns(); }, Qt::QueuedConnection);
}

bool TResultPage::ShowTotalSize() {
  try {
    lblResultTotalSize->setText(FormatTotalSize(S_.GetText("LabelTotalSize"), Result_.Totals()));
    return true;
  } catch (const EFormatError& e) {
    S_.ReportFailure(e);
    return false;
  }
}

void TResultPage::ClearResult() {
  ::ClearResult(Result_, Commands_);
  Search_ = {};
  ShowTotalSize();
}

void TResultPage::ShowNewResult() {
  ApplyGroupOrder();
  ApplyFilter();
  trvResult->expandAll();
  if (Result_.GroupCount() > 0) trvResult->setCurrentIndex(ResultView_->index(0, 0));
}

void TResultPage::SelectLine(int row) { lbxResultEdit->setCurrentIndex(CommandView_->index(row)); }

void TResultPage::EnableResultControls(bool enabled) {
  if (enabled) {
    Panel1->Pause->Tag = 0;
    Panel1->Stop->Tag = 0;
  }
  Panel1->Start->setEnabled(enabled);
  Panel1->Pause->setEnabled(!enabled);
  Panel1->Stop->setEnabled(!enabled);
  for (QWidget* w : std::initializer_list<QWidget*>{btnResultCancel, btnResultCancelAll,
                                                    btnResultCopy, btnResultRemove,
                                                    btnResultDelete, btnResultAutoSelect,
                                                    btnResultOpenResult, btnResultLink,
                                                    btnResultClone, btnResultUndo})
    w->setEnabled(enabled);
  ResultControlsEnabled_ = enabled;
}

// ---- file commands ----

TResultFile* TResultPage::SelectedFile() const {
  return ResultView_->FileAt(trvResult->currentIndex());
}

bool TResultPage::CanAddCommand() {
  const TAddRefusal refusal = ::CanAddCommand(Result_, SelectedFile());
  if (refusal == TAddRefusal::None) return true;
  S_.ShowInformation(S_.GetText(RefusalKey(refusal)));
  return false;
}

void TResultPage::AddCommand(TCommandKind kind) {
  // Several files, or the one file a group line stands for under a filter.
  if (const std::vector<TResultFile*> files = SelectedFiles();
      files.size() > 1 || (files.size() == 1 && files[0] != SelectedFile())) {
    AddCommands(files, kind);
    return;
  }
  if (!CanAddCommand()) return;
  TResultFile* file = SelectedFile();
  // A protected file takes only a copy; a link or clone needs a kept file.
  if (const TAddRefusal refusal = ::CanAddCommand(Commands_, file, kind); refusal != TAddRefusal::None) {
    S_.ShowInformation(S_.GetText(RefusalKey(refusal)));
    return;
  }
  std::string folder;
  if (kind == TCommandKind::Move || kind == TCommandKind::Copy) {
    folder = S_.SelectFolder();
    if (folder.empty()) return;
  }
  const int row = Commands_.Add(file, kind, folder);
  if (row < 0) return;
  SelectLine(row);
  ShowTotalSize();
}

int TResultPage::SelectedLine() const {
  const QModelIndexList rows = lbxResultEdit->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  return row < Commands_.Count() ? row : -1;
}

// The line goes and nothing is selected after it: Qt would make the line
// above current, and a second Cancel must not take that one too.
void TResultPage::btnResultCancelClick() {
  QModelIndexList selected = lbxResultEdit->selectionModel()->selectedRows();
  if (selected.size() > 1) {
    // From the bottom up, so the rows still to go keep their numbers.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& line : selected)
      if (line.row() < Commands_.Count()) Commands_.Remove(line.row());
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

void TResultPage::btnResultUndoClick() {
  const std::string journal = JournalFileName();
  const std::vector<TJournalEntry> entries = ReadJournal(journal);
  if (entries.empty()) {
    S_.ShowInformation(S_.GetText("mesNothingToUndo"));
    return;
  }
  if (!S_.AskYesNo(FormatMessage1(S_.GetText("mesWantUndo"), QString::number(entries.size())))) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TUndoOutcome outcome;
  try {
    outcome = UndoLastRun(journal);
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    throw;
  }
  QGuiApplication::restoreOverrideCursor();
  if (outcome.Left.empty()) {
    S_.ShowInformation(FormatMessage1(S_.GetText("mesUndoDone"), QString::number(outcome.Undone)));
    return;
  }
  const QString left = UndoLeftLines(S_, outcome);
  S_.ShowInformation(FormatMessage1(S_.GetText("mesUndoDone"), QString::number(outcome.Undone)) + "\n\n" +
                     FormatMessage1(S_.GetText("mesUndoLeft"), left));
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
  if (watched == trvResult) {
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      if (ResultControlsEnabled_) guarded(&TResultPage::trvResultDblClick);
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
  static const TSearchPathList kNoFolders;
  TfrmFilterResult dialog(S_, Commands_, SearchFolders ? SearchFolders() : kNoFolders,
                          [this] { AfterBatchMarking(); }, this);
  dialog.exec();
}

void TResultPage::AfterBatchMarking() {
  if (Commands_.Count() > 0) SelectLine(Commands_.Count() - 1);
  ShowTotalSize();
}

void TResultPage::btnResultSaveAsClick() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  std::optional<QString> chosen = S_.Dialogs().SaveFile("*.txt", LastReport_);
  if (!chosen) return;
  LastReport_ = *chosen;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  if (!S_.ConfirmReplace(asChosen)) return;
  const std::string name = ReportFileName(asChosen);
  if (name != asChosen && !S_.ConfirmReplace(name)) return;
  SaveResultReport(Result_, name);
}

namespace {
// Result files over this size are refused before they are read.
constexpr qint64 kLargestResultFile = qint64(2) << 30;
}  // namespace

void TResultPage::btnResultSaveResultClick() {
  if (Result_.GroupCount() == 0) {
    S_.ShowInformation(S_.GetText("mesNotResult"));
    return;
  }
  std::optional<QString> chosen = S_.Dialogs().SaveFile("*.json", LastResultFile_);
  if (!chosen) return;
  LastResultFile_ = *chosen;
  const std::string name =
      WithDefaultExtension(QFile::encodeName(*chosen).toStdString(), ".json");
  if (!S_.ConfirmReplace(name)) return;
  const TSafeWriteResult written =
      WriteFileSafely(name, ResultFileText(Result_, Commands_, Search_));
  if (!written.Ok())
    S_.ShowError(FormatMessage1(S_.GetText("mesResultNotSaved"), DisplayPath(name)) + "\n\n" +
                 QString::fromStdString(SafeWriteReason(written)));
}

// A file that cannot be read or understood changes nothing: it is read and
// checked whole before the result shown is replaced.
void TResultPage::btnResultOpenResultClick() {
  std::optional<QString> chosen = S_.Dialogs().OpenFile("*.json", LastResultFile_);
  if (!chosen) return;
  LastResultFile_ = *chosen;
  const std::string name = QFile::encodeName(*chosen).toStdString();
  const QString shown = DisplayPath(name);
  const auto notRead = [&](int error) {
    S_.ShowError(FormatMessage1(S_.GetText("mesResultNotRead"), shown) + "\n\n" +
                 (error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : S_.GetText("mesNotRegularFile")));
  };
  // Only a regular file, and a named pipe or a device never blocks the open.
  struct stat st {};
  int error = 0;
  const TFd file = OpenRegularFile(name, &st, &error);
  if (!file.Valid()) {
    notRead(error);
    return;
  }
  if (st.st_size > kLargestResultFile) {
    S_.ShowError(FormatMessage1(S_.GetText("mesFileTooLarge"), shown));
    return;
  }
  // The limit holds for a file that grows while it is read.
  std::string bytes;
  bytes.reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      notRead(errno);
      return;
    }
    if (n == 0) break;
    bytes.append(buffer, size_t(n));
    if (qint64(bytes.size()) > kLargestResultFile) {
      S_.ShowError(FormatMessage1(S_.GetText("mesFileTooLarge"), shown));
      return;
    }
  }
  TSavedResult saved;
  try {
    saved = ParseResultJson(bytes);
  } catch (const EResultFileError& e) {
    if (e.Problem() == EResultFileError::TProblem::BadPath) {
      S_.ShowError(FormatArgs(S_.GetText("mesResultBadPath"), {shown, DisplayPath(e.Path())}));
      return;
    }
    const bool newer = e.Problem() == EResultFileError::TProblem::Newer;
    S_.ShowError(
        FormatMessage1(S_.GetText(newer ? "mesResultNewer" : "mesResultBroken"), shown));
    return;
  }
  if (Commands_.Count() > 0 && !S_.AskYesNo(S_.GetText("mesResultReplacesCommands"))) return;
  TOpenedResultNotes notes;
  Search_ = OpenSavedResult(std::move(saved), Result_, Commands_, &notes);
  ShowNewResult();
  ShowTotalSize();
  // What the opened result could not be taken for, named once.
  const auto tell = [this](const char* key, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    S_.ShowInformation(FormatMessage1(S_.GetText(key), QString::number(paths.size())) + "\n\n" +
                       DisplayPathLines(paths));
  };
  tell("mesResultSameFile", notes.SameFileAgain);
  tell("mesResultOutsideSearch", notes.OutsideSearch);
}

void TResultPage::ApplyGroupOrder() {
  using TOrder = TResultTreeModel::TGroupOrder;
  const int chosen = cmbResultSort->currentIndex();
  const TOrder order = chosen == kByWasted ? TOrder::Wasted
                       : chosen == kByFiles ? TOrder::Files
                                            : TOrder::Size;
  ResultView_->SetGroupOrder(order);
  const int column = order == TOrder::Wasted  ? TResultTreeModel::WastedColumn
                     : order == TOrder::Files ? TResultTreeModel::FilesColumn
                                              : TResultTreeModel::PathColumn;
  trvResult->header()->setSortIndicator(column, Qt::DescendingOrder);
}

// Files whose path as shown does not hold the text are hidden, and groups
// left with none; commands are not touched.
void TResultPage::ApplyFilter() {
  const QString text = edtResultFilter->text();
  trvResult->setUpdatesEnabled(false);
  for (int g = 0; g < ResultView_->rowCount(); ++g) {
    const QModelIndex groupIndex = ResultView_->index(g, 0);
    const TResultGroup* group = ResultView_->GroupAt(groupIndex);
    bool anyShown = false;
    for (int f = 0; f < int(group->Files.size()); ++f) {
      const bool shown =
          text.isEmpty() || DisplayPath(group->Files[size_t(f)]->Path).contains(text, Qt::CaseInsensitive);
      if (trvResult->isRowHidden(f, groupIndex) == shown) trvResult->setRowHidden(f, groupIndex, !shown);
      anyShown = anyShown || shown;
    }
    if (trvResult->isRowHidden(g, {}) == anyShown) trvResult->setRowHidden(g, {}, !anyShown);
  }
  trvResult->setUpdatesEnabled(true);
}

QString TResultPage::ViewState() const {
  return QString::number(cmbResultSort->currentIndex()) + ":" +
         QString::fromLatin1(trvResult->header()->saveState().toBase64());
}

void TResultPage::RestoreViewState(const QString& state) {
  const int colon = state.indexOf(':');
  if (colon < 0) return;
  bool isNumber = false;
  const int order = state.left(colon).toInt(&isNumber);
  trvResult->RestoreHeader(QByteArray::fromBase64(state.mid(colon + 1).toLatin1()));
  if (isNumber && order >= 0 && order < cmbResultSort->count()) cmbResultSort->setCurrentIndex(order);
  ApplyGroupOrder();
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
    if (const TResultGroup* group = ResultView_->GroupAt(row)) {
      if (rows.size() < 2 || trvResult->isRowHidden(row.row(), {})) continue;
      for (int f = 0; f < int(group->Files.size()); ++f)
        if (!trvResult->isRowHidden(f, row)) placed.push_back({{row.row(), f}, group->Files[size_t(f)].get()});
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

namespace {
// Of files about to get a command of kind, those to leave out so that each
// group keeps a copy: where every other file of a group is gone or going
// (a delete, link or clone command; for a move, any command but a copy),
// the first of the group's files about to get the command is the file the
// group keeps. A protected file always stays; a copy changes no file.
std::unordered_set<const TResultFile*> FilesKept(const TCommandList& commands,
                                                 const std::vector<TResultFile*>& files, TCommandKind kind) {
  std::unordered_set<const TResultFile*> kept;
  if (!ChangesFile(kind)) return kept;
  std::unordered_set<const TResultFile*> taking;
  std::unordered_set<const TResultGroup*> groups;
  for (const TResultFile* file : files) {
    if (!file || file->Marked || file->Protected || !file->Group) continue;
    taking.insert(file);
    groups.insert(file->Group);
  }
  const auto stays = [&](const TResultFile* file) {
    if (taking.count(file)) return false;
    if (file->Protected) return true;
    const TCommand* command = commands.CommandOf(file);
    if (!command || command->Kind == TCommandKind::Copy) return true;
    return command->Kind == TCommandKind::Move && kind != TCommandKind::Move;
  };
  for (const TResultGroup* group : groups) {
    const auto& twins = group->Files;
    if (std::any_of(twins.begin(), twins.end(), [&](const auto& f) { return stays(f.get()); })) continue;
    for (const auto& f : twins)
      if (taking.count(f.get())) {
        kept.insert(f.get());
        break;
      }
  }
  return kept;
}
}  // namespace

// A command of kind for each file (one folder asked for a move or copy);
// the files that cannot have one are left, and so is the file each group
// keeps where the command would leave the group no copy in place. One
// message says how many and why.
void TResultPage::AddCommands(const std::vector<TResultFile*>& files, TCommandKind kind) {
  std::string folder;
  if (kind == TCommandKind::Move || kind == TCommandKind::Copy) {
    folder = S_.SelectFolder();
    if (folder.empty()) return;
  }
  const std::unordered_set<const TResultFile*> kept = FilesKept(Commands_, files, kind);
  std::vector<std::pair<const char*, int>> refused;  // reason key, count
  const auto refuse = [&refused](const char* key) {
    auto it = std::find_if(refused.begin(), refused.end(),
                           [key](const auto& r) { return std::string_view(r.first) == key; });
    if (it == refused.end()) refused.emplace_back(key, 1);
    else ++it->second;
  };
  int lastRow = -1;
  for (TResultFile* file : files) {
    if (kept.count(file)) {
      refuse("mesCopyKept");
      continue;
    }
    TAddRefusal refusal = ::CanAddCommand(Result_, file);
    if (refusal == TAddRefusal::None) refusal = ::CanAddCommand(Commands_, file, kind);
    if (refusal == TAddRefusal::None) {
      const int row = Commands_.Add(file, kind, folder);
      if (row >= 0) {
        lastRow = row;
        continue;
      }
      refusal = TAddRefusal::PathIsUsed;
    }
    refuse(RefusalKey(refusal));
  }
  if (lastRow >= 0) SelectLine(lastRow);
  ShowTotalSize();
  if (refused.empty()) return;
  if (files.size() == 1) {
    S_.ShowInformation(S_.GetText(refused[0].first));
    return;
  }
  int count = 0;
  QString reasons;
  for (const auto& [key, n] : refused) {
    count += n;
    reasons += "\n" + S_.GetText(key) + " (" + QString::number(n) + ")";
  }
  S_.ShowInformation(FormatMessage1(S_.GetText("mesSomeFilesRefused"), QString::number(count)) +
                     reasons);
}

// With several files selected in the tree, the command list selects their
// lines, so Cancel takes back their commands.
void TResultPage::FollowTreeSelection() {
  const std::vector<TResultFile*> files = SelectedFiles();
  if (files.size() < 2) return;
  QItemSelection lines;
  for (const TResultFile* file : files)
    if (const int row = Commands_.Find(file); row >= 0)
      lines.select(CommandView_->index(row), CommandView_->index(row));
  lbxResultEdit->selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect);
}

// ---- context menu ----

TDesktop& TResultPage::Desktop() {
  if (Desktop_) return *Desktop_;
  if (!OwnDesktop_) OwnDesktop_ = new TSystemDesktop(QDBusConnection::sessionBus(), this);
  return *OwnDesktop_;
}

// Open, Show in folder and Copy path belong to a file's line; the page's
// commands act on the selection as the buttons do, refusals included, and
// wait while commands run.
void TResultPage::trvResultContextMenu(const QPoint& pos, bool byKeyboard) {
  const QModelIndex line = byKeyboard ? trvResult->currentIndex() : trvResult->indexAt(pos);
  if (!line.isValid()) return;
  const TResultFile* file = ResultView_->FileAt(line);
  MenuPath_ = file ? file->Path : std::string();
  for (QAction* own : {actResultOpen, actResultShowInFolder, actResultCopyPath}) own->setVisible(file);
  for (QAction* command : {actResultDelete, actResultMove, actResultCopy, actResultLink,
                           actResultClone, actResultCancel})
    command->setEnabled(ResultControlsEnabled_);
  const QPoint at = byKeyboard ? trvResult->visualRect(line).center() : pos;
  mnuResult->popup(trvResult->viewport()->mapToGlobal(at));
}

void TResultPage::actResultOpenClick() {
  if (MenuPath_.empty()) return;
  if (const int error = Desktop().OpenUri(FileUri(MenuPath_)); error != 0)
    S_.ShowError(FormatMessage1(S_.GetText("mesCannotOpen"), DisplayPath(MenuPath_)) + "\n\n" +
                 QString::fromLocal8Bit(std::strerror(error)));
}

// The file manager shows the file selected; one that cannot gets the
// file's folder opened instead.
void TResultPage::actResultShowInFolderClick() {
  if (MenuPath_.empty()) return;
  const std::string uri = FileUri(MenuPath_);
  if (Desktop().ShowItems({uri})) return;
  if (const int error = Desktop().OpenUri(FolderUri(uri)); error != 0) {
    const size_t slash = MenuPath_.rfind('/');
    S_.ShowError(FormatMessage1(S_.GetText("mesCannotOpen"), DisplayPath(MenuPath_.substr(0, slash + 1))) +
                 "\n\n" + QString::fromLocal8Bit(std::strerror(error)));
  }
}

// As text the paths as the tree shows them, one a line; as a list of
// addresses their exact bytes.
void TResultPage::actResultCopyPathClick() {
  std::vector<TResultFile*> files = SelectedFiles();
  if (files.empty() && !MenuPath_.empty())
    if (TResultFile* file = Result_.FindResultNode(MenuPath_)) files.push_back(file);
  if (files.empty()) return;
  QStringList shown;
  QByteArray uris;
  for (const TResultFile* file : files) {
    shown << DisplayPath(file->Path);
    uris += QByteArray::fromStdString(FileUri(file->Path)) + "\r\n";
  }
  auto* data = new QMimeData;
  data->setText(shown.join('\n'));
  data->setData("text/uri-list", uris);
  QGuiApplication::clipboard()->setMimeData(data);
}

// The command lines of the selected files are selected and cancelled as
// Cancel does; with none the same message.
void TResultPage::actResultCancelClick() {
  QItemSelection lines;
  for (const TResultFile* file : SelectedFiles())
    if (const int row = Commands_.Find(file); row >= 0)
      lines.select(CommandView_->index(row), CommandView_->index(row));
  lbxResultEdit->selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect);
  btnResultCancelClick();
}

// ---- preview ----

// Costs what is selected, never the whole result: more than two lines
// are not looked into.
void TResultPage::UpdatePreview() {
  if (!chkResultPreview->isChecked()) return;
  std::vector<std::string> paths;
  if (trvResult->selectionModel()->selectedRows().size() <= 2) {
    const std::vector<TResultFile*> files = SelectedFiles();
    if (files.size() <= 2)
      for (const TResultFile* file : files) paths.push_back(file->Path);
  }
  pnlResultPreview->ShowFiles(paths);
}

QString TResultPage::PreviewState() const {
  const bool shown = chkResultPreview->isChecked();
  return QString(shown ? "1" : "0") + ":" +
         QString::fromLatin1((shown ? splResultPreview->saveState() : PreviewSplitter_).toBase64());
}

// The width is put back while the pane still shows, as it does when the
// page is made.
void TResultPage::RestorePreviewState(const QString& state) {
  const int colon = state.indexOf(':');
  if (colon < 0) return;
  splResultPreview->restoreState(QByteArray::fromBase64(state.mid(colon + 1).toLatin1()));
  const QString shown = state.left(colon);
  if (shown == "0" || shown == "1") chkResultPreview->setChecked(shown == "1");
}
