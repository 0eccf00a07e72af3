/*
 * Lets the user choose which files of the result get delete commands, and adds those commands to
 * the command list. The constructor builds and connects the widgets, and ApplyLanguage gives them
 * their texts. The preferred folders and the chain of criteria live in vectors; their list widgets
 * only show them and are filled anew after each change, so a row number is also the index into the
 * vector. OK has FilesToMark turn the checked radio button into a list of files, asks before
 * taking those the filter hides, then adds the deletes and closes the dialog.
 */
#include "results/widgets/MarkingDialog.h"

#include "diverse/widgets/ShownPath.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/Mnemonics.h"
#include "diverse/widgets/TypedPath.h"
#include "diverse/widgets/WindowServices.h"
#include "results/AutoMark.h"
#include "results/Commands.h"


TMarkingDialog::TMarkingDialog(TWindowServices& services, TCommandList& commands,
                               std::vector<std::string> searchFolders, std::function<void()> afterMarking,
                               QWidget* parent)
    : QDialog(parent),
      S_(services),
      Commands_(commands),
      SearchFolders_(std::move(searchFolders)),
      AfterMarking_(std::move(afterMarking)) {
  setObjectName("frmFilterResult");
  // Made in tab order, which follows the layout from the top: the choices,
  // the folder with its picker and menu, the buttons.
  rbtAllWithoutOne = Make<QRadioButton>(this, "rbtAllWithoutOne");
  rbtAllDir = Make<QRadioButton>(this, "rbtAllDir");
  edtDir = Make<QLineEdit>(this, "edtDir");
  // Room for a usual path.
  edtDir->setMinimumWidth(edtDir->fontMetrics().averageCharWidth() * 36);
  btnDirSel = Make<QToolButton>(this, "btnDirSel");
  btnDirSel->setText(">>");
  // Tab reaches the button, but a click on it leaves the keyboard focus where it was. The same
  // holds for btnDirMenu.
  btnDirSel->setFocusPolicy(Qt::TabFocus);
  btnDirMenu = Make<QToolButton>(this, "btnDirMenu");
  btnDirMenu->setText(">");
  btnDirMenu->setFocusPolicy(Qt::TabFocus);
  cbxSubDir = Make<QCheckBox>(this, "cbxSubDir");
  rbtKeepDir = Make<QRadioButton>(this, "rbtKeepDir");
  rbtKeepNewest = Make<QRadioButton>(this, "rbtKeepNewest");
  rbtKeepOldest = Make<QRadioButton>(this, "rbtKeepOldest");
  rbtKeepShortest = Make<QRadioButton>(this, "rbtKeepShortest");
  rbtKeepLargestDimensions = Make<QRadioButton>(this, "rbtKeepLargestDimensions");
  rbtKeepLargestFile = Make<QRadioButton>(this, "rbtKeepLargestFile");
  rbtKeepPreferred = Make<QRadioButton>(this, "rbtKeepPreferred");
  lbxKeepFolders = Make<QListWidget>(this, "lbxKeepFolders");
  // About six lines high at most, so a long list scrolls instead of stretching the dialog: with a
  // font 16 pixels high the limit is 96.
  lbxKeepFolders->setMaximumHeight(lbxKeepFolders->fontMetrics().height() * 6);
  btnKeepAdd = Button(this, "btnKeepAdd");
  btnKeepRemove = Button(this, "btnKeepRemove");
  btnKeepUp = Button(this, "btnKeepUp");
  rbtKeepChain = Make<QRadioButton>(this, "rbtKeepChain");
  lbxKeepChain = Make<QListWidget>(this, "lbxKeepChain");
  lbxKeepChain->setMaximumHeight(lbxKeepChain->fontMetrics().height() * 6);
  btnChainAdd = Button(this, "btnChainAdd");
  mnuChainAdd = new QMenu(this);
  mnuChainAdd->setObjectName("mnuChainAdd");
  // The actions have no text yet; ApplyLanguage sets it, here and again after a change of
  // language.
  actChainFolder = mnuChainAdd->addAction(QString());
  actChainNewest = mnuChainAdd->addAction(QString());
  actChainOldest = mnuChainAdd->addAction(QString());
  actChainShortest = mnuChainAdd->addAction(QString());
  actChainLargestDimensions = mnuChainAdd->addAction(QString());
  actChainLargestFile = mnuChainAdd->addAction(QString());
  btnChainAdd->setMenu(mnuChainAdd);
  btnChainRemove = Button(this, "btnChainRemove");
  btnChainUp = Button(this, "btnChainUp");
  btnOk = Button(this, "btnOk");
  // Enter presses OK unless another button has the focus.
  btnOk->setDefault(true);
  btnCancel = Button(this, "btnCancel");
  mnuPath = new QMenu(this);
  mnuPath->setObjectName("mnuPath");

  auto* column = new QVBoxLayout(this);
  column->addWidget(rbtAllWithoutOne);
  column->addWidget(rbtAllDir);
  auto* folder = new QHBoxLayout;
  folder->setSpacing(0);
  folder->addWidget(edtDir, 1);
  folder->addSpacing(2);
  folder->addWidget(btnDirSel);
  folder->addWidget(btnDirMenu);
  column->addLayout(folder);
  column->addWidget(cbxSubDir);
  // The keep rules.
  column->addWidget(rbtKeepDir);
  column->addWidget(rbtKeepNewest);
  column->addWidget(rbtKeepOldest);
  column->addWidget(rbtKeepShortest);
  column->addWidget(rbtKeepLargestDimensions);
  column->addWidget(rbtKeepLargestFile);
  column->addWidget(rbtKeepPreferred);
  auto* preferred = new QGridLayout;
  // The list spans four rows beside three buttons. The empty fourth row takes the spare height,
  // which keeps the buttons together at the top. The chain's grid below is laid out the same way.
  preferred->addWidget(lbxKeepFolders, 0, 0, 4, 1);
  preferred->addWidget(btnKeepAdd, 0, 1);
  preferred->addWidget(btnKeepRemove, 1, 1);
  preferred->addWidget(btnKeepUp, 2, 1);
  preferred->setColumnStretch(0, 1);
  preferred->setRowStretch(3, 1);
  column->addLayout(preferred);
  column->addWidget(rbtKeepChain);
  auto* chain = new QGridLayout;
  chain->addWidget(lbxKeepChain, 0, 0, 4, 1);
  chain->addWidget(btnChainAdd, 0, 1);
  chain->addWidget(btnChainRemove, 1, 1);
  chain->addWidget(btnChainUp, 2, 1);
  chain->setColumnStretch(0, 1);
  chain->setRowStretch(3, 1);
  column->addLayout(chain);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);
  // As high as its contents need; wider for long folders if the user likes.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  connect(btnOk, &QPushButton::clicked, this, Guarded(S_, [this] { btnOkClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDirSel, &QToolButton::clicked, this, Guarded(S_, [this] { btnDirSelClick(); }));
  connect(btnDirMenu, &QToolButton::clicked, this, Guarded(S_, [this] { btnDirMenuClick(); }));
  connect(btnKeepAdd, &QPushButton::clicked, this, Guarded(S_, [this] { btnKeepAddClick(); }));
  connect(btnKeepRemove, &QPushButton::clicked, this, Guarded(S_, [this] { btnKeepRemoveClick(); }));
  connect(btnKeepUp, &QPushButton::clicked, this, Guarded(S_, [this] { btnKeepUpClick(); }));
  connect(btnChainRemove, &QPushButton::clicked, this, Guarded(S_, [this] { btnChainRemoveClick(); }));
  connect(btnChainUp, &QPushButton::clicked, this, Guarded(S_, [this] { btnChainUpClick(); }));
  connect(actChainFolder, &QAction::triggered, this, Guarded(S_, [this] {
            std::string folder = S_.SelectFolder();
            // An empty name means that no folder was chosen, so the chain stays as it is.
            if (folder.empty()) return;
            // Folders are held with a closing slash: "/data/pics" becomes "/data/pics/", while "/"
            // stays. One folder picked twice thus gives equal criteria, which AddChainCriterion
            // relies on to find a duplicate.
            if (folder.back() != '/') folder += '/';
            AddChainCriterion({TKeepCriterionKind::InFolder, folder});
          }));
  connect(actChainNewest, &QAction::triggered, this,
          Guarded(S_, [this] { AddChainCriterion({TKeepCriterionKind::Newest, {}}); }));
  connect(actChainOldest, &QAction::triggered, this,
          Guarded(S_, [this] { AddChainCriterion({TKeepCriterionKind::Oldest, {}}); }));
  connect(actChainShortest, &QAction::triggered, this,
          Guarded(S_, [this] { AddChainCriterion({TKeepCriterionKind::ShortestPath, {}}); }));
  connect(actChainLargestDimensions, &QAction::triggered, this,
          Guarded(S_, [this] { AddChainCriterion({TKeepCriterionKind::LargestDimensions, {}}); }));
  connect(actChainLargestFile, &QAction::triggered, this,
          Guarded(S_, [this] { AddChainCriterion({TKeepCriterionKind::LargestFile, {}}); }));
  connect(edtDir, &QLineEdit::textChanged, this, [this] {
    // edtDirChange: the folder is for one of the two choices that use it.
    if (!rbtKeepDir->isChecked()) rbtAllDir->setChecked(true);
    // The bytes count only while the field shows exactly them. Once the user edits the text they
    // are dropped, and FilesToMark reads the field instead.
    if (DisplayPath(DirBytes_) != edtDir->text()) DirBytes_.clear();
  });

  // Comes after all widgets and menu actions are made, since it sets a text on nearly each of
  // them.
  ApplyLanguage();
  // One box serves both the marking of a folder and the keep rules; the chain does not look at it.
  cbxSubDir->setChecked(true);
  rbtAllWithoutOne->setChecked(true);
  FillPathMenu();
  rbtAllWithoutOne->setFocus();
}

void TMarkingDialog::ApplyLanguage() {
  setWindowTitle(S_.GetText("AutomaticMarkerFormCaption"));
  btnOk->setText(S_.GetText("ButtonOK"));
  btnCancel->setText(S_.GetText("ButtonCancel"));
  rbtAllWithoutOne->setText(S_.GetText("AutomaticMarkerAllWithoutOne"));
  rbtAllDir->setText(S_.GetText("AutomaticMarkerAllDir"));
  cbxSubDir->setText(S_.GetText("AutomaticMarkerSubDir"));
  rbtKeepNewest->setText(S_.GetText("AutomaticMarkerKeepNewest"));
  rbtKeepOldest->setText(S_.GetText("AutomaticMarkerKeepOldest"));
  rbtKeepShortest->setText(S_.GetText("AutomaticMarkerKeepShortest"));
  rbtKeepLargestDimensions->setText(S_.GetText("AutomaticMarkerKeepLargestDimensions"));
  rbtKeepLargestFile->setText(S_.GetText("AutomaticMarkerKeepLargestFile"));
  rbtKeepDir->setText(S_.GetText("AutomaticMarkerKeepInDir"));
  rbtKeepPreferred->setText(S_.GetText("AutomaticMarkerKeepPreferred"));
  btnKeepAdd->setText(S_.GetText("AutomaticMarkerKeepAdd"));
  btnKeepRemove->setText(S_.GetText("AutomaticMarkerKeepRemove"));
  btnKeepUp->setText(S_.GetText("AutomaticMarkerKeepUp"));
  rbtKeepChain->setText(S_.GetText("AutomaticMarkerKeepChain"));
  btnChainAdd->setText(S_.GetText("AutomaticMarkerChainAdd"));
  btnChainRemove->setText(S_.GetText("AutomaticMarkerChainRemove"));
  btnChainUp->setText(S_.GetText("AutomaticMarkerChainUp"));
  actChainFolder->setText(S_.GetText("AutomaticMarkerRuleInDirAdd"));
  actChainNewest->setText(S_.GetText("AutomaticMarkerRuleNewest"));
  actChainOldest->setText(S_.GetText("AutomaticMarkerRuleOldest"));
  actChainShortest->setText(S_.GetText("AutomaticMarkerRuleShortest"));
  actChainLargestDimensions->setText(S_.GetText("AutomaticMarkerRuleLargestDimensions"));
  actChainLargestFile->setText(S_.GetText("AutomaticMarkerRuleLargestFile"));
  // The chain's rows are made of translated words, so they are built again. The current row is
  // read before the list is cleared, which keeps the selection.
  ShowKeepChain(lbxKeepChain->currentRow());
  btnDirSel->setToolTip(S_.GetText("DirSelHint"));
  btnDirMenu->setToolTip(S_.GetText("DirMenuHint"));
  // Must follow the texts above: setting a text afterwards would replace one that had been given a
  // mnemonic.
  AddMissingMnemonics(this);
}

// The menu keeps each search folder beside its item, so no "&" is lost.
void TMarkingDialog::FillPathMenu() {
  // Clearing also deletes the actions the menu owns, and their connections with them, so filling
  // it again leaves no old item behind.
  mnuPath->clear();
  for (const std::string& path : SearchFolders_) {
    // Qt takes a single "&" in a menu text as a shortcut mark. Doubled, it is shown as itself:
    // "R&D" is passed as "R&&D" and reads "R&D".
    QAction* item = mnuPath->addAction(DisplayPath(path).replace('&', "&&"));
    // The lambda holds its own copy of the path, so the item does not depend on the loop's
    // reference or on the vector staying unchanged.
    connect(item, &QAction::triggered, this, [this, path] { PathMenuClick(path); });
  }
}

void TMarkingDialog::PathMenuClick(const std::string& path) {
  // Set before the text, because setText runs the textChanged handler at once, and that handler
  // compares the field with these bytes.
  DirBytes_ = path;
  edtDir->setText(DisplayPath(path));
  // Set once more in case the handler found the field's text different and cleared the bytes.
  DirBytes_ = path;
  // The handler does not run when the field already showed this path, so the choice is made here
  // too. With rbtKeepDir checked the folder belongs to that rule, and the choice stays.
  if (!rbtKeepDir->isChecked()) rbtAllDir->setChecked(true);
}

void TMarkingDialog::btnDirSelClick() {
  // Ends as a pick from the menu does: PathMenuClick stores the bytes, shows them and checks the
  // choice that uses them. A cancelled picker changes nothing.
  std::string folder = S_.SelectFolder();
  if (folder.empty()) return;
  if (folder.back() != '/') folder += '/';
  PathMenuClick(folder);
}

void TMarkingDialog::btnDirMenuClick() {
  // Opens just below the button and returns at once; the pick arrives later through the item's
  // triggered signal.
  mnuPath->popup(btnDirMenu->mapToGlobal(QPoint(0, btnDirMenu->height())));
}

// The files the chosen way marks, whether the filter shows them or not.
std::vector<TResultFile*> TMarkingDialog::FilesToMark() {
  // The bytes from the picker or the menu come first, and the field's text is converted back only
  // when there are none.
  const std::string folder = DirBytes_.empty() ? PathFromDisplay(edtDir->text()) : DirBytes_;
  // These three choices have functions of their own and return here. The others are described by a
  // TKeepRule and share FilesKeepingOne.
  if (rbtAllWithoutOne->isChecked()) return FilesAllButFirst(Commands_);
  if (rbtAllDir->isChecked()) return FilesInFolder(Commands_, folder, cbxSubDir->isChecked());
  if (rbtKeepChain->isChecked()) return FilesKeepingByChain(Commands_, Chain_);
  TKeepRule rule;
  rule.WithSubfolders = cbxSubDir->isChecked();
  // The radio buttons exclude each other, so at most one of these tests sets the kind.
  if (rbtKeepNewest->isChecked()) rule.Kind = TKeepRuleKind::Newest;
  if (rbtKeepOldest->isChecked()) rule.Kind = TKeepRuleKind::Oldest;
  if (rbtKeepShortest->isChecked()) rule.Kind = TKeepRuleKind::ShortestPath;
  if (rbtKeepLargestDimensions->isChecked()) rule.Kind = TKeepRuleKind::LargestDimensions;
  if (rbtKeepLargestFile->isChecked()) rule.Kind = TKeepRuleKind::LargestFile;
  if (rbtKeepDir->isChecked()) {
    rule.Kind = TKeepRuleKind::InFolder;
    // An empty field leaves the rule without a folder instead of adding an empty name to it.
    if (!folder.empty()) rule.Folders.push_back(folder);
  }
  if (rbtKeepPreferred->isChecked()) {
    rule.Kind = TKeepRuleKind::PreferredFolders;
    // The order goes along with the folders; btnKeepUpClick is how the user changes it.
    rule.Folders = KeepFolders_;
  }
  return FilesKeepingOne(Commands_, rule);
}

// What the filter hides is marked only when the user says so: the kept
// file of each group is chosen among all its files, so marking fewer never
// takes a group's last copy.
void TMarkingDialog::btnOkClick() {
  // Override cursors stack, so each one set must be restored on every way out, the exception's
  // too. That is why both long steps catch, restore and throw on.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TShownSplit split;
  try {
    split = SplitByShown(FilesToMark(), Hidden);
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    throw;
  }
  // Restored before the question below, so that the user does not answer it under a wait cursor.
  QGuiApplication::restoreOverrideCursor();
  std::vector<TResultFile*> files = std::move(split.Shown);
  // The question counts groups, not files. On a no, only the shown files are marked, and the
  // dialog goes on to close all the same.
  if (split.HiddenGroups > 0 &&
      S_.AskYesNo(FormatMessage1(S_.GetCountText("mesMarkingReachesHidden", split.HiddenGroups),
                                    QString::number(split.HiddenGroups))))
    files.insert(files.end(), split.Hidden.begin(), split.Hidden.end());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    Commands_.AddDeletes(files);
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    // Some deletes may have been added before the failure, so the caller's selection and totals
    // are brought up to date here as well. The dialog stays open, as accept is not reached.
    if (AfterMarking_) AfterMarking_();
    throw;
  }
  QGuiApplication::restoreOverrideCursor();
  if (AfterMarking_) AfterMarking_();
  // Reported only after the marking succeeded, and only if the chain was the way chosen; a chain
  // merely edited is not passed on.
  if (rbtKeepChain->isChecked() && ChainUsed) ChainUsed(Chain_);
  accept();
}

void TMarkingDialog::SetKeepChain(TKeepChain chain) {
  // Replaces the whole chain and selects its first row, or none when it is empty. Unlike adding a
  // criterion, this leaves the chosen radio button alone.
  Chain_ = std::move(chain);
  ShowKeepChain(Chain_.empty() ? -1 : 0);
}

void TMarkingDialog::ShowKeepChain(int current) {
  // Clearing drops the selection as well, so each caller says which row is to be current
  // afterwards.
  lbxKeepChain->clear();
  // The menu's texts, without their "&" marks.
  const auto rule = [this](const char* key) { return S_.GetText(key).remove('&'); };
  // One row for each criterion, in order: the remove and up buttons use the list's row as an index
  // into Chain_, so no criterion may be left out here.
  for (const TKeepCriterion& c : Chain_) {
    switch (c.Kind) {
      case TKeepCriterionKind::InFolder:
        // A folder criterion has a text of its own with a place for the path; the menu's text for
        // it only offers to add one.
        lbxKeepChain->addItem(FormatMessage1(S_.GetText("AutomaticMarkerRuleInDir"), ShownPath(c.Folder)));
        break;
      case TKeepCriterionKind::Newest: lbxKeepChain->addItem(rule("AutomaticMarkerRuleNewest")); break;
      case TKeepCriterionKind::Oldest: lbxKeepChain->addItem(rule("AutomaticMarkerRuleOldest")); break;
      case TKeepCriterionKind::ShortestPath: lbxKeepChain->addItem(rule("AutomaticMarkerRuleShortest")); break;
      case TKeepCriterionKind::LargestDimensions:
        lbxKeepChain->addItem(rule("AutomaticMarkerRuleLargestDimensions"));
        break;
      case TKeepCriterionKind::LargestFile: lbxKeepChain->addItem(rule("AutomaticMarkerRuleLargestFile")); break;
    }
  }
  // Any other value, such as -1, leaves no row selected.
  if (current >= 0 && current < lbxKeepChain->count()) lbxKeepChain->setCurrentRow(current);
}

// A criterion already in the chain would break no tie; it is not added twice.
void TMarkingDialog::AddChainCriterion(TKeepCriterion criterion) {
  const auto it = std::find(Chain_.begin(), Chain_.end(), criterion);
  if (it == Chain_.end()) Chain_.push_back(std::move(criterion));
  ShowKeepChain(it == Chain_.end() ? int(Chain_.size()) - 1 : int(it - Chain_.begin()));
  // Working on the chain also chooses it as the way to mark.
  rbtKeepChain->setChecked(true);
}

void TMarkingDialog::btnChainRemoveClick() {
  const int row = lbxKeepChain->currentRow();
  // The row is -1 when nothing is selected.
  if (row < 0 || row >= int(Chain_.size())) return;
  Chain_.erase(Chain_.begin() + row);
  // The row that moves up into the gap is selected, or the new last one: removing row 2 of 3 gives
  // min(2, 1) = 1. Removing the only one gives min(0, -1) = -1, no selection.
  ShowKeepChain(std::min(row, int(Chain_.size()) - 1));
  rbtKeepChain->setChecked(true);
}

void TMarkingDialog::btnChainUpClick() {
  const int row = lbxKeepChain->currentRow();
  // The first row has nothing above it to change places with.
  if (row <= 0 || row >= int(Chain_.size())) return;
  std::swap(Chain_[size_t(row)], Chain_[size_t(row) - 1]);
  // The selection follows the moved criterion, so repeated clicks carry it further up.
  ShowKeepChain(row - 1);
  rbtKeepChain->setChecked(true);
}

void TMarkingDialog::ShowKeepFolders(int current) {
  lbxKeepFolders->clear();
  for (const std::string& folder : KeepFolders_) lbxKeepFolders->addItem(ShownPath(folder));
  // As in ShowKeepChain, a row out of range selects nothing.
  if (current >= 0 && current < lbxKeepFolders->count()) lbxKeepFolders->setCurrentRow(current);
}

void TMarkingDialog::btnKeepAddClick() {
  std::string folder = S_.SelectFolder();
  if (folder.empty()) return;
  // The closing slash makes the search below see the same folder as equal, however the picker
  // returned it.
  if (folder.back() != '/') folder += '/';
  if (std::find(KeepFolders_.begin(), KeepFolders_.end(), folder) == KeepFolders_.end())
    KeepFolders_.push_back(folder);
  ShowKeepFolders(int(KeepFolders_.size()) - 1);
  rbtKeepPreferred->setChecked(true);
}

void TMarkingDialog::btnKeepRemoveClick() {
  const int row = lbxKeepFolders->currentRow();
  if (row < 0 || row >= int(KeepFolders_.size())) return;
  KeepFolders_.erase(KeepFolders_.begin() + row);
  // Selects the next folder, or the last one left, so that several can be removed in a row. The
  // chosen way of marking is not changed.
  ShowKeepFolders(std::min(row, int(KeepFolders_.size()) - 1));
}

void TMarkingDialog::btnKeepUpClick() {
  const int row = lbxKeepFolders->currentRow();
  if (row <= 0 || row >= int(KeepFolders_.size())) return;
  std::swap(KeepFolders_[size_t(row)], KeepFolders_[size_t(row) - 1]);
  // The moved folder stays selected and can be moved up again.
  ShowKeepFolders(row - 1);
}
