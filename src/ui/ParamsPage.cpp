/*
 * Lets the user choose what to search: folders with roles, a size limit and a kind of search. The
 * controls themselves hold the state: CurrentParams gathers folders, size and unit from them, and
 * ApplyParams puts a parsed update back, both for the parameters kept in the settings and for
 * parameter files. The kind of search takes neither path; it goes straight to the settings as a
 * short text and comes back through ShowStoredSearchKind. Folders from the tree, a drop, the typed
 * field or the clipboard all end in AddFolder, which decides and tells the user the outcome.
 * CaptionChanged tells the window which parameter file the page now shows, or with an empty name
 * that it shows none.
 */
#include "ui/ParamsPage.h"

#include "diverse/widgets/ShownPath.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/stat.h>

#include "diverse/Diverse.h"
#include "diverse/PathParts.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/TypedPath.h"
#include "diverse/widgets/WindowServices.h"
#include "search/Search.h"
#include "settings/Settings.h"
#include "ui/FolderRoleMenu.h"
#include "ui/PlatformWidgets.h"
#include "ui/ProgressStrip.h"

namespace {
// The size field. A text that is not a number, a blank one included, reads
// as 0: the value follows the text as it is typed, so the search and the
// saved parameters never use a limit the field no longer shows.
class TSizeSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // QSpinBox by itself rates an empty text as unfinished and keeps the former value behind it.
  // Accepting blanks makes the value follow the text at once.
  QValidator::State validate(QString& input, int& pos) const override {
    if (input.trimmed().isEmpty()) return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
  }
  int valueFromText(const QString& text) const override {
    const int value = MinSizeFromText(text.trimmed().toStdString());
    // The parsed number may lie outside the field's range; the spin box expects a value within it.
    return std::clamp(value, minimum(), maximum());
  }
};
}  // namespace

// Controls are made first, as the connections, event filters, tab order and drag hooks further
// down use their pointers. The captions stay empty until ApplyLanguage runs.
TParamsPage::TParamsPage(TWindowServices& services, TSettings& settings, QWidget* parent)
    : QWidget(parent), S_(services), Settings_(settings) {
  setObjectName("tbsOption");
  auto* page = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  pnlOption = Make<QWidget>(this, "pnlOption");
  pnlParamCommand = Make<QWidget>(this, "pnlParamCommand");
  top->addWidget(pnlOption, 1);
  top->addWidget(pnlParamCommand);
  page->addLayout(top, 1);

  // The folder list on the left, the folder tree with its drive box on the
  // right, "<" and ">" between them; the size row below. Both lists grow.
  auto* o = new QGridLayout(pnlOption);
  o->setContentsMargins(0, 0, 0, 0);
  lblPathFind = Make<QLabel>(pnlOption, "lblPathFind");
  lbxPathFind = Make<TPathListBox>(pnlOption, "lbxPathFind");
  // As buddy of the label, the list gets the focus when the label's shortcut key is pressed.
  lblPathFind->setBuddy(lbxPathFind);
  RoleMenu = new TFolderRoleMenu(S_, *lbxPathFind);
  RoleMenu->Changed = [this] { ResetCaption(); };
  btnAddDir = Button<TSignButton>(pnlOption, "btnAddDir", "<");
  btnDelDir = Button<TSignButton>(pnlOption, "btnDelDir", ">");
  cmbDrive = Make<TDriveCombo>(pnlOption, "cmbDrive");
  trvDir = Make<TShellTreeView>(pnlOption, "trvDir");
  o->addWidget(lblPathFind, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
  o->addWidget(cmbDrive, 0, 2);
  o->addWidget(lbxPathFind, 1, 0);
  auto* arrows = new QVBoxLayout;
  // The stretches 1 above and 3 below share the spare height: of 100 spare pixels, 25 go above the
  // two buttons and 75 below.
  arrows->addStretch(1);
  arrows->addWidget(btnAddDir);
  arrows->addWidget(btnDelDir);
  arrows->addStretch(3);
  o->addLayout(arrows, 1, 1);
  o->addWidget(trvDir, 1, 2);
  edtPathFind = Make<THintedEdit>(pnlOption, "edtPathFind");
  edtPathFind->setClearButtonEnabled(true);
  o->addWidget(edtPathFind, 2, 0);
  o->setColumnStretch(0, 1);
  o->setColumnStretch(2, 1);
  o->setRowStretch(1, 1);

  auto* sizeRow = new QHBoxLayout;
  lblMinSize = Make<QLabel>(pnlOption, "lblMinSize");
  edtMinSize = Make<TSizeSpinBox>(pnlOption, "edtMinSize");
  edtMinSize->setRange(0, 0);
  lblMinSize->setBuddy(edtMinSize);
  cmbMinSizeMetric = Make<QComboBox>(pnlOption, "cmbMinSizeMetric");
  // The row number is the unit itself: 0 for bytes, 1 for KB, 2 for MB. CurrentParams, ApplyParams
  // and MinSizeInBytes pass it on as it is, so the order must not change. ApplyLanguage replaces
  // only the texts.
  cmbMinSizeMetric->addItems({"B", "KB", "MB"});
  cmbMinSizeMetric->setCurrentIndex(1);
  sizeRow->addWidget(lblMinSize);
  sizeRow->addWidget(edtMinSize);
  sizeRow->addWidget(cmbMinSizeMetric);
  // The kind of search beside the size.
  rbtSearchIdentical = Make<QRadioButton>(pnlOption, "rbtSearchIdentical");
  rbtSearchSimilar = Make<QRadioButton>(pnlOption, "rbtSearchSimilar");
  lblSimilarity = Make<QLabel>(pnlOption, "lblSimilarity");
  cmbSimilarity = Make<QComboBox>(pnlOption, "cmbSimilarity");
  // One blank row for each level, made here because ApplyLanguage only sets the text of rows that
  // exist.
  for (size_t i = 0; i < std::size(kSimilarityLevels); ++i) cmbSimilarity->addItem(QString());
  lblSimilarity->setBuddy(cmbSimilarity);
  // Measured in characters, so that the gap grows with the font.
  sizeRow->addSpacing(fontMetrics().averageCharWidth() * 3);
  sizeRow->addWidget(rbtSearchIdentical);
  sizeRow->addWidget(rbtSearchSimilar);
  sizeRow->addWidget(lblSimilarity);
  sizeRow->addWidget(cmbSimilarity);
  sizeRow->addStretch(1);
  o->addLayout(sizeRow, 3, 0, 1, 3);

  auto* c = new QVBoxLayout(pnlParamCommand);
  c->setContentsMargins(0, 0, 0, 0);
  btnParamClear = Button(pnlParamCommand, "btnParamClear");
  btnParamOpen = Button(pnlParamCommand, "btnParamOpen");
  btnParamSaveAs = Button(pnlParamCommand, "btnParamSaveAs");
  c->addWidget(btnParamClear);
  c->addWidget(btnParamOpen);
  c->addWidget(btnParamSaveAs);
  c->addStretch(1);

  pnlStep = new TProgressStrip(this, {"pnlStep", "Bevel1", "lblStep", "lblPercent", "pbrFind",
                                      "btnStop", "btnPause", "btnFind"});
  btnAbout = Button(pnlStep, "btnAbout");
  btnHelp = Button(pnlStep, "btnHelp");
  pnlStep->AddLeftButton(btnAbout);
  pnlStep->AddLeftButton(btnHelp);
  page->addWidget(pnlStep);

  connect(btnAddDir, &QPushButton::clicked, this, Guarded(S_, [this] { AddPath(); }));
  connect(btnDelDir, &QPushButton::clicked, this, Guarded(S_, [this] { DeletePath(); }));
  connect(btnParamClear, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnParamClearClick(); }));
  connect(btnParamOpen, &QPushButton::clicked, this, Guarded(S_, [this] { btnParamOpenClick(); }));
  connect(btnParamSaveAs, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnParamSaveAsClick(); }));
  // Listens to the text, not the value: going from "0" to a blank field leaves the value at 0 but
  // still changes what is shown. The signal also comes when setValue changes the text, so
  // ApplyParams can reset the caption through it.
  connect(edtMinSize, &QSpinBox::textChanged, this, Guarded(S_, [this] { ResetCaption(); }));
  // The activated signal comes only from the user's choice; setCurrentIndex in ApplyParams does
  // not cause it.
  connect(cmbMinSizeMetric, &QComboBox::activated, this, Guarded(S_, [this] { ResetCaption(); }));
  // The two radio buttons exclude each other, so this one toggles whichever way the choice goes,
  // and one connection is enough.
  connect(rbtSearchSimilar, &QRadioButton::toggled, this, Guarded(S_, [this] { StoreSearchKind(); }));
  connect(cmbSimilarity, &QComboBox::activated, this, Guarded(S_, [this] { StoreSearchKind(); }));
  connect(cmbDrive, &QComboBox::activated, this, Guarded(S_, [this] {
            if (!trvDir->SetRoot(cmbDrive->Drive()))
              S_.ShowError(QStringLiteral("Cannot open the folder '%1'.").arg(cmbDrive->Drive()));
          }));

  // The field is emptied only when the folder was added; a refused text stays there to be
  // corrected.
  connect(edtPathFind, &QLineEdit::returnPressed, this, Guarded(S_, [this] {
            if (AddTypedPath(edtPathFind->text())) edtPathFind->clear();
          }));
  trvDir->installEventFilter(this);
  lbxPathFind->installEventFilter(this);

  // Tab goes through the page as it reads, row by row: the folder list and
  // its field, "<" and ">", the drive box and the tree, the file buttons
  // beside it; then the size row; then the bottom row from the left.
  const QWidget* order[] = {lbxPathFind,    edtPathFind,   btnAddDir,      btnDelDir,
                            cmbDrive,       trvDir,        btnParamClear,  btnParamOpen,
                            btnParamSaveAs, edtMinSize,    cmbMinSizeMetric, rbtSearchIdentical,
                            rbtSearchSimilar, cmbSimilarity, btnAbout,
                            btnHelp,        pnlStep->Stop, pnlStep->Pause, pnlStep->Start};
  // Each call places one widget right after the one before it, so the chain has to be built from
  // front to back.
  for (size_t i = 1; i < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

  // Each of the two lists accepts drags only from the other. The drop itself carries no folder: it
  // acts on the tree's selection or on the list's current row, just as the "<" and ">" buttons do.
  lbxPathFind->Hooks.DragOver = [this](QObject* source) { return source == trvDir; };
  lbxPathFind->Hooks.DragDrop = [this] { AddPath(); };
  trvDir->Hooks.DragOver = [this](QObject* source) {
    return source == lbxPathFind && lbxPathFind->currentRow() >= 0;
  };
  trvDir->Hooks.DragDrop = [this] { DeletePath(); };

  // Runs after the connections, yet stores nothing: the similar button was off and stays off, so
  // it does not toggle, and setting the level by code does not activate the box. The kind kept in
  // the settings survives until ShowStoredSearchKind reads it.
  SetSearchKind(false, kDefaultSimilarity);
  lbxPathFind->KeyDown = [this](int key) {
    // The list stays enabled during a search, so the key has to ask the button whether folders may
    // be removed now.
    if (key == Qt::Key_Delete && btnDelDir->isEnabled()) DeletePath();
  };
}

// Can be called again at each change of language: it replaces texts only, and the chosen rows of
// the unit and level boxes stay.
void TParamsPage::ApplyLanguage() {
  pnlStep->Start->setText(S_.GetText("Find"));
  pnlStep->Pause->setText(S_.GetText("Pause"));
  pnlStep->Stop->setText(S_.GetText("Stop"));
  btnHelp->setText(S_.GetText("Help"));
  btnAbout->setText(S_.GetText("About"));
  lblPathFind->setText(S_.GetText("Path for find"));
  lblMinSize->setText(S_.GetText("FileMinSize"));
  edtPathFind->setPlaceholderText(S_.GetText("PathTypeHint"));
  edtPathFind->setToolTip(edtPathFind->placeholderText());
  // Makes the layout ask for the field's size again, now that the hint has changed.
  edtPathFind->updateGeometry();
  pnlStep->Step->setText(S_.GetText("Step0"));
  btnParamClear->setText(S_.GetText("ParamClear"));
  btnParamOpen->setText(S_.GetText("ParamLoad"));
  btnParamSaveAs->setText(S_.GetText("ParamSaveAs"));
  btnAddDir->setToolTip(S_.GetText("AddDirHint"));
  btnDelDir->setToolTip(S_.GetText("DelDirHint"));
  const QString units[] = {S_.TextOr("UnitBytes", "B"), S_.TextOr("UnitKilobytes", "KB"),
                           S_.TextOr("UnitMegabytes", "MB")};
  for (int i = 0; i < 3; ++i) cmbMinSizeMetric->setItemText(i, units[i]);
  RoleMenu->ApplyLanguage();
  rbtSearchIdentical->setText(S_.GetText("SearchIdentical"));
  rbtSearchSimilar->setText(S_.GetText("SearchSimilar"));
  lblSimilarity->setText(S_.GetText("SimilarityLabel"));
  // Indexed by the value of the level, not by its row in the box. The order must therefore follow
  // the TSimilarity values, while kSimilarityLevels alone sets the order of the rows.
  const char* levels[] = {"SimilarityNearlyTheSame", "SimilarityVeryAlike", "SimilarityAlike",
                          "SimilarityLooselyAlike"};
  for (size_t i = 0; i < std::size(kSimilarityLevels); ++i)
    cmbSimilarity->setItemText(int(i), S_.GetText(levels[int(kSimilarityLevels[i])]));
}

bool TParamsPage::SimilarPictures() const { return rbtSearchSimilar->isChecked(); }

TSimilarity TParamsPage::Similarity() const {
  const int row = cmbSimilarity->currentIndex();
  // The row is -1 when nothing is chosen; that, or a row past the table, gives the default level.
  return row >= 0 && size_t(row) < std::size(kSimilarityLevels) ? kSimilarityLevels[row] : kDefaultSimilarity;
}

void TParamsPage::SetSearchKind(bool similarPictures, TSimilarity level) {
  // The level comes before the button, as checking the similar button may run StoreSearchKind at
  // once, which would otherwise store the former level. A level not in the table leaves the row as
  // it was.
  for (size_t i = 0; i < std::size(kSimilarityLevels); ++i)
    if (kSimilarityLevels[i] == level) cmbSimilarity->setCurrentIndex(int(i));
  (similarPictures ? rbtSearchSimilar : rbtSearchIdentical)->setChecked(true);
  // The identical button's enabled state serves as the sign that parameters may be changed, so
  // setting the kind during a search does not unlock the level box.
  cmbSimilarity->setEnabled(similarPictures && rbtSearchIdentical->isEnabled());
  lblSimilarity->setEnabled(cmbSimilarity->isEnabled());
}

// Writes "identical", or "similar:" followed by the level's name, the form ShowStoredSearchKind
// takes apart again.
void TParamsPage::StoreSearchKind() {
  const bool similar = SimilarPictures();
  cmbSimilarity->setEnabled(similar && rbtSearchIdentical->isEnabled());
  lblSimilarity->setEnabled(cmbSimilarity->isEnabled());
  const QString kind = similar ? QStringLiteral("similar:") + SimilarityName(Similarity()) : QStringLiteral("identical");
  // Showing the stored kind can toggle the button and lead back here; the comparison keeps that
  // from writing the same text again.
  if (kind != Settings_.SearchKind()) Settings_.SetSearchKind(kind);
}

// The folder list, the tree and the drive box are not disabled, so they can still be looked
// through; only dragging between them is stopped. AddPath and DeletePath do not check this
// themselves: the keys and the paste ask the buttons disabled here.
void TParamsPage::EnableParamControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddDir, btnDelDir, edtPathFind,
                                                    cmbMinSizeMetric, edtMinSize, btnParamClear,
                                                    btnParamOpen, rbtSearchIdentical, rbtSearchSimilar})
    w->setEnabled(enabled);
  cmbSimilarity->setEnabled(enabled && SimilarPictures());
  lblSimilarity->setEnabled(cmbSimilarity->isEnabled());
  btnParamSaveAs->setEnabled(true);
  RoleMenu->SetEnabled(enabled);
  lbxPathFind->SetDragging(enabled);
  trvDir->SetDragging(enabled);
}

// ---- search folders and size ----

int64_t TParamsPage::MinSizeInBytes() const {
  // The leading :: reaches the free function, which this method's own name hides.
  return ::MinSizeInBytes(edtMinSize->value(), cmbMinSizeMetric->currentIndex());
}

void TParamsPage::ResetCaption() {
  // The callback is optional; without one the call does nothing.
  if (CaptionChanged) CaptionChanged(QString());
}

void TParamsPage::AddPath() { AddFolder(trvDir->SelectedFolder()); }

// A text that gives no folder is passed over without a message, so blank input does not disturb
// the user.
bool TParamsPage::AddTypedPath(const QString& text) {
  const std::string folder = FolderFromTyped(text);
  if (folder.empty()) return false;
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    S_.ShowInformation(FormatMessage1(S_.GetText("mesFolderNotExist"), ShownPath(folder)));
    return false;
  }
  return AddFolder(folder);
}

// Returns true only when the list has changed. The folder is then also remembered for
// ShowLastTreeFolder, and the caption is reset as the parameters no longer match a file.
bool TParamsPage::AddFolder(const std::string& folder) {
  int row = -1;
  switch (lbxPathFind->Paths().AddPath(folder, &row)) {
    case TAddPathResult::Added:
      lbxPathFind->Refresh(row);
      ResetCaption();
      Settings_.SetLastTreeFolder(FolderForSetting(folder));
      return true;
    case TAddPathResult::Overlaps:
      S_.ShowInformation(S_.GetText("mesPathDuplicate"));
      break;
    // For example, with /data searched and /data/old added, the question names /data; Yes adds
    // /data/old as excluded, No leaves the list alone.
    case TAddPathResult::Inside: {
      // A folder inside a search folder can only be left out of it.
      const TSearchPathList& paths = lbxPathFind->Paths();
      QString holder;
      // Excluded entries are passed over, as the question must name a folder that is searched.
      // With several matches the last one is shown.
      for (int i = 0; i < paths.Count(); ++i)
        if (paths.RoleAt(i) != TFolderRole::Excluded && InFolder(NormaliseFolder(folder), paths.At(i)))
          holder = DisplayPath(paths.At(i));
      if (!S_.AskYesNo(FormatMessage1(S_.GetText("mesPathInsideSearch"), holder))) break;
      // The second try can be refused too, even though the user agreed.
      if (lbxPathFind->Paths().AddPath(folder, &row, TFolderRole::Excluded) != TAddPathResult::Added) {
        S_.ShowInformation(S_.GetText("mesPathDuplicate"));
        break;
      }
      lbxPathFind->Refresh(row);
      ResetCaption();
      Settings_.SetLastTreeFolder(FolderForSetting(folder));
      return true;
    }
    case TAddPathResult::NotStorable:
      S_.ShowInformation(S_.GetText("mesPathNotStorable"));
      break;
    case TAddPathResult::Empty:
      break;
  }
  return false;
}

void TParamsPage::ShowLastTreeFolder() {
  std::string folder = PathFromDisplay(Settings_.LastTreeFolder());
  // Home also serves when the remembered folder can no longer be selected in the tree.
  if (folder.empty() || !trvDir->SelectFolder(folder))
    trvDir->SelectFolder(QFile::encodeName(QDir::homePath()).toStdString());
}

// Enter in the folder tree adds its folder; pasting into the folder list
// adds each line of the clipboard as a typed folder.
bool TParamsPage::eventFilter(QObject* watched, QEvent* event) {
  // Watches the folder tree and the folder list, both registered in the constructor. Returning
  // true ends the key there; the widget never sees it.
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Qt does not support exceptions passing through its event handling, so they are reported here.
  try {
    if (watched == trvDir && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      // The key is used up even while adding is disabled, so that Enter does not set off the
      // tree's own action instead.
      if (btnAddDir->isEnabled()) AddPath();
      return true;
    }
    if (watched == lbxPathFind && key->matches(QKeySequence::Paste)) {
      // The result for each line is ignored: a line that is refused shows its message and the next
      // ones are still tried.
      if (btnAddDir->isEnabled())
        for (const QString& line : QGuiApplication::clipboard()->text().split('\n'))
          AddTypedPath(line);
      return true;
    }
  } catch (const std::exception& e) {
    S_.ReportFailure(e);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TParamsPage::DeletePath() {
  // When no row was removed, the list and the caption stay as they are.
  if (lbxPathFind->Paths().RemoveAt(lbxPathFind->currentRow())) {
    lbxPathFind->Refresh();
    ResetCaption();
  }
}

// ---- parameters ----

TSearchParams TParamsPage::CurrentParams() const {
  TSearchParams p;
  p.Folders = lbxPathFind->Paths();
  // The number as shown, in the unit of the next line and not in bytes; MinSizeInBytes gives the
  // converted limit.
  p.MinSize = edtMinSize->value();
  p.Unit = cmbMinSizeMetric->currentIndex();
  return p;
}

void TParamsPage::ApplyParams(const TParamUpdate& update) {
  TSearchPathList& paths = lbxPathFind->Paths();
  // Clearing has to come first, or it would remove the folders the same update brings.
  if (update.ClearFolders) paths.Clear();
  paths.InsertAll(update.AddFolders);
  paths.InsertAll(update.AddProtected, TFolderRole::Protected);
  paths.InsertAll(update.AddExcluded, TFolderRole::Excluded);
  if (update.ClearFolders || !update.AddFolders.empty() || !update.AddProtected.empty() || !update.AddExcluded.empty())
    lbxPathFind->Refresh();
  // Size and unit are optional in an update; one that is missing leaves its control unchanged.
  if (update.MinSize) edtMinSize->setValue(*update.MinSize);
  if (update.Unit) cmbMinSizeMetric->setCurrentIndex(*update.Unit);
}

void TParamsPage::SaveLastParam() {
  TLeftOut leftOut;
  // The folders left out are not reported here; FoldersLastParamLeavesOut gives them to a caller
  // that wants to tell the user.
  Settings_.SetLastParam(MakeLastParam(CurrentParams(), &leftOut));
}

TLeftOut TParamsPage::FoldersLastParamLeavesOut() const {
  TLeftOut leftOut;
  // Builds the same text as SaveLastParam and drops it, so both agree on what is left out as long
  // as the parameters do not change in between.
  MakeLastParam(CurrentParams(), &leftOut);
  return leftOut;
}

void TParamsPage::TellLeftOut(const TLeftOut& leftOut) {
  if (leftOut.empty()) return;
  S_.ShowInformation(FormatMessage1(S_.GetText("mesFoldersNotKept"), "\n" + ShownPathLines(leftOut)));
}

void TParamsPage::LoadLastParam() {
  const std::string& text = Settings_.LastParam();
  if (text.empty()) return;
  TParamUpdate update = ParseLastParam(text);
  if (update.TooLarge) {
    S_.ShowError(S_.GetText("mesLastParamTooLarge"));
    return;
  }
  // More lenient than opening a file: what could be read is applied and the errors are shown
  // afterwards. Only a text that is too large is refused as a whole.
  ApplyParams(update);
  for (const QString& error : update.Errors) S_.ShowError(error);
}

void TParamsPage::btnParamSaveAsClick() {
  std::optional<QString> chosen = S_.Dialogs().SaveFile("*.qsp", LastSaved_);
  if (!chosen) return;
  // Remembered before the questions, so the dialog offers this name again even if the user then
  // declines to replace the file.
  LastSaved_ = *chosen;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  if (!S_.ConfirmReplace(asChosen)) return;
  const std::string name = WithDefaultExtension(asChosen);
  // The completed name is a different file: ask for it as well.
  if (name != asChosen && !S_.ConfirmReplace(name)) return;
  TLeftOut leftOut;
  const std::string bytes = MakeParamFile(CurrentParams(), &leftOut);
  QString error;
  if (!WriteFileAtomic(name, bytes, error)) {
    S_.ShowError(error);
    return;
  }
  // Shows the name really written, which may be the completed one. Reached only after a successful
  // write, so a failure leaves the caption alone.
  if (CaptionChanged) CaptionChanged(QFile::decodeName(QByteArray::fromStdString(name)));
  TellLeftOut(leftOut);
}

void TParamsPage::btnParamOpenClick() {
  std::optional<QString> chosen = S_.Dialogs().OpenFile("*.qsp", LastOpened_);
  if (!chosen) return;
  LastOpened_ = *chosen;
  const std::string name = QFile::encodeName(*chosen).toStdString();
  struct stat st {};
  // A folder can pass stat as well, but cannot be read as a parameter file.
  if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    S_.ShowError(S_.GetText("mesFileNotExist"));
    return;
  }
  std::string bytes;
  QString error;
  const TParamFileRead read = ReadParamFileBytes(name, bytes, error);
  // Tested before the general failure, as this case has its own message with the file's name.
  if (read.Status == TParamFileRead::TooLarge) {
    S_.ShowError(FormatMessage1(S_.GetText("mesFileTooLarge"), ShownPath(name)));
    return;
  }
  if (!read) {
    S_.ShowError(error);
    return;
  }
  // Checked whole first: a file refused changes nothing, the caption included.
  const TParamUpdate update = ParseParamFile(bytes);
  if (update.Fault) {
    S_.ShowError(FormatArgs(S_.GetText("mesParamFileRefused"), {ShownPath(name), ParamFaultText(update.Fault)}));
    return;
  }
  ApplyParams(update);
  // Comes after ApplyParams, because a change of the size in there resets the caption and would
  // wipe the name.
  if (CaptionChanged) CaptionChanged(*chosen);
}

QString TParamsPage::ParamFaultText(const TParamFileFault& fault) const {
  const char* key = "";
  // Without a default case, a compiler that warns about switches can point out a new kind that has
  // no text here.
  switch (fault.Kind) {
    case TParamFileFault::None: return {};
    case TParamFileFault::Empty: key = "ParamFaultEmpty"; break;
    case TParamFileFault::NotText: key = "ParamFaultNotText"; break;
    case TParamFileFault::OneLine: key = "ParamFaultOneLine"; break;
    case TParamFileFault::MoreLines: key = "ParamFaultMoreLines"; break;
    case TParamFileFault::MinSizeLine: key = "ParamFaultMinSizeLine"; break;
    case TParamFileFault::Size: key = "ParamFaultSize"; break;
    case TParamFileFault::Unit: key = "ParamFaultUnit"; break;
    case TParamFileFault::PathsLine: key = "ParamFaultPathsLine"; break;
    case TParamFileFault::PathsEnd: key = "ParamFaultPathsEnd"; break;
    case TParamFileFault::Folder: key = "ParamFaultFolder"; break;
    case TParamFileFault::RolesEnd: key = "ParamFaultRolesEnd"; break;
    case TParamFileFault::Role: key = "ParamFaultRole"; break;
    case TParamFileFault::RoleTwice: key = "ParamFaultRoleTwice"; break;
  }
  const QString text = S_.GetText(key);
  // Only some of the texts have a place for the offending part of the file; the others are shown
  // as they are.
  return text.contains("%s") ? FormatMessage1(text, ShownParamText(fault.Text)) : text;
}

// The unit and the kind of search are kept; only the folders and the size are cleared.
void TParamsPage::btnParamClearClick() {
  if (!S_.AskYesNo(S_.GetText("mesWantClearParams"))) return;
  lbxPathFind->Paths().Clear();
  lbxPathFind->Refresh();
  edtMinSize->setValue(0);
  // Needed besides setValue, which sends no signal when the size was already 0.
  ResetCaption();
}

void TParamsPage::ShowStoredSearchKind() {
  // The stored kind; anything else is the default.
  bool similar = false;
  TSimilarity level = kDefaultSimilarity;
  const std::string kind = Settings_.SearchKind().toStdString();
  // The prefix has 8 characters, so the level's name starts at position 8. An unknown name changes
  // neither variable, and the page shows identical files with the default level.
  if (kind.starts_with("similar:")) {
    if (const auto named = SimilarityOfName(std::string_view(kind).substr(8))) similar = true, level = *named;
  }
  SetSearchKind(similar, level);
}
