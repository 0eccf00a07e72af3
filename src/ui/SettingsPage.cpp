/*
 * Builds the page of controls over the settings object and passes each change on to it as the user
 * makes it. The constructor only creates, lays out and connects the controls; their texts come
 * from ApplyLanguage and their values from LoadOptions and ShowProtectedFolders. The exclusion
 * patterns are kept here as bytes in Patterns_, which the list box, the stored setting and the
 * scan filter are all made from. The protected folders stay in the settings object, and the page
 * copies, edits and hands back the whole list. Rows of both list boxes serve as indexes into those
 * lists, so a list is redrawn after each change.
 */
#include "ui/SettingsPage.h"

#include "diverse/widgets/ShownPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/widgets/SystemErrorText.h"
#include "pictures/PictureCache.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/TypedPath.h"
#include "diverse/widgets/WindowServices.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "ui/IgnoreListPanel.h"
#include "ui/PlatformWidgets.h"

// Leaves texts and check marks unset, so ApplyLanguage and LoadOptions have to run before the page
// is of use. The check boxes are connected here already, which is why LoadOptions has to mind
// their signals.
TSettingsPage::TSettingsPage(TWindowServices& services, TSettings& settings, QWidget* parent)
    : QWidget(parent), S_(services), Settings_(settings) {
  setObjectName("tbsSetting");
  lblLanguage = Make<QLabel>(this, "lblLanguage");
  cmbLanguage = Make<QComboBox>(this, "cmbLanguage");
  lblLanguage->setBuddy(cmbLanguage);
  // Wide enough for a language's name before any is listed.
  cmbLanguage->setMinimumContentsLength(16);
  cmbLanguage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblTranslator = Make<QLabel>(this, "lblTranslator");
  cbxLoadLastUseParams = Make<QCheckBox>(this, "cbxLoadLastUseParams");
  cbxDeleteReadOnlyWhat = Make<QCheckBox>(this, "cbxDeleteReadOnlyWhat");
  cbxDeletePermanently = Make<QCheckBox>(this, "cbxDeletePermanently");
  cbxAskBeforeRun = Make<QCheckBox>(this, "cbxAskBeforeRun");
  lblProtected = Make<QLabel>(this, "lblProtected");
  lbxProtected = Make<QListWidget>(this, "lbxProtected");
  lblProtected->setBuddy(lbxProtected);
  btnProtectedAdd = Button(this, "btnProtectedAdd");
  btnProtectedRemove = Button(this, "btnProtectedRemove");
  lblExclude = Make<QLabel>(this, "lblExclude");
  edtExclude = Make<QLineEdit>(this, "edtExclude");
  btnExcludeAdd = Button(this, "btnExcludeAdd");
  lbxExclude = Make<QListWidget>(this, "lbxExclude");
  btnExcludeDel = Button(this, "btnExcludeDel");
  lblExclude->setBuddy(edtExclude);
  lblExclude->setWordWrap(true);
  lbxExclude->setSelectionMode(QAbstractItemView::SingleSelection);
  lblPictureCache = Make<QLabel>(this, "lblPictureCache");
  btnPictureCacheClear = Button(this, "btnPictureCacheClear");
  // A public field, so another file can be put in its place; an empty path counts as no cache.
  PictureCacheFile = DefaultPictureCacheFile();
  LanguageCombo_ = std::make_unique<TLanguageComboAdapter>(cmbLanguage);

  auto* column = new QVBoxLayout(this);
  auto* language = new QGridLayout;
  language->addWidget(lblLanguage, 0, 0);
  language->addWidget(cmbLanguage, 1, 0);
  language->addWidget(lblTranslator, 1, 1);
  language->setColumnStretch(1, 1);
  column->addLayout(language);
  column->addWidget(cbxLoadLastUseParams);
  column->addWidget(cbxDeleteReadOnlyWhat);
  // The safety net.
  column->addWidget(cbxDeletePermanently);
  column->addWidget(cbxAskBeforeRun);
  column->addWidget(lblProtected);
  auto* protectedRow = new QGridLayout;
  // The list spans three rows while the buttons take the first two; the empty third row gets the
  // stretch and keeps the buttons at the top.
  protectedRow->addWidget(lbxProtected, 0, 0, 3, 1);
  protectedRow->addWidget(btnProtectedAdd, 0, 1);
  protectedRow->addWidget(btnProtectedRemove, 1, 1);
  protectedRow->setColumnStretch(0, 1);
  protectedRow->setRowStretch(2, 1);
  column->addLayout(protectedRow, 1);
  column->addSpacing(fontMetrics().height());
  column->addWidget(lblExclude);
  auto* exclude = new QGridLayout;
  exclude->addWidget(edtExclude, 0, 0);
  exclude->addWidget(btnExcludeAdd, 0, 1);
  exclude->addWidget(lbxExclude, 1, 0);
  exclude->addWidget(btnExcludeDel, 1, 1, Qt::AlignTop);
  exclude->setColumnStretch(0, 1);
  column->addLayout(exclude, 1);
  pnlIgnore = new TIgnoreListPanel(S_, Settings_, this);
  column->addSpacing(fontMetrics().height());
  column->addWidget(pnlIgnore, 1);
  // Qt's tab order follows creation, and the cache button was made before the panel, so without
  // this line it would be reached first.
  QWidget::setTabOrder(pnlIgnore->btnIgnoreClear, btnPictureCacheClear);  // the cache row is last
  auto* cache = new QHBoxLayout;
  cache->addWidget(lblPictureCache);
  cache->addWidget(btnPictureCacheClear);
  cache->addStretch(1);
  column->addLayout(cache);

  // The activated signal comes only from the user's choice, not from code that fills or selects in
  // the box, so loading the languages does not call LanguagePicked.
  connect(cmbLanguage, &QComboBox::activated, this, Guarded(S_, [this](int index) {
            if (LanguagePicked) LanguagePicked(index);
          }));
  // Unlike activated, toggled is also sent when code changes the check mark, so setChecked in
  // LoadOptions reaches these setters too unless signals are blocked.
  connect(cbxLoadLastUseParams, &QCheckBox::toggled, this,
          Guarded(S_, [this](bool on) { Settings_.SetLoadLastUseParams(on); }));
  connect(cbxDeleteReadOnlyWhat, &QCheckBox::toggled, this,
          Guarded(S_, [this](bool on) { Settings_.SetDeleteReadOnlyWhat(on); }));
  connect(btnProtectedAdd, &QPushButton::clicked, this, Guarded(S_, [this] { btnProtectedAddClick(); }));
  connect(btnProtectedRemove, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnProtectedRemoveClick(); }));
  connect(cbxDeletePermanently, &QCheckBox::toggled, this,
          Guarded(S_, [this](bool on) { Settings_.SetDeletePermanently(on); }));
  connect(cbxAskBeforeRun, &QCheckBox::toggled, this,
          Guarded(S_, [this](bool on) { Settings_.SetAskBeforeRun(on); }));
  connect(btnExcludeAdd, &QPushButton::clicked, this, Guarded(S_, [this] { btnExcludeAddClick(); }));
  connect(edtExclude, &QLineEdit::returnPressed, this, Guarded(S_, [this] { btnExcludeAddClick(); }));
  connect(btnExcludeDel, &QPushButton::clicked, this, Guarded(S_, [this] { btnExcludeDelClick(); }));
  connect(btnPictureCacheClear, &QPushButton::clicked, this, Guarded(S_, [this] { btnPictureCacheClearClick(); }));
  lbxExclude->installEventFilter(this);
}

// Delete in the pattern list removes the selected pattern.
bool TSettingsPage::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees every event of the list, so it takes only a key press that the platform counts
  // as Delete and passes the rest on.
  if (watched == lbxExclude && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
    // Wrapped as the button's click is and called at once, so key and button take the same path.
    // Returning true then keeps the list from handling the key as well.
    Guarded(S_, [this] { btnExcludeDelClick(); })();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Defined here because the header only declares TLanguageComboAdapter, and unique_ptr needs the
// complete type to delete it.
TSettingsPage::~TSettingsPage() = default;

// Can be called again at each change of language. The cache label is made anew at the end because
// its text holds a translated sentence and unit around the figure.
void TSettingsPage::ApplyLanguage() {
  lblLanguage->setText(S_.GetText("LabelLang"));
  lblTranslator->setText(TranslatorCredit());
  cbxLoadLastUseParams->setText(S_.GetText("LoadLastUseParams"));
  cbxDeleteReadOnlyWhat->setText(S_.GetText("DeleteReadOnlyWhat"));
  pnlIgnore->ApplyLanguage();
  cbxDeletePermanently->setText(S_.GetText("DeletePermanently"));
  cbxAskBeforeRun->setText(S_.GetText("AskBeforeRun"));
  lblProtected->setText(S_.GetText("LabelProtected"));
  btnProtectedAdd->setText(S_.GetText("ProtectedAdd"));
  btnProtectedRemove->setText(S_.GetText("ProtectedRemove"));
  lblExclude->setText(S_.GetText("ExcludeLabel"));
  edtExclude->setPlaceholderText(S_.GetText("ExcludeHint"));
  btnExcludeAdd->setText(S_.GetText("ExcludeAdd"));
  btnExcludeDel->setText(S_.GetText("ExcludeRemove"));
  btnPictureCacheClear->setText(S_.GetText("PictureCacheClear"));
  ShowPictureCacheSize();
}

// The cache file may have changed while the page was hidden, so its size is read again at each
// showing.
void TSettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowPictureCacheSize();
}

void TSettingsPage::ShowPictureCacheSize() {
  const int64_t bytes = PictureCacheFile.empty() ? 0 : PictureCacheBytes(PictureCacheFile);
  // The figure isolated, so its digit groups keep their order in a
  // right-to-left line; the unit follows it as the language reads.
  const QString size = IsolatedLeftToRight(QString::fromStdString(FormatSize(bytes))) + " " + S_.TextOr("UnitBytes", "B");
  // A translation whose placeholder does not fit throws; the bare size is shown then, so the
  // figure is not lost.
  try {
    lblPictureCache->setText(FormatMessage1(S_.GetText("PictureCacheSize"), size));
  } catch (const EFormatError&) {
    lblPictureCache->setText(size);
  }
  // With 0 bytes there is nothing to clear, and during a search the file must stay.
  btnPictureCacheClear->setEnabled(bytes > 0 && !SearchRunning);
}

// Checks the running search and the path itself, since it is public and can be called without the
// button. The size is read again after a failure too, so the label tells what is really left.
void TSettingsPage::btnPictureCacheClearClick() {
  if (SearchRunning || PictureCacheFile.empty()) return;
  if (const int error = RemovePictureCache(PictureCacheFile); error != 0)
    S_.ShowError(FormatMessage1(S_.GetText("mesPictureCacheNotCleared"), SystemErrorText(S_, error)));
  ShowPictureCacheSize();
}

// The language's own thanks ("TranslatorThanks", the translator in its
// "%s"), or "thank " and the translator for a language without it.
QString TSettingsPage::TranslatorCredit() const {
  const QString translator = S_.GetText("Translator");
  const QString thanks = S_.GetText("TranslatorThanks");
  if (!TWindowServices::IsMissing(thanks)) {
    try {
      // A thanks text that cannot be formatted falls through to the plain credit below.
      return FormatMessage1(thanks, translator);
    } catch (const EFormatError&) {
    }
  }
  return "thank " + translator;
}

// A box whose value was of the wrong kind does not write its default back:
// the stored text stays until the user clicks the box.
void TSettingsPage::LoadOptions() {
  // Rebuilds the list from the settings without writing it back: repeats dropped here stay in the
  // store until the next change of the patterns.
  Patterns_.clear();
  const QStringList& stored = Settings_.ExcludePatterns();
  Patterns_.reserve(size_t(stored.size()));
  std::unordered_set<std::string> listed;
  listed.reserve(size_t(stored.size()));
  for (const QString& text : stored) {
    std::string pattern = PathFromDisplay(text);
    // Compared after decoding, so two spellings of the same bytes count as one. The first place
    // wins: a, b, a gives a, b.
    if (listed.insert(pattern).second) Patterns_.push_back(std::move(pattern));
  }
  ShowPatterns(-1);
  const TSettings& s = Settings_;
  for (auto [box, name, on] : {std::tuple{cbxLoadLastUseParams, "LoadLastUseParams", s.LoadLastUseParams()},
                               std::tuple{cbxDeleteReadOnlyWhat, "DeleteReadOnlyWhat",
                                          s.DeleteReadOnlyWhat()},
                               std::tuple{cbxDeletePermanently, "DeletePermanently", s.DeletePermanently()},
                               std::tuple{cbxAskBeforeRun, "AskBeforeRun", s.AskBeforeRun()}}) {
    // A blocker made with a null pointer does nothing, so only a box with a value of the wrong
    // kind is silenced. It lasts for one pass of the loop, and the user's later clicks are stored
    // as usual.
    const QSignalBlocker quiet(s.WrongKind(name) ? box : nullptr);
    box->setChecked(on);
  }
}

// Rows follow the order of Folders(), which btnProtectedRemoveClick relies on when it uses the row
// as an index.
void TSettingsPage::ShowProtectedFolders() {
  lbxProtected->clear();
  for (const std::string& folder : Settings_.Protected().Folders())
    lbxProtected->addItem(ShownPath(folder));
}

// Why the stored protected folders are not in force.
QString TSettingsPage::ProtectedProblem() const {
  // Any state other than StoreUnusable is told as a fault of the value, so this is to be asked
  // only after a load or a store has failed.
  const bool unusable = Settings_.Protected().Load() == TProtectedLoad::StoreUnusable;
  const char* key = unusable ? "ProtectedCauseFile" : "ProtectedCauseValue";
  return FormatMessage1(S_.GetText(key), SettingsFileName());
}

// A list already loaded returns at once, without a redraw or a callback. A retry that succeeds
// puts other folders in force, so the list box and ProtectedChanged must both hear of it.
bool TSettingsPage::RetryProtectedFolders() {
  TProtectedFolders& folders = Settings_.Protected();
  if (folders.Load() == TProtectedLoad::Loaded) return true;
  if (folders.Retry() != TProtectedLoad::Loaded) return false;
  ShowProtectedFolders();
  if (ProtectedChanged) ProtectedChanged();
  return true;
}

bool TSettingsPage::ProtectedFoldersReady() {
  if (RetryProtectedFolders()) return true;
  S_.ShowError(FormatMessage1(S_.GetText("mesProtectedNotRead"), ProtectedProblem()));
  return false;
}

// A stored list that cannot be read is not written over: the change holds
// for the session, and a message says so.
void TSettingsPage::ChangeProtectedFolders(std::vector<std::string> folders) {
  // Set tells whether the list was also stored. The page and the listener are brought up to date
  // in either case, before the message is shown.
  const bool stored = Settings_.Protected().Set(std::move(folders));
  ShowProtectedFolders();
  if (ProtectedChanged) ProtectedChanged();
  if (!stored) S_.ShowInformation(FormatMessage1(S_.GetText("mesProtectedNotStored"), ProtectedProblem()));
}

void TSettingsPage::btnProtectedAddClick() {
  std::string folder = S_.SelectFolder();
  if (folder.empty()) return;
  // Folders are held with a closing slash, so the search for a duplicate below compares like with
  // like: /data/x becomes /data/x/, while / stays as it is.
  if (folder.back() != '/') folder += '/';
  RetryProtectedFolders();  // the stored list may have been put right meanwhile
  // Copied only after the retry, so the new folder joins the list just read rather than the one
  // held before it.
  std::vector<std::string> folders = Settings_.Protected().Folders();
  if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
    ShowProtectedFolders();
    return;
  }
  folders.push_back(folder);
  ChangeProtectedFolders(std::move(folders));
  lbxProtected->setCurrentRow(lbxProtected->count() - 1);
}

void TSettingsPage::btnProtectedRemoveClick() {
  const int row = lbxProtected->currentRow();
  std::vector<std::string> folders = Settings_.Protected().Folders();
  // The row is -1 when nothing is current.
  if (row < 0 || row >= int(folders.size())) return;
  folders.erase(folders.begin() + row);
  ChangeProtectedFolders(std::move(folders));
}

TScanFilter TSettingsPage::ScanFilter() const {
  TScanFilter filter;
  // Only the patterns are set; the rest of the filter keeps its defaults.
  filter.Exclude = Patterns_;
  return filter;
}

// Patterns are shown, typed and stored as paths are: a byte that is not
// UTF-8 as "\xNN".
void TSettingsPage::ShowPatterns(int selected) {
  lbxExclude->clear();
  for (const std::string& pattern : Patterns_) lbxExclude->addItem(ShownPath(pattern));
  // Clearing the box loses the selection, so callers pass the row to select; -1, or a row past the
  // end, selects none.
  if (selected >= 0 && selected < lbxExclude->count()) lbxExclude->setCurrentRow(selected);
}

// Writes the whole list each time, in the form that LoadOptions decodes again.
void TSettingsPage::StorePatterns() {
  QStringList stored;
  for (const std::string& pattern : Patterns_) stored << FolderForSetting(pattern);
  Settings_.SetExcludePatterns(stored);
}

void TSettingsPage::btnExcludeAddClick() {
  // Spaces at both ends are dropped. A blank field gives an empty pattern, which the test below
  // turns away along with the slashes, leaving the typed text in place.
  const std::string pattern = PathFromDisplay(edtExclude->text().trimmed());
  // A pattern of slashes only would match nothing.
  if (pattern.find_first_not_of('/') == std::string::npos) return;
  const auto listed = std::find(Patterns_.begin(), Patterns_.end(), pattern);
  if (listed == Patterns_.end()) {
    Patterns_.push_back(pattern);
    StorePatterns();
  }
  // Searched anew because push_back may have moved the vector's storage and made the earlier
  // iterator invalid. With three patterns listed, a new one selects row 3, and one equal to the
  // first selects row 0.
  ShowPatterns(int(std::find(Patterns_.begin(), Patterns_.end(), pattern) - Patterns_.begin()));
  edtExclude->clear();
}

void TSettingsPage::btnExcludeDelClick() {
  const int row = lbxExclude->currentRow();
  // A Qt list can have a current item that is not selected, and Delete must not remove that one.
  // The row is tested first, so currentItem() is not asked for when there is none.
  if (row < 0 || row >= int(Patterns_.size()) || !lbxExclude->currentItem()->isSelected()) return;
  Patterns_.erase(Patterns_.begin() + row);
  StorePatterns();
  // Selects the pattern that moved up into the gap, so Delete can be pressed again. Of three,
  // removing row 0 selects row 0, removing row 2 selects min(2, 1) = 1, and removing the only one
  // gives -1, no selection.
  ShowPatterns(std::min(row, int(Patterns_.size()) - 1));
}
