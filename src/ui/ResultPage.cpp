#include "ui/ResultPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "diverse/widgets/SystemErrorText.h"
#include "results/FailureReason.h"
#include "results/widgets/CommandListModel.h"
#include "results/widgets/ResultTreeModel.h"
#include "settings/ProtectedFolders.h"
#include "ui/PreviewPane.h"
#include "ui/ProgressStrip.h"
#include "ui/ResultFileActions.h"
#include "ui/ResultMenu.h"
#include "ui/SearchSummary.h"

TResultPage::TResultPage(TWindowServices& services, QWidget* parent)
    : QWidget(parent),
      S_(services),
      Files_(std::make_unique<TResultFileActions>(services, Result_, Commands_)) {
  Files_->ResultOpened = [this] {
    pnlSearchSummary->Clear();  // no search made it
    ShowNewResult();
    ShowTotalSize();
  };
  Files_->ResultChanged = Files_->ResultOpened;
  setObjectName("tbsResult");
  auto* page = new QVBoxLayout(this);
  splResultCommands = Make<QSplitter>(this, "spl1");
  splResultCommands->setOrientation(Qt::Vertical);
  splResultCommands->setChildrenCollapsible(false);
  pnlResult = Make<QWidget>(splResultCommands, "pnlResult");
  pnlResultCommand = Make<QWidget>(splResultCommands, "pnlResultCommand");
  splResultCommands->addWidget(pnlResult);
  splResultCommands->addWidget(pnlResultCommand);
  splResultCommands->setStretchFactor(0, 3);
  splResultCommands->setStretchFactor(1, 1);
  page->addWidget(splResultCommands, 1);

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
  btnResultMove = Button(pnlResult, "btnResultRemove");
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
  buttons->addWidget(btnResultMove);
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
  pnlSearchSummary = new TSearchSummary(S_, pnlResult);
  r->addWidget(pnlSearchSummary, 4, 0, 1, 2);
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

  pnlRun = new TProgressStrip(this, {"Panel1", "Bevel2", "lblResultStep", "lblResultPercent",
                                     "pbrResult", "btnResultStop", "btnResultPause",
                                     "btnResultRun"});
  page->addWidget(pnlRun);

  connect(btnResultDelete, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultDeleteClick(); }));
  connect(btnResultMove, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultMoveClick(); }));
  connect(btnResultCopy, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCopyClick(); }));
  connect(btnResultLink, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultLinkClick(); }));
  connect(btnResultClone, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCloneClick(); }));
  connect(btnResultUndo, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultUndoClick(); }));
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
  Menu_ = new TResultMenu(S_, *this, *ResultView_);
  trvResult->ContextMenu = [this](const QPoint& pos, bool byKeyboard) {
    Guarded(S_, [&] { Menu_->Popup(pos, byKeyboard); })();
  };
  mnuResult = Menu_->mnuResult;
  actResultOpen = Menu_->actResultOpen;
  actResultShowInFolder = Menu_->actResultShowInFolder;
  actResultCopyPath = Menu_->actResultCopyPath;
  actResultDelete = Menu_->actResultDelete;
  actResultMove = Menu_->actResultMove;
  actResultCopy = Menu_->actResultCopy;
  actResultLink = Menu_->actResultLink;
  actResultClone = Menu_->actResultClone;
  actResultCancel = Menu_->actResultCancel;
  actResultKeep = Menu_->actResultKeep;

  connect(lbxResultEdit, &QListView::clicked, this, Guarded(S_, [this] {
            if (ResultControlsEnabled_) lbxResultEditClick();
          }));
  lbxResultEdit->installEventFilter(this);
  connect(btnResultCancel, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCancelClick(); }));
  connect(btnResultCancelAll, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultCancelAllClick(); }));
  ConnectCommandGestures();
}

TResultPage::~TResultPage() {
  // The views go before the models they show.
  trvResult->setModel(nullptr);
  lbxResultEdit->setModel(nullptr);
}

void TResultPage::ApplyLanguage() {
  pnlSearchSummary->ApplyLanguage();
  btnResultDelete->setText(S_.GetText("ResultDelete"));
  btnResultDelete->setToolTip(S_.GetText("ResultDeleteHint"));
  btnResultCancel->setToolTip(S_.GetText("ResultCancelHint"));
  btnResultCopy->setText(S_.GetText("ResultCopy"));
  btnResultMove->setText(S_.GetText("ResultMove"));
  pnlRun->Start->setText(S_.GetText("ResultRun"));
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
  Menu_->ApplyLanguage();
  pnlResultPreview->ApplyLanguage();
  ResultView_->ProtectedHint = S_.GetText("ProtectedHint");
  pnlRun->Pause->setText(S_.GetText("Pause"));
  pnlRun->Stop->setText(S_.GetText("Stop"));
  lblResult->setText(S_.GetText("LabelResult"));
  lblResultEdit->setText(S_.GetText("LabelResultEdit"));
  CommandView_->SetFailureReasons([this](const TFileOpResult& result) {
    return FailureReasonText(LanguageText(S_), result);
  });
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
  pnlRun->Step->setText(S_.GetText("ResultStep0"));
  AlignButtonColumns();
}

// The button columns beside the tree and beside the command list lie in
// the two halves of the splitter: they are given one width, the widest
// their buttons need.
void TResultPage::AlignButtonColumns() {
  const std::initializer_list<QPushButton*> column = {
      btnResultDelete, btnResultMove, btnResultCopy, btnResultSaveAs, btnResultSaveResult,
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
  Files_->SetSearch({});
  pnlSearchSummary->Clear();
  ShowTotalSize();
}

void TResultPage::ShowNewResult() {
  ApplyGroupOrder();
  ApplyFilter();
  trvResult->expandAll();
  if (Result_.GroupCount() > 0) trvResult->setCurrentIndex(ResultView_->index(0, 0));
}


void TResultPage::EnableResultControls(bool enabled) {
  if (enabled) {
    pnlRun->Pause->Tag = 0;
    pnlRun->Stop->Tag = 0;
  }
  pnlRun->Start->setEnabled(enabled);
  pnlRun->Pause->setEnabled(!enabled);
  pnlRun->Stop->setEnabled(!enabled);
  for (QWidget* w : std::initializer_list<QWidget*>{btnResultCancel, btnResultCancelAll,
                                                    btnResultCopy, btnResultMove,
                                                    btnResultDelete, btnResultAutoSelect,
                                                    btnResultOpenResult, btnResultLink,
                                                    btnResultClone, btnResultUndo})
    w->setEnabled(enabled);
  ResultControlsEnabled_ = enabled;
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
