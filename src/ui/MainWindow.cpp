#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <sys/stat.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/widgets/Dialogs.h"
#include "results/AutoMark.h"
#include "results/Report.h"
#include "results/widgets/CommandListModel.h"
#include "results/widgets/FilterResult.h"
#include "results/widgets/ResultTreeModel.h"
#include "search/Checksum.h"
#include "search/Search.h"
#include "settings/SettingsStore.h"
#include "ui/About.h"
#include "ui/Anchors.h"
#include "ui/PlatformWidgets.h"

namespace {

constexpr int kPausePass = 80;      // ms one pass of the pump waits while paused

template <class W>
W* Make(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(QLatin1String(name));
  return w;
}

template <class B = QPushButton>
B* Button(QWidget* parent, const char* name, const QString& text = {}) {
  auto* b = Make<B>(parent, name);
  b->setText(text);
  b->setAutoDefault(false);
  return b;
}

// A line along the top of a bottom panel.
QFrame* Bevel(QWidget* parent, const char* name) {
  auto* f = Make<QFrame>(parent, name);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

QWidget* Panel(QWidget* parent, const char* name) { return Make<QWidget>(parent, name); }
}  // namespace


// ---- the pump ----

TWindowPump::TWindowPump(QProgressBar* bar, QLabel* percent, TTagButton* pause,
                         TTagButton* stop, const bool* quitRequested)
    : Bar_(bar), Percent_(percent), Pause_(pause), Stop_(stop), QuitRequested_(quitRequested) {
  SinceEvents_.start();
  PauseWake_.setSingleShot(true);
}

void TWindowPump::SetRange(int maximum) {
  Max_ = maximum;
  Pos_ = 0;
  // A bar of 0..0 would show Qt's busy animation; an empty bar is meant.
  Bar_->setRange(0, std::max(1, maximum));
  Bar_->setValue(0);
}

void TWindowPump::SetPosition(int position) { Pos_ = position; }

void TWindowPump::Flush() {
  if (Bar_->value() != Pos_) Bar_->setValue(Pos_);
  const QString percent = QString::number(Max_ ? int64_t(Pos_) * 100 / Max_ : 0) + '%';
  if (Percent_->text() != percent) Percent_->setText(percent);
}

void TWindowPump::Pump() {
  for (;;) {
    if (*QuitRequested_ || Stop_->Tag != 0) throw EMyStop();
    const bool paused = Pause_->Tag != 0;
    if (!paused && SinceEvents_.elapsed() < EventInterval_) return;
    Flush();
    if (paused) {
      // The timed form of processEvents ignores WaitForMoreEvents; the timer
      // ends the wait after one pass at the latest, any input earlier.
      PauseWake_.start(kPausePass);
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else
      QCoreApplication::processEvents();
    SinceEvents_.restart();
    if (*QuitRequested_ || Stop_->Tag != 0) throw EMyStop();
    if (Pause_->Tag == 0) return;
  }
}

// ---- construction ----

TfrmMain::TfrmMain(TDialogs* dialogs, const std::string& languageFolder, QWidget* parent)
    : QMainWindow(parent) {
  setObjectName("frmMain");
  if (!dialogs) {
    OwnDialogs_ = std::make_unique<TQtDialogs>(this);
    dialogs = OwnDialogs_.get();
  }
  Dialogs_ = dialogs;
  resize(564, 439);

  pgcMain = Make<QTabWidget>(this, "pgcMain");
  setCentralWidget(pgcMain);
  tbsOption = Make<QWidget>(nullptr, "tbsOption");
  tbsResult = Make<QWidget>(nullptr, "tbsResult");
  tbsSetting = Make<QWidget>(nullptr, "tbsSetting");
  pgcMain->addTab(tbsOption, QString());
  pgcMain->addTab(tbsResult, QString());
  pgcMain->addTab(tbsSetting, QString());
  BuildOptionPage();
  BuildResultPage();
  BuildSettingPage();
  FindPump_ = std::make_unique<TWindowPump>(pbrFind, lblPercent, btnPause, btnStop,
                                            &QuitRequested_);
  RunPump_ = std::make_unique<TWindowPump>(pbrResult, lblResultPercent, btnResultPause,
                                           btnResultStop, &QuitRequested_);
  FindPump_->OnBeginStep = [this](int step) {
    lblStep->setText(GetText("Step" + std::to_string(step)));
  };
  FormCreate(languageFolder);
}

// The strip at the bottom of the first two pages: a line, the step text,
// the percentage, the bar, and Stop, Pause and the button that starts the
// long operation, at the same places on both.
TAnchorLayout* TfrmMain::BuildProgressStrip(QWidget* panel, const TStripNames& n, QFrame*& bevel,
                                            QLabel*& step, QLabel*& percent, QProgressBar*& bar,
                                            TTagButton*& stop, TTagButton*& pause,
                                            QPushButton*& start) {
  auto* s = new TAnchorLayout(panel, {553, 81});
  bevel = Bevel(panel, n.Bevel);
  s->Place(bevel, {0, 0, 553, 7}, akLeft | akTop | akRight);
  step = Make<QLabel>(panel, n.Step);
  s->Place(step, {5, 8, 480, 14}, akLeft | akTop | akRight);
  percent = Make<QLabel>(panel, n.Percent);
  percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent->setText("0%");
  s->Place(percent, {488, 8, 55, 14}, akTop | akRight);
  bar = Make<QProgressBar>(panel, n.Bar);
  bar->setTextVisible(false);
  bar->setRange(0, 1);  // shown empty until an operation sets its range
  s->Place(bar, {3, 24, 540, 19}, akLeft | akTop | akRight);
  stop = Button<TTagButton>(panel, n.Stop);
  s->Place(stop, {237, 53, 100, 25}, akRight | akBottom);
  pause = Button<TTagButton>(panel, n.Pause);
  s->Place(pause, {341, 53, 100, 25}, akRight | akBottom);
  start = Button(panel, n.Start);
  s->Place(start, {445, 53, 100, 25}, akRight | akBottom);
  return s;
}

void TfrmMain::BuildOptionPage() {
  auto* page = new QHBoxLayout;
  auto* column = new QVBoxLayout;
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlOption = Panel(tbsOption, "pnlOption");
  pnlParamCommand = Panel(tbsOption, "pnlParamCommand");
  pnlStep = Panel(tbsOption, "pnlStep");
  pnlParamCommand->setFixedWidth(107);
  pnlStep->setFixedHeight(81);
  page->addWidget(pnlOption, 1);
  page->addWidget(pnlParamCommand);
  column->addLayout(page, 1);
  column->addWidget(pnlStep);
  tbsOption->setLayout(column);

  auto* o = OptionLayout_ = new TAnchorLayout(pnlOption, {446, 303});
  lblPathFind = Make<QLabel>(pnlOption, "lblPathFind");
  o->Place(lblPathFind, {4, 16, 0, 0});
  lbxPathFind = Make<TPathListBox>(pnlOption, "lbxPathFind");
  o->Place(lbxPathFind, {3, 31, 223, 233}, akLeft | akTop | akBottom);
  btnAddDir = Button(pnlOption, "btnAddDir", "<");
  o->Place(btnAddDir, {237, 80, 23, 22});
  btnDelDir = Button(pnlOption, "btnDelDir", ">");
  o->Place(btnDelDir, {237, 104, 23, 22});
  cmbDrive = Make<TDriveCombo>(pnlOption, "cmbDrive");
  o->Place(cmbDrive, {270, 3, 168, 22}, akLeft | akTop | akRight);
  trvDir = Make<TShellTreeView>(pnlOption, "trvDir");
  o->Place(trvDir, {270, 31, 168, 233}, akLeft | akTop | akRight | akBottom);
  lblMinSize = Make<QLabel>(pnlOption, "lblMinSize");
  o->Place(lblMinSize, {4, 278, 0, 0}, akLeft | akBottom);
  edtMinSize = Make<QSpinBox>(pnlOption, "edtMinSize");
  edtMinSize->setRange(0, 0);
  o->Place(edtMinSize, {210, 270, 73, 22}, akLeft | akBottom);
  cmbMinSizeMetric = Make<QComboBox>(pnlOption, "cmbMinSizeMetric");
  cmbMinSizeMetric->addItems({"B", "KB", "MB"});
  cmbMinSizeMetric->setCurrentIndex(1);
  o->Place(cmbMinSizeMetric, {288, 270, 43, 21}, akLeft | akBottom);

  auto* c = new TAnchorLayout(pnlParamCommand, {107, 303});
  btnParamClear = Button(pnlParamCommand, "btnParamClear");
  c->Place(btnParamClear, {5, 3, 100, 25});
  btnParamOpen = Button(pnlParamCommand, "btnParamOpen");
  c->Place(btnParamOpen, {5, 31, 100, 25});
  btnParamSaveAs = Button(pnlParamCommand, "btnParamSaveAs");
  c->Place(btnParamSaveAs, {5, 59, 100, 25});

  TAnchorLayout* s = BuildProgressStrip(pnlStep, {"Bevel1", "lblStep", "lblPercent", "pbrFind",
                                                   "btnStop", "btnPause", "btnFind"},
                                         Bevel1, lblStep, lblPercent, pbrFind, btnStop, btnPause,
                                         btnFind);
  btnAbout = Button(pnlStep, "btnAbout");
  s->Place(btnAbout, {3, 53, 100, 25}, akLeft | akBottom);
  btnHelp = Button(pnlStep, "btnHelp");
  s->Place(btnHelp, {108, 53, 100, 25}, akLeft | akBottom);

  connect(btnFind, &QPushButton::clicked, this, Guarded([this] { btnFindClick(); }));
  connect(btnPause, &QPushButton::clicked, this, Guarded([this] { btnPauseClick(); }));
  connect(btnStop, &QPushButton::clicked, this, Guarded([this] { btnStopClick(); }));
  connect(btnAddDir, &QPushButton::clicked, this, Guarded([this] { AddPath(); }));
  connect(btnDelDir, &QPushButton::clicked, this, Guarded([this] { DeletePath(); }));
  connect(btnParamClear, &QPushButton::clicked, this, Guarded([this] { btnParamClearClick(); }));
  connect(btnParamOpen, &QPushButton::clicked, this, Guarded([this] { btnParamOpenClick(); }));
  connect(btnParamSaveAs, &QPushButton::clicked, this, Guarded([this] { btnParamSaveAsClick(); }));
  connect(btnAbout, &QPushButton::clicked, this, Guarded([this] {
    TfrmAbout about(this);
    about.exec();
  }));
  connect(btnHelp, &QPushButton::clicked, this, Guarded([this] {
    Dialogs_->OpenUrl(QCoreApplication::applicationDirPath() + "/HelpRus.chm");
  }));
  connect(edtMinSize, &QSpinBox::textChanged, this, Guarded([this] { ResetCaption(); }));
  connect(cmbMinSizeMetric, &QComboBox::activated, this, Guarded([this] { ResetCaption(); }));
  connect(cmbDrive, &QComboBox::activated, this, Guarded([this] {
    if (!trvDir->SetRoot(cmbDrive->Drive()))
      ShowError(QStringLiteral("Cannot open the folder '%1'.").arg(cmbDrive->Drive()));
  }));

  lbxPathFind->Hooks.DragOver = [this](QObject* source) { return source == trvDir; };
  lbxPathFind->Hooks.DragDrop = [this] { AddPath(); };
  trvDir->Hooks.DragOver = [this](QObject* source) {
    return source == lbxPathFind && lbxPathFind->currentRow() >= 0;
  };
  trvDir->Hooks.DragDrop = [this] { DeletePath(); };
  lbxPathFind->KeyDown = [this](int key) {
    if (key == Qt::Key_Delete && btnDelDir->isEnabled()) DeletePath();
  };
}

void TfrmMain::BuildResultPage() {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  spl1 = Make<QSplitter>(tbsResult, "spl1");
  spl1->setOrientation(Qt::Vertical);
  spl1->setHandleWidth(4);
  spl1->setChildrenCollapsible(false);
  pnlResult = Panel(spl1, "pnlResult");
  pnlResultCommand = Panel(spl1, "pnlResultCommand");
  spl1->addWidget(pnlResult);
  spl1->addWidget(pnlResultCommand);
  spl1->setStretchFactor(0, 1);
  spl1->setSizes({220, 79});
  Panel1 = Panel(tbsResult, "Panel1");
  Panel1->setFixedHeight(81);
  column->addWidget(spl1, 1);
  column->addWidget(Panel1);
  tbsResult->setLayout(column);

  auto* r = new TAnchorLayout(pnlResult, {553, 220});
  lblResult = Make<QLabel>(pnlResult, "lblResult");
  r->Place(lblResult, {4, 17, 0, 0});
  btnResultAutoSelect = Button(pnlResult, "btnResultAutoSelect");
  r->Place(btnResultAutoSelect, {346, 1, 200, 25}, akTop | akRight);
  trvResult = Make<QTreeView>(pnlResult, "trvResult");
  trvResult->setHeaderHidden(true);
  trvResult->setIndentation(19);
  trvResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trvResult->setUniformRowHeights(true);
  ResultView_ = new TResultTreeModel(Result_, this);
  trvResult->setModel(ResultView_);
  // A run that empties many groups prunes them as one reset, which would
  // fold every remaining group.
  connect(ResultView_, &QAbstractItemModel::modelReset, trvResult, &QTreeView::expandAll);
  r->Place(trvResult, {2, 32, 437, 159}, akLeft | akTop | akRight | akBottom);
  lblResultTotalSize = Make<QLabel>(pnlResult, "lblResultTotalSize");
  lblResultTotalSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  r->Place(lblResultTotalSize, {2, 195, 437, 14}, akLeft | akRight | akBottom);
  btnResultDelete = Button(pnlResult, "btnResultDelete");
  btnResultDelete->setToolTip(QString::fromUtf8(
      "Двойной щелчек мыши на  не выделенном \r\nфайле также выполняет это действие. "));
  r->Place(btnResultDelete, {446, 32, 100, 25}, akTop | akRight);
  btnResultRemove = Button(pnlResult, "btnResultRemove");
  r->Place(btnResultRemove, {446, 60, 100, 25}, akTop | akRight);
  btnResultCopy = Button(pnlResult, "btnResultCopy");
  r->Place(btnResultCopy, {446, 88, 100, 25}, akTop | akRight);
  btnResultSaveAs = Button(pnlResult, "btnResultSaveAs");
  r->Place(btnResultSaveAs, {446, 119, 100, 25}, akTop | akRight);
  connect(btnResultDelete, &QPushButton::clicked, this, Guarded([this] { btnResultDeleteClick(); }));
  connect(btnResultRemove, &QPushButton::clicked, this, Guarded([this] { btnResultRemoveClick(); }));
  connect(btnResultCopy, &QPushButton::clicked, this, Guarded([this] { btnResultCopyClick(); }));
  connect(btnResultSaveAs, &QPushButton::clicked, this, Guarded([this] { btnResultSaveAsClick(); }));
  connect(btnResultAutoSelect, &QPushButton::clicked, this,
          [this] { btnResultAutoSelectClick(); });
  connect(trvResult, &QTreeView::clicked, this, Guarded([this] { trvResultClick(); }));
  connect(trvResult, &QTreeView::doubleClicked, this, Guarded([this] {
    if (ResultControlsEnabled_) trvResultDblClick();
  }));
  trvResult->installEventFilter(this);

  auto* c = new TAnchorLayout(pnlResultCommand, {553, 79});
  lblResultEdit = Make<QLabel>(pnlResultCommand, "lblResultEdit");
  c->Place(lblResultEdit, {4, 2, 0, 0});
  lbxResultEdit = Make<QListView>(pnlResultCommand, "lbxResultEdit");
  lbxResultEdit->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbxResultEdit->setUniformItemSizes(true);
  c->Place(lbxResultEdit, {3, 17, 436, 59}, akLeft | akTop | akRight | akBottom);
  btnResultCancel = Button(pnlResultCommand, "btnResultCancel");
  btnResultCancel->setToolTip(QString::fromUtf8(
      "Двойной щелчек мыши на  выделенном \r\nфайле также выполняет это действие. "));
  c->Place(btnResultCancel, {446, 17, 100, 25}, akTop | akRight);
  btnResultCancelAll = Button(pnlResultCommand, "btnResultCancelAll");
  c->Place(btnResultCancelAll, {446, 45, 100, 25}, akTop | akRight);
  CommandView_ = new TCommandListModel(Commands_, this);
  lbxResultEdit->setModel(CommandView_);
  connect(lbxResultEdit, &QListView::clicked, this, Guarded([this] {
    if (ResultControlsEnabled_) lbxResultEditClick();
  }));
  connect(btnResultCancel, &QPushButton::clicked, this, Guarded([this] { btnResultCancelClick(); }));
  connect(btnResultCancelAll, &QPushButton::clicked, this, Guarded([this] { btnResultCancelAllClick(); }));

  BuildProgressStrip(Panel1, {"Bevel2", "lblResultStep", "lblResultPercent", "pbrResult",
                              "btnResultStop", "btnResultPause", "btnResultRun"},
                     Bevel2, lblResultStep, lblResultPercent, pbrResult, btnResultStop,
                     btnResultPause, btnResultRun);
  connect(btnResultRun, &QPushButton::clicked, this, Guarded([this] { btnResultRunClick(); }));
  connect(btnResultPause, &QPushButton::clicked, this, Guarded([this] { btnResultPauseClick(); }));
  connect(btnResultStop, &QPushButton::clicked, this, Guarded([this] { btnResultStopClick(); }));
}

void TfrmMain::BuildSettingPage() {
  auto* s = new TAnchorLayout(tbsSetting, {553, 384});
  lblLanguage = Make<QLabel>(tbsSetting, "lblLanguage");
  s->Place(lblLanguage, {8, 8, 0, 0});
  cmbLanguage = Make<QComboBox>(tbsSetting, "cmbLanguage");
  s->Place(cmbLanguage, {8, 23, 177, 21});
  lblTranslator = Make<QLabel>(tbsSetting, "lblTranslator");
  s->Place(lblTranslator, {188, 31, 0, 0});
  cbxLoadLastUseParams = Make<QCheckBox>(tbsSetting, "cbxLoadLastUseParams");
  s->Place(cbxLoadLastUseParams, {8, 52, 529, 17});
  cbxDeleteReadOnlyWhat = Make<QCheckBox>(tbsSetting, "cbxDeleteReadOnlyWhat");
  s->Place(cbxDeleteReadOnlyWhat, {8, 72, 529, 17});
  LanguageCombo_ = std::make_unique<TLanguageComboAdapter>(cmbLanguage);

  connect(cmbLanguage, &QComboBox::activated, this, Guarded([this] { cmbLanguageChange(); }));
  connect(cbxLoadLastUseParams, &QCheckBox::toggled, this, Guarded([this](bool on) { RegWriteBool("LoadLastUseParams", on); }));
  connect(cbxDeleteReadOnlyWhat, &QCheckBox::toggled, this, Guarded([this](bool on) { RegWriteBool("DeleteReadOnlyWhat", on); }));
}

// Start-up. A failing step is reported and the rest still runs, so the
// window always ends with a language set and its checksum table.
void TfrmMain::FormCreate(const std::string& languageFolder) {
  LangList_ = std::make_unique<TLangList>(
      languageFolder.empty() ? LanguageFolder() : languageFolder, LanguageCombo_.get());
  try {
    ApplyLanguage();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  setWindowTitle(MakeCaption(QString()));
  QGuiApplication::setApplicationName("Quillmere");
  MakeCRCTable();
  trvDir->SetRoot("/");
  cmbDrive->SetDrive("/");
  LastFolder.clear();
  pgcMain->setCurrentWidget(tbsOption);
  ResetSearchControls();
  EnableResultControls(true);
  edtMinSize->setMaximum(2147483647);
  ShowTotalSize();
  for (const QString& problem : LangList_->Problems) ShowError(problem);
  // Told once a session; a problem met while the languages were read is
  // told as the handler is set.
  SetSettingsProblemHandler([this](const QString& file) {
    ShowInformation(FormatMessage1(GetText("mesSettingsNotKept"), file));
  });
  try {
    cbxLoadLastUseParams->setChecked(RegReadBool("LoadLastUseParams", true));
    cbxDeleteReadOnlyWhat->setChecked(RegReadBool("DeleteReadOnlyWhat", true));
    if (cbxLoadLastUseParams->isChecked()) LoadLastParam();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

TfrmMain::~TfrmMain() {
  SetSettingsProblemHandler(nullptr);  // nothing is shown at exit
  try {
    SaveLastParam();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  try {
    ClearResult();
  } catch (const std::exception&) {
    // The totals label may not format; nothing is lost.
  }
  trvResult->setModel(nullptr);
}

void TfrmMain::ReportFailure(const std::exception& e) {
  Dialogs_->Message(TDialogs::Icon::Error, GetText("mesInformation"), QString::fromUtf8(e.what()));
}

// ---- texts ----

QString TfrmMain::GetText(std::string_view key) const {
  return LangList_ ? LangList_->GetText(key) : QString::fromLatin1(kNoLanguage.data(), 10);
}

void TfrmMain::ShowInformation(const QString& text) {
  Dialogs_->Message(TDialogs::Icon::Information, GetText("mesInformation"), text);
}

void TfrmMain::ShowError(const QString& text) {
  Dialogs_->Message(TDialogs::Icon::Error, GetText("mesInformation"), text);
}

void TfrmMain::ReportUnreadableFolders(const std::vector<std::string>& folders) {
  if (folders.empty()) return;
  if (!AskYesNo(FormatMessage1(GetText("mesFoldersNotRead"), QString::number(folders.size()))))
    return;
  // A message box grows with its text: beyond a screenful the rest is counted.
  constexpr size_t kShown = 40;
  QStringList lines;
  for (size_t i = 0; i < folders.size() && i < kShown; ++i) lines << DisplayPath(folders[i]);
  if (folders.size() > kShown) lines << QStringLiteral("... (+%1)").arg(folders.size() - kShown);
  ShowInformation(lines.join('\n'));
}

bool TfrmMain::AskYesNo(const QString& text) {
  return Dialogs_->Question(GetText("mesInformation"), text);
}

void TfrmMain::ApplyLanguage() {
  btnFind->setText(GetText("Find"));
  btnPause->setText(GetText("Pause"));
  btnStop->setText(GetText("Stop"));
  btnHelp->setText(GetText("Help"));
  btnAbout->setText(GetText("About"));
  btnResultDelete->setText(GetText("ResultDelete"));
  btnResultCopy->setText(GetText("ResultCopy"));
  btnResultRemove->setText(GetText("ResultMove"));
  btnResultRun->setText(GetText("ResultRun"));
  btnResultCancel->setText(GetText("ResultCancel"));
  btnResultCancelAll->setText(GetText("ResultUndoAll"));
  btnResultSaveAs->setText(GetText("ResultSaveAll"));
  btnResultPause->setText(GetText("Pause"));
  btnResultStop->setText(GetText("Stop"));
  lblPathFind->setText(GetText("Path for find"));
  lblLanguage->setText(GetText("LabelLang"));
  lblTranslator->setText("thank " + GetText("Translator"));
  lblResult->setText(GetText("LabelResult"));
  lblResultEdit->setText(GetText("LabelResultEdit"));
  lblMinSize->setText(GetText("FileMinSize"));
  RelayoutSizeRow();
  pgcMain->setTabText(0, GetText("Param"));
  pgcMain->setTabText(1, GetText("Result"));
  pgcMain->setTabText(2, GetText("Option"));
  lblStep->setText(GetText("Step0"));
  btnParamClear->setText(GetText("ParamClear"));
  btnParamOpen->setText(GetText("ParamLoad"));
  btnParamSaveAs->setText(GetText("ParamSaveAs"));
  btnResultAutoSelect->setText(GetText("ResultAutoSelect"));
  cbxLoadLastUseParams->setText(GetText("LoadLastUseParams"));
  cbxDeleteReadOnlyWhat->setText(GetText("DeleteReadOnlyWhat"));
  lblResultStep->setText(GetText("ResultStep0"));
  for (QLabel* l : {lblLanguage, lblTranslator, lblResult, lblResultEdit, lblPathFind})
    l->adjustSize();
  ShowTotalSize();
}

// The size field follows its label at 4 pixels, the unit box the field at 5.
void TfrmMain::RelayoutSizeRow() {
  lblMinSize->adjustSize();
  OptionLayout_->SetLeft(edtMinSize, lblMinSize->width() + 8);
  OptionLayout_->SetLeft(cmbMinSizeMetric, edtMinSize->x() + edtMinSize->width() + 5);
}

void TfrmMain::cmbLanguageChange() {
  LangList_->CurrentLanguage = LangList_->LanguageNameAt(cmbLanguage->currentIndex());
  try {
    ApplyLanguage();
    RegWriteString("Language", QString::fromStdString(LangList_->CurrentLanguage));
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

// A language text that does not fit the three figures is reported and the
// label keeps what it showed.
void TfrmMain::ShowTotalSize() {
  try {
    lblResultTotalSize->setText(FormatTotalSize(GetText("LabelTotalSize"), Result_.Totals()));
  } catch (const EFormatError& e) {
    ReportFailure(e);
  }
}

// ---- the search run ----

bool TfrmMain::Busy() const { return !btnFind->isEnabled() || !btnResultRun->isEnabled(); }

void TfrmMain::btnFindClick() {
  if (lbxPathFind->count() == 0) {
    ShowInformation(GetText("mesNotSelectedPathsForFind"));
    return;
  }
  EnableParamControls(false);
  btnFind->setEnabled(false);
  btnResultRun->setEnabled(false);  // a command run never starts inside a search
  btnPause->setEnabled(true);
  btnStop->setEnabled(true);
  ClearResult();
  TFileList FileList;
  FindPump_->UnreadableFolders.clear();
  try {
    MinSize = MinSizeInBytes();
    RunSearch(lbxPathFind->Paths().Items(), MinSize, FileList, *FindPump_);
    lblStep->setText(GetText("Step4"));
    BuildResultTree(FileList);
    pgcMain->setCurrentWidget(tbsResult);
    if (FileList.empty()) ShowInformation(GetText("mesCopyFileNotFind"));
    ReportUnreadableFolders(FindPump_->UnreadableFolders);
  } catch (const EMyStop&) {
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  FreeFileList(FileList);
  ResetSearchControls();
  EnableParamControls(true);
  btnResultRun->setEnabled(true);
  if (QuitRequested_) {
    QuitRequested_ = false;
    close();
  }
}

void TfrmMain::TogglePause(TTagButton* pause) {
  pause->Tag = 1 - pause->Tag;
  pause->setText(GetText(pause->Tag == 1 ? "Return" : "Pause"));
}

void TfrmMain::ConfirmStop(TTagButton* stop, std::string_view question) {
  if (AskYesNo(GetText(question))) stop->Tag = 1;
}

void TfrmMain::btnPauseClick() { TogglePause(btnPause); }
void TfrmMain::btnStopClick() { ConfirmStop(btnStop, "mesFindCanceld"); }

void TfrmMain::ResetSearchControls() {
  btnStop->Tag = 0;
  btnPause->Tag = 0;
  lblStep->setText(GetText("Step0"));
  btnPause->setText(GetText("Pause"));
  lblPercent->setText("0%");
  FindPump_->SetRange(0);
  btnPause->setEnabled(false);
  btnStop->setEnabled(false);
  btnFind->setEnabled(true);
}

void TfrmMain::EnableParamControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddDir, btnDelDir, cmbLanguage,
                                                    cmbMinSizeMetric, edtMinSize, btnParamClear,
                                                    btnParamOpen})
    w->setEnabled(enabled);
  btnParamSaveAs->setEnabled(true);
  lbxPathFind->SetDragging(enabled);
  trvDir->SetDragging(enabled);
}

void TfrmMain::BuildResultTree(const TFileList& list) {
  TWindowPump& pump = *FindPump_;
  pump.SetRange(list.empty() ? 1 : int(list.size()));
  TResultGroup* group = nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    const TFileItem& item = list[i];
    if (i == 0 || item.Group != list[i - 1].Group) group = Result_.AddGroup(item.Size);
    Result_.AddFile(group, item.FullName(), item.Identity);
    pump.SetPosition(int(i + 1));
    pump.Pump();
  }
  trvResult->expandAll();
  pump.SetPosition(pump.Maximum());
  if (Result_.GroupCount() > 0) trvResult->setCurrentIndex(ResultView_->index(0, 0));
  ShowTotalSize();
  pump.Pump();
}

void TfrmMain::ClearResult() {
  ::ClearResult(Result_, Commands_);
  ShowTotalSize();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (Busy() && !AskYesNo(GetText("mesNotFinishFinding"))) {
    event->ignore();
    return;
  }
  if (Busy()) QuitRequested_ = true;  // the run unwinds at its next pump call
  event->accept();
}

// ---- search folders and size ----

int64_t TfrmMain::MinSizeInBytes() const {
  return ::MinSizeInBytes(edtMinSize->value(), cmbMinSizeMetric->currentIndex());
}

void TfrmMain::ResetCaption() { setWindowTitle(MakeCaption(QString())); }

void TfrmMain::AddPath() {
  const QString picked = trvDir->SelectedPath();
  int row = -1;
  switch (lbxPathFind->Paths().AddPath(QFile::encodeName(picked).toStdString(), &row)) {
    case TAddPathResult::Added:
      lbxPathFind->Refresh(row);
      ResetCaption();
      break;
    case TAddPathResult::Overlaps:
      ShowInformation(GetText("mesPathDuplicate"));
      break;
    case TAddPathResult::NotStorable:
      ShowInformation(QString::fromUtf8(kPathNotStorableText));
      break;
    case TAddPathResult::Empty:
      break;
  }
}

void TfrmMain::DeletePath() {
  if (lbxPathFind->Paths().RemoveAt(lbxPathFind->currentRow())) {
    lbxPathFind->Refresh();
    ResetCaption();
  }
}

bool TfrmMain::PathIsFree(const std::string& path) const {
  return lbxPathFind->Paths().PathIsFree(path);
}

// ---- parameters ----

TSearchParams TfrmMain::CurrentParams() const {
  TSearchParams p;
  p.Folders = lbxPathFind->Paths();
  p.MinSize = edtMinSize->value();
  p.Unit = cmbMinSizeMetric->currentIndex();
  return p;
}

// Folders first, then the size (which resets the caption), then the unit.
void TfrmMain::ApplyParams(const TParamUpdate& update) {
  TSearchPathList& paths = lbxPathFind->Paths();
  if (update.ClearFolders) paths.Clear();
  paths.InsertAll(update.AddFolders);
  if (update.ClearFolders || !update.AddFolders.empty()) lbxPathFind->Refresh();
  if (update.MinSize) edtMinSize->setValue(*update.MinSize);
  if (update.Unit) cmbMinSizeMetric->setCurrentIndex(*update.Unit);
}

void TfrmMain::SaveLastParam() {
  TLeftOut leftOut;
  RegWriteString("LastParam", QString::fromStdString(MakeLastParam(CurrentParams(), &leftOut)));
}

void TfrmMain::LoadLastParam() {
  const QString text = RegReadString("LastParam", QString());
  if (text.isEmpty()) return;
  TParamUpdate update = ParseLastParam(text.toStdString());
  if (update.TooLarge) {
    ShowError(GetText("mesLastParamTooLarge"));
    return;
  }
  ApplyParams(update);
  for (const QString& error : update.Errors) ShowError(error);
}

bool TfrmMain::ConfirmReplace(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return true;
  return AskYesNo(GetText("mesFileExistSave"));
}

void TfrmMain::btnParamSaveAsClick() {
  std::optional<QString> chosen = Dialogs_->SaveFile("*.qsp");
  if (!chosen) return;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  if (!ConfirmReplace(asChosen)) return;
  const std::string name = WithDefaultExtension(asChosen);
  // The completed name is a different file: ask for it as well.
  if (name != asChosen && !ConfirmReplace(name)) return;
  TLeftOut leftOut;
  const std::string bytes = MakeParamFile(CurrentParams(), &leftOut);
  QString error;
  if (!WriteFileAtomic(name, bytes, error)) {
    ShowError(error);
    return;
  }
  setWindowTitle(MakeCaption(QFile::decodeName(QByteArray::fromStdString(name))));
}

void TfrmMain::btnParamOpenClick() {
  std::optional<QString> chosen = Dialogs_->OpenFile("*.qsp");
  if (!chosen) return;
  const std::string name = QFile::encodeName(*chosen).toStdString();
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    ShowError(GetText("mesFileNotExist"));
    return;
  }
  std::string bytes;
  QString error;
  const TParamFileRead read = ReadParamFileBytes(name, bytes, error);
  if (read.Status == TParamFileRead::TooLarge) {
    ShowError(FormatMessage1(GetText("mesFileTooLarge"), DisplayPath(name)));
    return;
  }
  if (!read) {
    ShowError(error);
    return;
  }
  TParamUpdate update = ParseParamFile(bytes);
  ApplyParams(update);
  for (const QString& e : update.Errors) ShowError(e);
  setWindowTitle(MakeCaption(*chosen));
}

void TfrmMain::btnParamClearClick() {
  if (!AskYesNo(GetText("mesWantClearParams"))) return;
  lbxPathFind->Paths().Clear();
  lbxPathFind->Refresh();
  edtMinSize->setValue(0);
  ResetCaption();
}

// ---- file commands ----

TResultFile* TfrmMain::SelectedFile() const {
  return ResultView_->FileAt(trvResult->currentIndex());
}

bool TfrmMain::CanAddCommand() {
  const TAddRefusal refusal = ::CanAddCommand(Result_, SelectedFile());
  if (refusal == TAddRefusal::None) return true;
  ShowInformation(GetText(RefusalKey(refusal)));
  return false;
}

std::string TfrmMain::SelectFolder() {
  QString start = QFileInfo(LastFolder).isDir() ? LastFolder : QString();
  std::optional<QString> folder = Dialogs_->SelectFolder(start);
  if (!folder || folder->isEmpty()) return {};
  LastFolder = *folder;
  return QFile::encodeName(*folder).toStdString();
}

void TfrmMain::AddCommand(TCommandKind kind) {
  if (!CanAddCommand()) return;
  TResultFile* file = SelectedFile();
  std::string folder;
  if (kind != TCommandKind::Delete) {
    folder = SelectFolder();
    if (folder.empty()) return;
  }
  const int row = Commands_.Add(file, kind, folder);
  if (row < 0) return;
  lbxResultEdit->setCurrentIndex(CommandView_->index(row));
  ShowTotalSize();
}

void TfrmMain::btnResultCancelClick() {
  const int row = lbxResultEdit->currentIndex().row();
  if (row < 0 || row >= Commands_.Count()) {
    ShowInformation(GetText("mesNoCommandsCancled"));
    return;
  }
  Commands_.Remove(row);
  ShowTotalSize();
}

void TfrmMain::btnResultCancelAllClick() {
  if (Commands_.Count() == 0) {
    ShowInformation(GetText("mesNoCommandsCancledAll"));
    return;
  }
  if (!AskYesNo(GetText("mesWantResultCancledAll"))) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Commands_.Clear();
  QGuiApplication::restoreOverrideCursor();
  ShowTotalSize();
}

void TfrmMain::lbxResultEditClick() {
  const int row = lbxResultEdit->currentIndex().row();
  if (row < 0 || row >= Commands_.Count()) return;
  if (const TResultFile* file = Commands_.At(row).File)
    trvResult->setCurrentIndex(ResultView_->FileIndex(file));
}

void TfrmMain::trvResultClick() {
  const TResultFile* file = SelectedFile();
  if (!file) return;
  const int row = Commands_.Find(file);
  if (row >= 0) lbxResultEdit->setCurrentIndex(CommandView_->index(row));
}

void TfrmMain::trvResultDblClick() {
  if (Result_.GroupCount() == 0) {
    ShowInformation(GetText("mesNotResult"));
    return;
  }
  TResultFile* file = SelectedFile();
  if (!file) {
    ShowInformation(GetText("mesNotSelectedPath"));
    return;
  }
  if (file->Marked) {
    // Cancels the file's own command, whatever line is selected.
    Commands_.Remove(Commands_.Find(file));
    ShowTotalSize();
  } else {
    btnResultDeleteClick();
  }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == trvResult) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      if (ResultControlsEnabled_) trvResultDblClick();
      return true;
    }
    if (event->type() == QEvent::KeyRelease) trvResultClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::btnResultAutoSelectClick() {
  if (Result_.GroupCount() == 0) {
    ShowInformation(GetText("mesNotResult"));
    return;
  }
  TfrmFilterResult dialog(this);
  dialog.exec();
}

void TfrmMain::AfterBatchMarking() {
  if (Commands_.Count() > 0)
    lbxResultEdit->setCurrentIndex(CommandView_->index(Commands_.Count() - 1));
  ShowTotalSize();
}

void TfrmMain::btnResultSaveAsClick() {
  if (Result_.GroupCount() == 0) {
    ShowInformation(GetText("mesNotResult"));
    return;
  }
  std::optional<QString> chosen = Dialogs_->SaveFile("*.txt");
  if (!chosen) return;
  const std::string asChosen = QFile::encodeName(*chosen).toStdString();
  if (!ConfirmReplace(asChosen)) return;
  const std::string name = ReportFileName(asChosen);
  if (name != asChosen && !ConfirmReplace(name)) return;
  try {
    SaveResultReport(Result_, name);
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

// ---- the command run ----

void TfrmMain::btnResultRunClick() {
  if (Commands_.Count() == 0) {
    ShowInformation(GetText("mesNoCommands"));
    return;
  }
  if (const int losing = GroupsLosingEveryCopy(Result_, Commands_);
      losing > 0 && !AskYesNo(FormatMessage1(GetText("mesRunLosesEveryCopy"), QString::number(losing))))
    return;
  EnableResultControls(false);
  btnFind->setEnabled(false);  // a search never starts inside a command run
  try {
    lblResultStep->setText(GetText("ResultStep1"));
    TRunOptions options;
    options.ConfirmReadOnly = cbxDeleteReadOnlyWhat->isChecked();
    options.ConfirmDeleteReadOnly = [this](const std::string& path) {
      return AskYesNo(FormatMessage1(GetText("mesFileReadOnly"), DisplayPath(path)));
    };
    options.CommandStarting = [this](int row) {
      lbxResultEdit->setCurrentIndex(CommandView_->index(row));
    };
    RunCommands(Commands_, *RunPump_, options);
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  lblResultStep->setText(GetText("ResultStep0"));
  lblResultPercent->setText("0%");
  RunPump_->SetRange(0);
  ShowTotalSize();
  EnableResultControls(true);
  btnResultPause->setText(GetText("Pause"));
  btnFind->setEnabled(true);
  if (QuitRequested_) {
    QuitRequested_ = false;
    close();
  }
}

void TfrmMain::btnResultPauseClick() { TogglePause(btnResultPause); }
void TfrmMain::btnResultStopClick() { ConfirmStop(btnResultStop, "mesCancelRunCommands"); }

void TfrmMain::EnableResultControls(bool enabled) {
  if (enabled) {
    btnResultPause->Tag = 0;
    btnResultStop->Tag = 0;
  }
  btnResultRun->setEnabled(enabled);
  btnResultPause->setEnabled(!enabled);
  btnResultStop->setEnabled(!enabled);
  for (QWidget* w : std::initializer_list<QWidget*>{btnResultCancel, btnResultCancelAll,
                                                    btnResultCopy, btnResultRemove,
                                                    btnResultDelete, btnResultAutoSelect,
                                                    cmbLanguage})
    w->setEnabled(enabled);
  ResultControlsEnabled_ = enabled;
}
