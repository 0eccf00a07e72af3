/*
 * Builds the page that shows a result as a tree, lets its lines be filtered, sorted and previewed,
 * and keeps the list of commands given for the files. Result_ and Commands_ are the shared state:
 * Files_ works on them, and ResultView_ and CommandView_ show them. Filtering hides rows in the
 * view and leaves both untouched, so the filter has to be applied again after each model reset.
 * Widgets are made without captions, which ApplyLanguage fills in. The view's layout goes out and
 * comes back as strings through ViewState and PreviewState with their restoring counterparts.
 */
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
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "diverse/widgets/ShownPath.h"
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

// The order in here matters: models are set before their selection models are connected, and
// starting values are given before the signals that would react to them are.
TResultPage::TResultPage(TWindowServices& services, QWidget* parent)
    : QWidget(parent),
      S_(services),
      Files_(std::make_unique<TResultFileActions>(services, Result_, Commands_)) {
  Files_->ResultOpened = [this] {
    pnlSearchSummary->Clear();  // no search made it
    ShowNewResult();
    ShowTotalSize();
  };
  // A changed result needs the same refresh as an opened one; ResultOpened must already be set
  // when it is read here.
  Files_->ResultChanged = Files_->ResultOpened;
  setObjectName("tbsResult");
  auto* page = new QVBoxLayout(this);
  splResultCommands = Make<QSplitter>(this, "spl1");
  splResultCommands->setOrientation(Qt::Vertical);
  // Neither half can be dragged down to nothing, so the tree and the commands both stay reachable.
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
  // The entries are added empty because ApplyLanguage sets their texts by index, which does
  // nothing for an entry that does not exist. The first one added becomes current, and as the box
  // is not connected yet, nothing is sorted by it.
  for (int entry = 0; entry < kSortCount; ++entry) cmbResultSort->addItem(QString());
  lblResultSort->setBuddy(cmbResultSort);
  chkResultDuplicatesOnly = Make<QCheckBox>(pnlResult, "chkResultDuplicatesOnly");
  chkResultPreview = Make<QCheckBox>(pnlResult, "chkResultPreview");
  // Ticked before its toggled signal is connected, so the handler that saves the splitter and
  // refreshes the preview does not run during construction.
  chkResultPreview->setChecked(true);
  splResultPreview = Make<QSplitter>(pnlResult, "splResultPreview");
  splResultPreview->setChildrenCollapsible(false);
  trvResult = Make<TResultTreeView>(splResultPreview, "trvResult");
  lblResult->setBuddy(trvResult);
  ResultView_ = new TResultTreeModel(Result_, this);
  // Setting a model gives a view a new selection model, so this has to come before the connections
  // to trvResult->selectionModel() further down.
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
  // The object name differs from the member's: a lookup by name has to ask for btnResultRemove.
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
  // Gaps are measured in text heights, so they grow with the font the page is made with.
  view->addSpacing(lblResultSort->fontMetrics().height());
  view->addWidget(lblResultSort);
  view->addWidget(cmbResultSort);
  view->addSpacing(lblResultSort->fontMetrics().height());
  view->addWidget(chkResultDuplicatesOnly);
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
  // Starts beside the filter row and spans two rows, so the column runs along the filter and the
  // tree but not along the totals.
  r->addLayout(buttons, 1, 1, 2, 1);
  r->addWidget(lblResultTotalSize, 3, 0);
  pnlSearchSummary = new TSearchSummary(S_, pnlResult);
  r->addWidget(pnlSearchSummary, 4, 0, 1, 2);
  // The tree's row and column take the spare room; the other rows keep their natural height.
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
  // A click on a title sorts by its column (the view does it), and the
  // sort box follows.
  connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder) {
    // Looks the column up backwards through SortColumn. A column without an entry, such as the
    // dimensions or the distance, leaves the box at its last choice.
    for (int entry = 0; entry < kSortCount; ++entry)
      if (SortColumn(entry) == column) {
        // Without this the box would call ApplyGroupOrder and sort a second time for a sort that
        // has just been made.
        const QSignalBlocker quiet(cmbResultSort);
        cmbResultSort->setCurrentIndex(entry);
      }
  });
  connect(chkResultDuplicatesOnly, &QCheckBox::toggled, this,
          Guarded(S_, [this](bool on) { ShowDuplicatesOnly(on); }));
  connect(btnResultSaveResult, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultSaveResultClick(); }));
  connect(btnResultOpenResult, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultOpenResultClick(); }));
  connect(btnResultAutoSelect, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultAutoSelectClick(); }));
  connect(trvResult, &QTreeView::clicked, this, Guarded(S_, [this] { trvResultClick(); }));
  // Slots run in the order they were connected, so FollowTreeSelection is done before
  // UpdatePreview, connected to the same signal below.
  connect(trvResult->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded(S_, [this] { FollowTreeSelection(); }));
  // A double-click anywhere in the tree, on no row as well; it does not
  // fold a group.
  trvResult->setExpandsOnDoubleClick(false);
  // Mouse events reach the viewport and key events the tree itself, hence the filter on both.
  trvResult->viewport()->installEventFilter(this);
  trvResult->installEventFilter(this);
  connect(trvResult->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded(S_, [this] { UpdatePreview(); }));
  // Lines that go (a run, a new search) may take the selection with them;
  // a reset forgets the lines the filter hid.
  connect(ResultView_, &QAbstractItemModel::modelReset, this, Guarded(S_, [this] {
            ApplyFilter();
            UpdatePreview();
          }));
  connect(ResultView_, &QAbstractItemModel::rowsRemoved, this, Guarded(S_, [this] { UpdatePreview(); }));
  connect(chkResultPreview, &QCheckBox::toggled, this, Guarded(S_, [this](bool shown) {
            // The width it had is kept while it is hidden.
            if (!shown) PreviewSplitter_ = splResultPreview->saveState();
            // The state is saved above, before the pane is hidden, because a splitter saved with a
            // hidden child no longer tells the width it had.
            pnlResultPreview->setVisible(shown);
            // Does nothing when the pane was just hidden; when it is shown again, it catches up
            // with selections made in the meantime.
            UpdatePreview();
          }));

  // The tree's context menu: the file's own entries, then the page's
  // commands as its buttons give them.
  Menu_ = new TResultMenu(S_, *this, *ResultView_);
  // ContextMenu is a plain function rather than a signal, so the guard is built and called on the
  // spot; that is why the arguments can be captured by reference.
  trvResult->ContextMenu = [this](const QPoint& pos, bool byKeyboard) {
    Guarded(S_, [&] { Menu_->Popup(pos, byKeyboard); })();
  };
  // The same objects under the page's own names; Menu_ has to exist before they are copied.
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
  // In the flat list, the way to the file the line's group keeps.
  actResultShowKept = mnuResult->addAction(QString());
  actResultShowKept->setObjectName("actResultShowKept");
  connect(actResultShowKept, &QAction::triggered, this, Guarded(S_, [this] { ShowKeptFile(); }));
  connect(mnuResult, &QMenu::aboutToShow, this, [this] {
    // Decided at each opening, because both the kind of list and the selection can change between
    // two openings.
    actResultShowKept->setVisible(ResultView_->DuplicatesOnly() && SelectedFile());
  });

  // EnableResultControls leaves this list enabled, so the click itself has to ask whether commands
  // may be changed now.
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

// The models and views are children of the page, and children are deleted in the base destructor,
// after members such as Result_ and Commands_ are gone. Letting go of the models here keeps a
// dying view from asking them for lines.
TResultPage::~TResultPage() {
  // The views go before the models they show.
  trvResult->setModel(nullptr);
  lbxResultEdit->setModel(nullptr);
}

// Can be called again for another language. Texts come first and measurements after them, since
// column and button widths depend on the words.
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
  chkResultDuplicatesOnly->setText(S_.GetText("ResultDuplicatesOnly"));
  chkResultDuplicatesOnly->setToolTip(S_.GetText("ResultDuplicatesOnlyHint"));
  actResultShowKept->setText(S_.GetText("ResultShowKept"));
  Menu_->ApplyLanguage();
  pnlResultPreview->ApplyLanguage();
  // The model hands out these hints itself, so it is given the texts rather than a widget.
  ResultView_->ProtectedHint = S_.GetText("ProtectedHint");
  ResultView_->FirstFileHint = S_.GetText("FirstFileHint");
  pnlRun->Pause->setText(S_.GetText("Pause"));
  pnlRun->Stop->setText(S_.GetText("Stop"));
  // The same choice is made in ShowNewResult, because the label depends on the result as well as
  // on the language.
  lblResult->setText(S_.GetText(ResultView_->HasPictures() ? "LabelResultPictures" : "LabelResult"));
  lblResultEdit->setText(S_.GetText("LabelResultEdit"));
  // The reason is put into words when the model asks for it, with the language text fetched at
  // that moment.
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
  cmbResultSort->setItemText(kByName, S_.GetText("ResultSortName"));
  cmbResultSort->setItemText(kByFolder, S_.GetText("ResultSortFolder"));
  cmbResultSort->setItemText(kByModified, S_.GetText("ResultSortModified"));
  cmbResultSort->setItemText(kByKept, S_.GetText("ResultSortKept"));
  QStringList titles;
  // One empty title per column first, so that the lines below can fill them by column constant, in
  // whatever order the columns have; a column left out would simply have an empty title.
  for (int column = 0; column < TResultTreeModel::ColumnCount; ++column) titles << QString();
  titles[TResultTreeModel::NameColumn] = S_.GetText("ColumnName");
  titles[TResultTreeModel::FolderColumn] = S_.GetText("ColumnFolder");
  titles[TResultTreeModel::KeptColumn] = S_.GetText("ColumnKept");
  titles[TResultTreeModel::SizeColumn] = S_.GetText("ColumnSize");
  titles[TResultTreeModel::ModifiedColumn] = S_.GetText("ColumnModified");
  titles[TResultTreeModel::FilesColumn] = S_.GetText("ColumnFiles");
  titles[TResultTreeModel::WastedColumn] = S_.GetText("ColumnWasted");
  titles[TResultTreeModel::DimensionsColumn] = S_.GetText("ColumnDimensions");
  titles[TResultTreeModel::DistanceColumn] = S_.GetText("ColumnDistance");
  ResultView_->SetHeaders(titles);
  // Once, before any widths the user chose are restored.
  if (!ColumnsFitted_) {
    // Set once and not cleared here, so a later change of language does not throw away the widths
    // the user chose.
    ColumnsFitted_ = true;
    trvResult->FitColumns();
  }
  // Unlike the fitting above this runs at every change of language, as the titles' lengths change
  // with it.
  trvResult->WidenForTitles();
  pnlRun->Step->setText(S_.GetText("ResultStep0"));
  // Last, because the buttons' size hints follow from the captions set above.
  AlignButtonColumns();
}

// The button columns beside the tree and beside the command list lie in
// the two halves of the splitter: they are given one width, the widest
// their buttons need.
void TResultPage::AlignButtonColumns() {
  // Automatic marking is left out, as it stands in the row above the tree and not in a column.
  const std::initializer_list<QPushButton*> column = {
      btnResultDelete, btnResultMove, btnResultCopy, btnResultSaveAs, btnResultSaveResult,
      btnResultOpenResult, btnResultCancel, btnResultCancelAll, btnResultLink, btnResultClone,
      btnResultUndo};
  int width = 0;
  // Size hints do not take the minimum width into account, so the column can become narrower again
  // after a change to shorter captions. With hints of 90, 120 and 75 all the buttons get 120.
  for (QPushButton* b : column) width = std::max(width, b->sizeHint().width());
  for (QPushButton* b : column) b->setMinimumWidth(width);
}

// The alignment is queued so that it runs once the event has been dealt with; with the page as its
// context it is dropped if the page is destroyed first.
void TResultPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // After the buttons have taken in the new font.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    QMetaObject::invokeMethod(this, [this] { AlignButtonColumns(); }, Qt::QueuedConnection);
}

// False when the translated pattern cannot be formatted. The exception comes before setText, so
// the label keeps its former text, and the failure is reported here rather than passed on.
bool TResultPage::ShowTotalSize() {
  try {
    lblResultTotalSize->setText(FormatTotalSize(S_.GetText("LabelTotalSize"), Result_.Totals(), IsolatedLeftToRight));
    return true;
  } catch (const EFormatError& e) {
    S_.ReportFailure(e);
    return false;
  }
}

// The leading :: reaches the free function, which this member of the same name would otherwise
// hide. The totals are shown last, when the result they are taken from is already empty.
void TResultPage::ClearResult() {
  ::ClearResult(Result_, Commands_);
  Files_->SetSearch({});
  pnlSearchSummary->Clear();
  ShowTotalSize();
}

// Sorting comes first, so that the line made current at the end is the first in the order shown.
// Opening all groups comes before the filter, which then hides what does not match.
void TResultPage::ShowNewResult() {
  ApplyGroupOrder();
  trvResult->expandAll();
  ApplyFilter();
  trvResult->FitNameColumn();
  trvResult->ShowPictureColumns();
  lblResult->setText(S_.GetText(ResultView_->HasPictures() ? "LabelResultPictures" : "LabelResult"));
  // Making a line current also selects it, so the selection handlers and with them the preview
  // follow from here. An empty result has no line to choose.
  if (ResultView_->rowCount() > 0) trvResult->setCurrentIndex(ResultView_->index(0, 0));
}


// Pause and Stop are enabled exactly when Start is not. The filter, the sort box, the preview and
// the two save buttons are not in the list, so they stay usable while the rest is disabled.
void TResultPage::EnableResultControls(bool enabled) {
  if (enabled) {
    // The tags go back to 0 when the controls are enabled; disabling them leaves the tags as they
    // are.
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
  // For the command list, which is not disabled and can still be scrolled; its click handler reads
  // this flag.
  ResultControlsEnabled_ = enabled;
}

// The size entry falls under default, as does the index -1 of a box without a choice. Entries must
// map to different columns: the header's handler searches this mapping backwards without stopping
// at the first match, so of two entries with one column the later would win.
int TResultPage::SortColumn(int entry) {
  switch (entry) {
    case kByWasted: return TResultTreeModel::WastedColumn;
    case kByFiles: return TResultTreeModel::FilesColumn;
    case kByName: return TResultTreeModel::NameColumn;
    case kByFolder: return TResultTreeModel::FolderColumn;
    case kByModified: return TResultTreeModel::ModifiedColumn;
    case kByKept: return TResultTreeModel::KeptColumn;
    default: return TResultTreeModel::SizeColumn;
  }
}

void TResultPage::ApplyGroupOrder() {
  const int column = SortColumn(cmbResultSort->currentIndex());
  const QHeaderView* header = trvResult->header();
  // A column that is already sorted keeps its direction, so sorting a new result does not turn the
  // user's order round. With the indicator on size, ascending, the size entry stays ascending,
  // while the name entry starts with InitialOrder of its column.
  const Qt::SortOrder order = header->sortIndicatorSection() == column ? header->sortIndicatorOrder()
                                                                       : TResultTreeModel::InitialOrder(column);
  // Sorts even when column and order are unchanged, which a newly filled model needs.
  trvResult->sortByColumn(column, order);
}

// Files whose path as shown does not hold the text are hidden, and groups
// left with none; a group that shows again comes up open. Commands are
// not touched. Letter case is ignored, and Turkish dotted İ and dotless ı
// count as i, so "indir" finds "İndirilenler" and "ILIK" finds "ılık".
namespace {
// Needed because comparing without letter case does not treat these two letters as i. One
// character replaces one character in the by-value copy, so the caller's text stays as it was.
QString DotsOffI(QString text) {
  return text.replace(QChar(0x130), QLatin1Char('i')).replace(QChar(0x131), QLatin1Char('i'));
}

// Prepares the typed text once for a pass over many files. "ILIK" holds an I, so HasI_ is true and
// the path "ılık" is compared as "ilik", which matches without regard to case. For "foto" paths
// are compared as they are, since changing an i in them could not alter the answer.
class TPathFilter {
 public:
  explicit TPathFilter(const QString& typed)
      : Text_(DotsOffI(typed)), HasI_(Text_.contains(QLatin1Char('i'), Qt::CaseInsensitive)) {}
  bool Shows(const TResultFile* file) const {
    // Answered before the shown path is built, which spares that work for each file when no filter
    // is typed.
    if (Text_.isEmpty()) return true;
    const QString path = DisplayPath(file->Path);
    return (HasI_ ? DotsOffI(path) : path).contains(Text_, Qt::CaseInsensitive);
  }

 private:
  // Declared before HasI_, whose initializer reads it: members are initialized in the order of
  // declaration.
  QString Text_;
  bool HasI_;  // only then can a dotted or dotless i of the path matter
};
}  // namespace

// For a single file; it prepares the filter anew at each call, so a loop should keep one
// TPathFilter as ApplyFilter does.
bool TResultPage::FilterShows(const TResultFile* file) const {
  return TPathFilter(edtResultFilter->text()).Shows(file);
}

void TResultPage::ApplyFilter() {
  const TPathFilter filter(edtResultFilter->text());
  const auto shows = [&filter](const TResultFile* file) { return filter.Shows(file); };
  // The tree is repainted once at the end instead of after each row; both ways out have to switch
  // updates on again.
  trvResult->setUpdatesEnabled(false);
  // In the flat list the files are top-level rows, so there are no groups to hide or open.
  if (ResultView_->DuplicatesOnly()) {
    for (int r = 0; r < ResultView_->rowCount(); ++r) {
      const bool shown = shows(ResultView_->FileAt(ResultView_->index(r, 0)));
      // Hidden and shown being equal means the row is in the wrong state, for instance not hidden
      // and not to be shown. Rows that are already right are not touched.
      if (trvResult->isRowHidden(r, {}) == shown) trvResult->setRowHidden(r, {}, !shown);
    }
    trvResult->setUpdatesEnabled(true);
    return;
  }
  for (int g = 0; g < ResultView_->rowCount(); ++g) {
    const QModelIndex groupIndex = ResultView_->index(g, 0);
    const int files = ResultView_->rowCount(groupIndex);
    bool anyShown = false;
    for (int f = 0; f < files; ++f) {
      const bool shown = shows(ResultView_->FileAt(ResultView_->index(f, 0, groupIndex)));
      if (trvResult->isRowHidden(f, groupIndex) == shown) trvResult->setRowHidden(f, groupIndex, !shown);
      anyShown = anyShown || shown;
    }
    // The same test for the group: hidden although a file matches, or visible although none does.
    // A group without files counts as having no match.
    if (trvResult->isRowHidden(g, {}) == anyShown) {
      // Reached just when the group's visibility changes, so a group the user has folded stays
      // folded for as long as it stays visible.
      trvResult->setRowHidden(g, {}, !anyShown);
      // Opening all the groups passes over hidden ones.
      if (anyShown) trvResult->setExpanded(groupIndex, true);
    }
  }
  trvResult->setUpdatesEnabled(true);
}

// Serves both the check box and callers in code. When the box disagrees it is switched first, and
// its toggled signal calls this again to do the work, so box and model cannot drift apart.
void TResultPage::ShowDuplicatesOnly(bool on) {
  if (chkResultDuplicatesOnly->isChecked() != on) {
    chkResultDuplicatesOnly->setChecked(on);  // comes back here
    return;
  }
  if (ResultView_->DuplicatesOnly() == on) return;
  // The files are remembered rather than their indexes, because the reset makes indexes invalid
  // while the files themselves stay.
  const std::vector<TResultFile*> selected = SelectedFiles();
  const TResultFile* current = SelectedFile();
  trvResult->SetDuplicatesOnly(on);  // the model's reset applies the filter
  trvResult->expandAll();
  QItemSelection lines;
  for (const TResultFile* file : selected)
    if (const QModelIndex line = ResultView_->FileIndex(file); line.isValid()) lines.select(line, line);
  const QModelIndex now = ResultView_->FileIndex(current);
  // NoUpdate moves the current line without touching the selection, which the next step replaces
  // as a whole. Files without a line in the new view have dropped out of it.
  if (now.isValid()) trvResult->selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
  trvResult->selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (now.isValid()) trvResult->scrollTo(now);
  // Called directly, since the selection model sends no signal when the selection comes out
  // unchanged.
  UpdatePreview();
}

void TResultPage::ShowKeptFile() {
  const TResultFile* file = SelectedFile();
  if (!file || !file->Group) return;
  // Found through the file's group before the view changes, as the switch below may change what is
  // selected.
  const TResultFile* kept = TResultTreeModel::FirstFile(*file->Group);
  ShowDuplicatesOnly(false);
  // Looked up after the switch, because an index taken from the flat list would not be valid in
  // the grouped tree.
  const QModelIndex line = ResultView_->FileIndex(kept);
  if (!line.isValid()) return;
  trvResult->setCurrentIndex(line);
  trvResult->scrollTo(line);
}

// "v2:" the sort box's entry, the sort column, its order ("a" or "d"),
// flags ("f" the flat list, "k" its kept column hidden), the header's own
// state. The older form was the entry and the header's state of five
// columns (path, files, wasted, size, modified).
QString TResultPage::ViewState() const {
  QString flags;
  if (ResultView_->DuplicatesOnly()) flags += 'f';
  if (trvResult->KeptColumnHidden()) flags += 'k';
  // The column is saved besides the box's entry because a click on a title can sort by a column
  // the box does not offer.
  const QHeaderView* header = trvResult->header();
  // For example "v2:1:6:d:f:" and then the header's state: entry 1, column 6, descending, flat
  // list. Without flags the fifth part is empty but still counted, and Base64 has no colon, so
  // splitting gives six parts.
  return QString("v2:%1:%2:%3:%4:")
             .arg(cmbResultSort->currentIndex())
             .arg(header->sortIndicatorSection())
             .arg(header->sortIndicatorOrder() == Qt::AscendingOrder ? "a" : "d", flags) +
         QString::fromLatin1(header->saveState().toBase64());
}

// Text that fits neither form is ignored and the view stays as it is; an empty string, for one,
// splits into a single part.
void TResultPage::RestoreViewState(const QString& state) {
  const QStringList parts = state.split(':');
  if (parts.size() == 6 && parts[0] == "v2") {
    // toInt gives 0 for text that is no number, and 0 is a valid entry and column, so success has
    // to be checked separately.
    bool isNumber = false, isColumn = false;
    const int entry = parts[1].toInt(&isNumber);
    const int column = parts[2].toInt(&isColumn);
    trvResult->SetKeptColumnHidden(parts[4].contains('k'));
    // Before the header's state, so that the model's reset is over when the widths are put back.
    ShowDuplicatesOnly(parts[4].contains('f'));
    trvResult->RestoreHeader(QByteArray::fromBase64(parts[5].toLatin1()));
    if (isNumber && entry >= 0 && entry < kSortCount) {
      // Unblocked, the box would sort by its own column here, before the saved column and order
      // are applied.
      const QSignalBlocker quiet(cmbResultSort);
      cmbResultSort->setCurrentIndex(entry);
    }
    // Sorting comes after the header is restored and brings the lines in line with the saved
    // order. A column that is no number or out of range falls back to the box's entry.
    if (isColumn && column >= 0 && column < TResultTreeModel::ColumnCount)
      trvResult->sortByColumn(column, parts[3] == "a" ? Qt::AscendingOrder : Qt::DescendingOrder);
    else ApplyGroupOrder();
    return;
  }
  if (parts.size() != 2) return;
  // The older form: its widths read through a header of its five columns.
  QStandardItemModel five(0, 5);
  QHeaderView old(Qt::Horizontal);
  old.setModel(&five);
  // The state describes five sections, so a temporary header with as many reads it; if that fails,
  // the present widths are left alone.
  if (old.restoreState(QByteArray::fromBase64(parts[1].toLatin1()))) {
    QHeaderView* header = trvResult->header();
    // Indexed by the old column. Old column 3, for instance, gives its width to SizeColumn; the
    // old path column has no single successor, so its -1 is never used and the loop starts at 1.
    const int now[] = {-1, TResultTreeModel::FilesColumn, TResultTreeModel::WastedColumn,
                       TResultTreeModel::SizeColumn, TResultTreeModel::ModifiedColumn};
    for (int column = 1; column < 5; ++column) header->resizeSection(now[column], old.sectionSize(column));
    trvResult->KeepFolderRoom();
  }
  bool isNumber = false;
  const int entry = parts[0].toInt(&isNumber);
  if (isNumber && entry >= 0 && entry < 3) cmbResultSort->setCurrentIndex(entry);
  // Setting the box above sorts by itself if its entry changes; this call covers an entry that was
  // already current or was not accepted.
  ApplyGroupOrder();
}

// ---- preview ----

// Costs what is selected, never the whole result: more than two lines
// are not looked into.
void TResultPage::UpdatePreview() {
  // While the pane is hidden no selection is looked into; showing it again calls this.
  if (!chkResultPreview->isChecked()) return;
  std::vector<std::string> paths;
  if (trvResult->selectionModel()->selectedRows().size() <= 2) {
    const std::vector<TResultFile*> files = SelectedFiles();
    // Files are counted as well as lines, and more than two leave paths empty.
    if (files.size() <= 2)
      for (const TResultFile* file : files) paths.push_back(file->Path);
  }
  // Called with an empty list too, so the pane learns that nothing is selected, or too much.
  pnlResultPreview->ShowFiles(paths);
}

// "1:" or "0:" followed by the splitter's state. While the pane is hidden, the state kept at the
// moment of hiding is used, because the present one lacks its width.
QString TResultPage::PreviewState() const {
  const bool shown = chkResultPreview->isChecked();
  return QString(shown ? "1" : "0") + ":" +
         QString::fromLatin1((shown ? splResultPreview->saveState() : PreviewSplitter_).toBase64());
}

// The width is put back while the pane still shows, as it does when the
// page is made.
void TResultPage::RestorePreviewState(const QString& state) {
  const int colon = state.indexOf(':');
  // Without a colon nothing is restored, neither the width nor the tick.
  if (colon < 0) return;
  splResultPreview->restoreState(QByteArray::fromBase64(state.mid(colon + 1).toLatin1()));
  const QString shown = state.left(colon);
  // Unticking runs the toggled handler, which keeps the width just restored in PreviewSplitter_;
  // so PreviewState can give it out again even if the pane is not shown in between.
  if (shown == "0" || shown == "1") chkResultPreview->setChecked(shown == "1");
}
