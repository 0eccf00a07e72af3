#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>

#include "diverse/Diverse.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/Mnemonics.h"
#include "diverse/widgets/ShortcutUnderlines.h"
#include "settings/SettingsStore.h"
#include "ui/About.h"
#include "ui/CommandRun.h"
#include "ui/HelpWindow.h"
#include "ui/IgnoreFiles.h"
#include "ui/IgnoreListPanel.h"
#include "ui/ParamsPage.h"
#include "ui/PlatformWidgets.h"
#include "ui/ProgressStrip.h"
#include "ui/ResultPage.h"
#include "ui/SearchRun.h"
#include "ui/SettingsPage.h"

namespace {
// Pages whose contents need more room make the window grow: Qt's tab
// widget does not tell its parent when a page's size hints change, so it
// listens for its pages' layout requests itself.
class TPageControl : public QTabWidget {
 public:
  using QTabWidget::QTabWidget;
  void AddPage(QWidget* page) {
    addTab(page, QString());
    page->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) updateGeometry();
    return QTabWidget::eventFilter(watched, e);
  }
};

TDialogs* OwnedOrGiven(TDialogs* given, std::unique_ptr<TDialogs>& own, QWidget* owner) {
  if (given) return given;
  own = std::make_unique<TQtDialogs>(owner);
  return own.get();
}
}  // namespace

TfrmMain::TfrmMain(TDialogs* dialogs, const std::string& languageFolder, QWidget* parent)
    : QMainWindow(parent),
      Dialogs_(OwnedOrGiven(dialogs, OwnDialogs_, this)),
      Services_(*Dialogs_),
      LastFolder(Services_.LastFolder) {
  setObjectName("frmMain");
  auto* pages = new TPageControl(this);
  pgcMain = pages;
  pgcMain->setObjectName("pgcMain");
  setCentralWidget(pgcMain);
  Params = new TParamsPage(Services_, UserSettings_);
  ResultPage = new TResultPage(Services_);
  Settings = new TSettingsPage(Services_, UserSettings_);
  pages->AddPage(Params);
  pages->AddPage(ResultPage);
  pages->AddPage(Settings);
  Search = new TSearchRun(Services_, *Params, *ResultPage, &QuitRequested_);
  Search->setParent(this);
  Run = new TCommandRun(Services_, *ResultPage, UserSettings_, &QuitRequested_);
  Run->setParent(this);
  NameControls();

  Params->CaptionChanged = [this](const QString& fileName) { SetCaption(fileName); };
  ResultPage->SearchFolders = [this] { return lbxPathFind->Paths().Searched(); };
  ResultPage->MarkingChain = [this] { return UserSettings_.MarkingChain(); };
  ResultPage->MarkingChainUsed = [this](const TKeepChain& chain) { UserSettings_.SetMarkingChain(chain); };
  Settings->LanguagePicked = [this](int index) { cmbLanguageChange(index); };
  Settings->ProtectedChanged = [this] { ProtectedFoldersChanged(); };
  Search->RunningChanged = [this](bool running) {
    btnResultRun->setEnabled(!running);
    btnResultOpenResult->setEnabled(!running);
    cmbLanguage->setEnabled(!running);
    // The picture cache is not cleared under a search that writes it.
    Settings->SearchRunning = running;
    Settings->ShowPictureCacheSize();
  };
  Search->ScanFilter = [this] { return Settings->ScanFilter(); };
  Search->IgnoreList = [this] { return &UserSettings_.IgnoreList(); };
  ResultPage->IgnoreFiles = [this](const std::vector<std::vector<std::string>>& sets) {
    if (IgnoreFiles(Services_, UserSettings_, *ResultPage, sets)) Settings->pnlIgnore->ShowPairs();
  };
  Search->ResultReady = [this] { pgcMain->setCurrentWidget(tbsResult); };
  Search->Finished = [this] { RunEnded(); };
  Run->RunningChanged = [this](bool running) {
    btnFind->setEnabled(!running);
    cmbLanguage->setEnabled(!running);
  };
  Run->ConfirmReadOnly = [this] { return cbxDeleteReadOnlyWhat->isChecked(); };
  Run->MayChangeFiles = [this] { return Settings->ProtectedFoldersReady(); };
  Run->Finished = [this] { RunEnded(); };
  // A paused run says so on its step line.
  const auto paused = [this] { return GetText("StatusPaused"); };
  FindPump().ShowPausedIn(lblStep, paused);
  RunPump().ShowPausedIn(lblResultStep, paused);
  connect(btnAbout, &QPushButton::clicked, this, Guarded(Services_, [this] { btnAboutClick(); }));
  connect(btnHelp, &QPushButton::clicked, this, Guarded(Services_, [this] { btnHelpClick(); }));

  FormCreate(languageFolder);
}

// The controls by their names, for the code and the tests that use them.
void TfrmMain::NameControls() {
  tbsOption = Params;
  tbsResult = ResultPage;
  tbsSetting = Settings;
  TParamsPage& p = *Params;
  pnlOption = p.pnlOption;
  pnlParamCommand = p.pnlParamCommand;
  pnlStep = p.pnlStep;
  lblPathFind = p.lblPathFind;
  lblMinSize = p.lblMinSize;
  lbxPathFind = p.lbxPathFind;
  edtPathFind = p.edtPathFind;
  btnAddDir = p.btnAddDir;
  btnDelDir = p.btnDelDir;
  cmbDrive = p.cmbDrive;
  trvDir = p.trvDir;
  edtMinSize = p.edtMinSize;
  cmbMinSizeMetric = p.cmbMinSizeMetric;
  btnParamClear = p.btnParamClear;
  btnParamOpen = p.btnParamOpen;
  btnParamSaveAs = p.btnParamSaveAs;
  btnAbout = p.btnAbout;
  btnHelp = p.btnHelp;
  bvlFind = p.pnlStep->Bevel;
  lblStep = p.pnlStep->Step;
  lblPercent = p.pnlStep->Percent;
  pbrFind = p.pnlStep->Bar;
  btnStop = p.pnlStep->Stop;
  btnPause = p.pnlStep->Pause;
  btnFind = p.pnlStep->Start;

  TResultPage& r = *ResultPage;
  pnlResult = r.pnlResult;
  pnlResultCommand = r.pnlResultCommand;
  pnlRun = r.pnlRun;
  splResultCommands = r.splResultCommands;
  lblResult = r.lblResult;
  lblResultTotalSize = r.lblResultTotalSize;
  lblResultEdit = r.lblResultEdit;
  btnResultAutoSelect = r.btnResultAutoSelect;
  trvResult = r.trvResult;
  btnResultDelete = r.btnResultDelete;
  btnResultMove = r.btnResultMove;
  btnResultCopy = r.btnResultCopy;
  btnResultSaveAs = r.btnResultSaveAs;
  btnResultSaveResult = r.btnResultSaveResult;
  btnResultOpenResult = r.btnResultOpenResult;
  lbxResultEdit = r.lbxResultEdit;
  btnResultCancel = r.btnResultCancel;
  btnResultCancelAll = r.btnResultCancelAll;
  bvlRun = r.pnlRun->Bevel;
  lblResultStep = r.pnlRun->Step;
  lblResultPercent = r.pnlRun->Percent;
  pbrResult = r.pnlRun->Bar;
  btnResultStop = r.pnlRun->Stop;
  btnResultPause = r.pnlRun->Pause;
  btnResultRun = r.pnlRun->Start;

  TSettingsPage& s = *Settings;
  lblLanguage = s.lblLanguage;
  lblTranslator = s.lblTranslator;
  cmbLanguage = s.cmbLanguage;
  cbxLoadLastUseParams = s.cbxLoadLastUseParams;
  cbxDeleteReadOnlyWhat = s.cbxDeleteReadOnlyWhat;
}

// Start-up. A failing step is reported and the rest still runs, so the
// window always ends with a language set and its checksum table.
void TfrmMain::FormCreate(const std::string& languageFolder) {
  // The settings first, the protected folders first of them: nothing read
  // after them keeps them out of force. Settings are read value by value
  // without throwing; the names of those that could not be read are told
  // in one message at the end.
  TakeBadSettings();
  UserSettings_.Load();
  Settings->ShowProtectedFolders();
  ProtectedFoldersChanged();
  LanguageFolder_ = languageFolder.empty() ? LanguageFolder() : languageFolder;
  LangList_ =
      std::make_unique<TLangList>(LanguageFolder_, UserSettings_.Language(), &Settings->LanguageCombo());
  Services_.SetLanguages(LangList_.get());
  try {
    ApplyLanguage();
  } catch (const std::exception& e) {
    Services_.ReportFailure(e);
  }
  SetCaption(QString());
  QGuiApplication::setApplicationName("Quillmere");
  trvDir->SetRoot(std::string("/"));
  cmbDrive->SetDrive("/");
  Params->ShowLastTreeFolder();
  Params->ShowStoredSearchKind();
  LastFolder.clear();
  pgcMain->setCurrentWidget(tbsOption);
  Search->ResetSearchControls();
  ResultPage->EnableResultControls(true);
  edtMinSize->setMaximum(2147483647);
  ResultPage->ShowTotalSize();
  for (const QString& problem : LangList_->Problems) Services_.ShowError(problem);
  // Told once a session; a problem met while the languages were read is
  // told as the handler is set.
  SetSettingsProblemHandler([this](const QString& file) {
    Services_.ShowWarning(FormatMessage1(GetText("mesSettingsNotKept"), file));
  });
  Settings->LoadOptions();
  try {
    if (cbxLoadLastUseParams->isChecked()) Params->LoadLastParam();
  } catch (const std::exception& e) {
    Services_.ReportFailure(e);
  }
  RestoreWindowState();
  if (const QStringList bad = TakeBadSettings(); !bad.isEmpty()) {
    try {
      Services_.ShowError(FormatMessage1(GetText("mesBadSettings"), "\n" + bad.join('\n')));
    } catch (const std::exception& e) {
      Services_.ReportFailure(e);
    }
  }
}

TfrmMain::~TfrmMain() {
  SetSettingsProblemHandler(nullptr);  // nothing is shown at exit
  if (QtTranslator_) QCoreApplication::removeTranslator(QtTranslator_.get());
  QLocale::setDefault(QLocale::system());
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  UnderlineShortcutLetters(true);
  try {
    Params->SaveLastParam();
  } catch (const std::exception& e) {
    Services_.ReportFailure(e);
  }
  try {
    ResultPage->ClearResult();
  } catch (const std::exception&) {
    // The totals label may not format; nothing is lost.
  }
}

TWindowPump& TfrmMain::FindPump() { return Search->Pump(); }
TWindowPump& TfrmMain::RunPump() { return Run->Pump(); }
TResultModel& TfrmMain::Result() { return ResultPage->Result(); }
TCommandList& TfrmMain::Commands() { return ResultPage->Commands(); }

bool TfrmMain::Busy() const { return Search->Running() || Run->Running(); }

void TfrmMain::SetCaption(const QString& fileName) { setWindowTitle(MakeCaption(fileName)); }

bool TfrmMain::ApplyLanguage() {
  // The direction first: the pages isolate paths and figures by it.
  ApplyLocale();
  Params->ApplyLanguage();
  ResultPage->ApplyLanguage();
  Settings->ApplyLanguage();
  pgcMain->setTabText(0, GetText("Param"));
  pgcMain->setTabText(1, GetText("Result"));
  pgcMain->setTabText(2, GetText("Option"));
  for (QWidget* page : {tbsOption, tbsResult, tbsSetting}) AddMissingMnemonics(page);
  ApplyDialogLanguage();
  return ResultPage->ShowTotalSize();
}

// A language whose totals text cannot be formatted is shown (the failure
// reported) but not kept as the choice.
void TfrmMain::cmbLanguageChange(int index) {
  LangList_->CurrentLanguage = LangList_->LanguageNameAt(index);
  if (!ApplyLanguage()) return;
  UserSettings_.SetLanguage(LangList_->CurrentLanguage);
}

// The language's code ("en"), or "" when its text is missing or no code.
QString TfrmMain::LocaleCode() const {
  static const QRegularExpression kCode("^[a-z]{2,3}(_[A-Z]{2})?$");
  const QString code = GetText("Locale");
  return kCode.match(code).hasMatch() ? code : QString();
}

// A text for a button of Qt's own boxes: "" (Qt's own) when the language
// lacks it, rather than a sentinel on every button.
QString TfrmMain::ButtonText(std::string_view key) const {
  const QString text = GetText(key);
  return TWindowServices::IsMissing(text) ? QString() : text;
}

// The locale of the language for Qt's own dialogs, the window's direction
// and the look of its shortcut letters.
void TfrmMain::ApplyLocale() {
  const QString code = LocaleCode();
  // Dates, month names and numbers in Qt's own dialogs follow the language.
  QLocale::setDefault(code.isEmpty() ? QLocale::system() : QLocale(code));
  // A right-to-left language mirrors the window; its paths stay left to right.
  QGuiApplication::setLayoutDirection(code.isEmpty() ? Qt::LeftToRight : QLocale(code).textDirection());
  UnderlineShortcutLetters(!JoinsLetters(code));
}

// The message boxes' buttons and Qt's own texts (file dialogs and the
// like) in the current language, where Qt has them.
void TfrmMain::ApplyDialogLanguage() {
  if (auto* real = dynamic_cast<TQtDialogs*>(Dialogs_)) {
    TQtDialogs::TTexts texts;
    texts.Ok = ButtonText("ButtonOK");
    texts.Cancel = ButtonText("ButtonCancel");
    texts.Yes = ButtonText("ButtonYes");
    texts.No = ButtonText("ButtonNo");
    if (const QString caption = ButtonText("FolderDialogCaption"); !caption.isEmpty())
      texts.FolderCaption = caption;
    real->SetTexts(texts);
  }
  if (QtTranslator_) {
    QCoreApplication::removeTranslator(QtTranslator_.get());
    QtTranslator_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  }
  const QString code = LocaleCode();
  if (code.isEmpty()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  QtTranslator_ = std::move(translator);
  // Qt's widgets take in their new texts now, not in the next dialog shown.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QString TfrmMain::HelpFolder() const {
  return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(LanguageFolder_)) +
                         "/../help");
}

// The help file beside the program comes first; else the help page of the
// current language, else the English one; else a message says where help
// was looked for.
void TfrmMain::btnHelpClick() {
  const QString beside = QCoreApplication::applicationDirPath() + "/HelpRus.chm";
  if (QFileInfo(beside).isFile()) {
    Dialogs_->OpenUrl(beside);
    return;
  }
  const QString folder = HelpFolder();
  QStringList pages;
  if (const QString code = LocaleCode(); !code.isEmpty()) pages << "quillmere." + code + ".html";
  pages << "quillmere.en.html";
  for (const QString& page : pages) {
    const QString path = folder + "/" + page;
    if (!QFileInfo(path).isFile()) continue;
    // A language without a page of its own says so in its own words.
    if (page != pages.front())
      if (const QString note = ButtonText("HelpInEnglish"); !note.isEmpty()) Services_.ShowInformation(note);
    // With no browser on the desktop, the page shows in a window of ours.
    if (!Dialogs_->OpenPage(path)) {
      if (!Help_) Help_ = new THelpWindow(GetText("HelpCaption"), this);
      Help_->setWindowTitle(GetText("HelpCaption"));
      Help_->ShowPage(path);
    }
    return;
  }
  Services_.ShowInformation(FormatMessage1(GetText("mesHelpMissing"), folder));
}

void TfrmMain::btnAboutClick() {
  TfrmAbout about(Services_, this);
  about.exec();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (Busy() && !Services_.AskYesNo(GetText("mesNotFinishFinding"))) {
    event->ignore();
    return;
  }
  if (Busy()) QuitRequested_ = true;  // the run unwinds at its next pump call
  try {
    // The parameters are stored as the window goes: say now what they lose.
    if (!LeftOutTold_) Params->TellLeftOut(Params->FoldersLastParamLeavesOut());
    LeftOutTold_ = true;
    SaveWindowState();
  } catch (const std::exception& e) {
    Services_.ReportFailure(e);
  }
  event->accept();
}

// The window's size and place, the border between the result and the
// command list, and the page shown are kept beside the other settings.
// What cannot be read back is left at the defaults: first start's size, in
// the middle of the screen.
void TfrmMain::RestoreWindowState() {
  // A value of the wrong kind is named with the other bad settings; one
  // that does not restore (another screen, another Qt) is passed over.
  const TWindowState& stored = UserSettings_.WindowState();
  ensurePolished();  // the sizes the style gives when shown
  // Kept on another, larger screen, or with a larger font, the window is
  // brought inside this screen's free area once its frame is known.
  if (!restoreGeometry(QByteArray::fromBase64(stored.Geometry.toLatin1()))) {
    const QRect screen = this->screen()->availableGeometry();
    resize(sizeHint().boundedTo(screen.marginsRemoved(FrameMargins()).size()).expandedTo(minimumSizeHint()));
    CentreWhenShown_ = true;
  }
  FitWhenShown_ = true;
  splResultCommands->restoreState(QByteArray::fromBase64(stored.Splitter.toLatin1()));
  ResultPage->RestoreViewState(stored.View);
  ResultPage->RestorePreviewState(stored.Preview);
  bool isNumber = false;
  const int page = stored.Page.toInt(&isNumber);
  if (isNumber && page >= 0 && page < pgcMain->count()) pgcMain->setCurrentIndex(page);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FitWhenShown_) return;
  FitWhenShown_ = false;
  FitIntoScreen(CentreWhenShown_);
  CentreWhenShown_ = false;
}

// The frame the window manager puts around the window, once it is known.
QMargins TfrmMain::KnownFrameMargins() const {
  const QRect f = frameGeometry(), g = geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame, or while it is not known (before the window is shown, or with
// no window manager) room for a title bar and thin borders.
QMargins TfrmMain::FrameMargins() const {
  if (const QMargins known = KnownFrameMargins(); !known.isNull()) return known;
  const int border = 4;
  const int title =
      fontMetrics().height() + style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this) + 8;
  return {border, std::max(title, 24), border, border};
}

// Keeps the window with its frame inside the screen's free area (without
// panels): no larger, and with its title bar and edges inside, as far as
// the room its texts need allows.
// centre: the frame in the middle of it, as at the first start.
void TfrmMain::FitIntoScreen(bool centre) {
  const QRect screen = this->screen()->availableGeometry();
  const QMargins frame = FrameMargins(), known = KnownFrameMargins();
  const QRect room = screen.marginsRemoved(frame);
  // Never smaller than every text needs: a window that cannot fit shows
  // its top left corner, title bar included.
  if (const QSize size = geometry().size().boundedTo(room.size()).expandedTo(minimumSizeHint());
      size != geometry().size())
    resize(size);
  const QSize size = geometry().size();
  QPoint at = geometry().topLeft();
  if (centre) {
    QRect framed = geometry().marginsAdded(known);
    framed.moveCenter(screen.center());
    at = framed.topLeft() + QPoint(known.left(), known.top());
  }
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  if (at != geometry().topLeft()) move(at - QPoint(known.left(), known.top()));
}

void TfrmMain::SaveWindowState() {
  TWindowState state;
  state.Geometry = QString::fromLatin1(saveGeometry().toBase64());
  state.Splitter = QString::fromLatin1(splResultCommands->saveState().toBase64());
  state.View = ResultPage->ViewState();
  state.Preview = ResultPage->PreviewState();
  state.Page = QString::number(pgcMain->currentIndex());
  UserSettings_.SetWindowState(state);
}

// Files of protected folders show as such and take no changing command.
void TfrmMain::ProtectedFoldersChanged() {
  ResultPage->Result().SetProtectedFolders(UserSettings_.Protected().Folders());
}

// A close asked for during a run closes the window once the run is over.
void TfrmMain::RunEnded() {
  if (!QuitRequested_) return;
  QuitRequested_ = false;
  close();
}
