#include "ui/CommandRun.h"

#include "diverse/widgets/ShownPath.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "diverse/Diverse.h"
#include "diverse/widgets/WindowServices.h"
#include "ui/ProgressStrip.h"
#include "ui/ResultPage.h"
#include "diverse/FormatSize.h"
#include "diverse/widgets/SystemErrorText.h"
#include "results/FailureReason.h"
#include "results/RunJournal.h"
#include "settings/Settings.h"
#include "ui/SearchRun.h"

TCommandRun::TCommandRun(TWindowServices& services, TResultPage& page, const TSettings& settings,
                         const bool* quitRequested)
    : S_(services), Page_(page), Settings_(settings) {
  TProgressStrip& strip = *Page_.pnlRun;
  Pump_ = std::make_unique<TWindowPump>(strip.Bar, strip.Percent, strip.Pause, strip.Stop,
                                        quitRequested);
  connect(strip.Start, &QPushButton::clicked, this, Guarded(S_, [this] { btnResultRunClick(); }));
  connect(strip.Pause, &QPushButton::clicked, this,
          Guarded(S_, [this] { btnResultPauseClick(); }));
  connect(strip.Stop, &QPushButton::clicked, this, Guarded(S_, [this] { btnResultStopClick(); }));
}

TCommandRun::~TCommandRun() = default;

QString FitPathText(const QFontMetrics& metrics, int width, const QString& format,
                    std::vector<QString> args) {
  QString text = FormatArgs(format, args);
  if (args.empty() || metrics.horizontalAdvance(text) <= width) return text;
  const QString path = args[0];
  args[0].clear();
  const int rest = metrics.horizontalAdvance(FormatArgs(format, args));
  args[0] = metrics.elidedText(path, Qt::ElideMiddle, std::max(0, width - rest));
  text = FormatArgs(format, args);
  if (metrics.horizontalAdvance(text) > width) text = metrics.elidedText(text, Qt::ElideRight, width);
  return text;
}

void TCommandRun::ShowStep() {
  if (AtHand_.Started == 0) return;
  QLabel& step = *Page_.pnlRun->Step;
  // The position counts the commands carried out: once it reaches the
  // ones started, the one at hand is done and its bytes say no more.
  const bool underWay = Pump_->Position() < AtHand_.Started;
  std::vector<QString> args{AtHand_.Path};
  QString format = S_.GetText("RunStepFile");
  if (underWay && AtHand_.Copies && AtHand_.Done > 0) {
    format = S_.GetText("RunStepBytes");
    args.push_back(IsolatedLeftToRight(QString::fromStdString(FormatSize(AtHand_.Done))));
    args.push_back(IsolatedLeftToRight(QString::fromStdString(FormatSize(AtHand_.Total))));
  }
  // A pixel of slack each side, as for the search's step: the label asks
  // for a pixel more than a text's measure, and a text that filled it
  // would widen the window a pixel at a time.
  const int width = step.contentsRect().width() - 2;
  QString text;
  try {
    text = FitPathText(step.fontMetrics(), width, format, args);
  } catch (const EFormatError&) {
    // A language file's text that does not fit: the path alone.
    text = FitPathText(step.fontMetrics(), width, "%s", {AtHand_.Path});
  }
  if (step.text() != text) step.setText(text);
}

void TCommandRun::btnResultPauseClick() { TogglePause(S_, *Page_.pnlRun->Pause); }
void TCommandRun::btnResultStopClick() {
  ConfirmStop(S_, *Page_.pnlRun->Stop, "mesCancelRunCommands");
}

void TCommandRun::btnResultRunClick() {
  TCommandList& commands = Page_.Commands();
  if (commands.Count() == 0) {
    S_.ShowInformation(S_.GetText("mesNoCommands"));
    return;
  }
  if (MayChangeFiles) {
    bool changes = false;
    for (int row = 0, n = commands.Count(); row < n && !changes; ++row)
      changes = ChangesFile(commands.At(row).Kind);
    if (changes && !MayChangeFiles()) return;
  }
  // A value that could not be read has the safe choice: the trash, and the question.
  const bool trash = !Settings_.DeletePermanently();
  const TRunPlan plan = PlanRun(commands, trash);
  // A run that leaves no copy of some content always asks, No the default;
  // deleting for good, it says that no undo brings those files back.
  if (const int losing = GroupsLosingEveryCopy(Page_.Result(), commands); losing > 0) {
    const QString question =
        plan.DeletesForGood()
            ? FormatArgs(S_.GetCountText("mesRunDestroysForGood", losing),
                         {QString::number(losing), QString::number(plan.Deleted)})
            : FormatMessage1(S_.GetCountText("mesRunLosesEveryCopy", losing), QString::number(losing));
    if (!S_.AskYesNo(question)) return;
  }
  // A last look: what the run is about to do, unless the user switched
  // the question off. No is the default answer.
  if (Settings_.AskBeforeRun()) {
    std::vector<QString> figures;
    for (int n : {plan.Trashed, plan.Deleted, plan.Moved, plan.Copied, plan.Linked, plan.Cloned})
      figures.push_back(QString::number(n));
    figures.push_back(IsolatedLeftToRight(QString::fromStdString(FormatSize(plan.BytesFreed))));
    if (!S_.AskYesNo(FormatArgs(S_.GetText("mesRunSummary"), figures))) return;
  }
  // The journal that lets the run be undone, written as the run goes.
  // Starting it removes the last run's: should that stay all the same,
  // undo would take back that older run.
  TRunJournal journal;
  const std::string journalName = JournalFileName();
  if (journal.Start(journalName) != 0) {
    const char* key = ReadJournal(journalName).empty() ? "mesJournalNotWritten" : "mesJournalOldLeft";
    if (!S_.AskYesNo(FormatMessage1(S_.GetText(key), ShownPath(journalName)))) return;
  }
  TProgressStrip& strip = *Page_.pnlRun;
  TRunSummary summary;
  Running_ = true;
  Page_.EnableResultControls(false);
  if (RunningChanged) RunningChanged(true);  // a search never starts inside a command run
  try {
    strip.Step->setText(S_.GetText("ResultStep1"));
    TRunOptions options;
    options.ConfirmReadOnly = ConfirmReadOnly ? ConfirmReadOnly() : true;
    options.Trash = trash;
    if (journal.Started()) options.Journal = &journal;
    options.ConfirmDeleteReadOnly = [this](const std::string& path) {
      return S_.AskYesNo(FormatMessage1(S_.GetText("mesFileReadOnly"), ShownPath(path)));
    };
    options.CommandStarting = [this, &commands](int row) {
      Page_.SelectLine(row);
      const TCommand& command = commands.At(row);
      AtHand_.Path = ShownPath(command.Source);
      AtHand_.Copies = command.Kind == TCommandKind::Move || command.Kind == TCommandKind::Copy;
      AtHand_.Done = 0;
      AtHand_.Total = command.Identity.Size;
      ++AtHand_.Started;
    };
    options.FileProgress = [this](int64_t done, int64_t total) {
      AtHand_.Done = done;
      AtHand_.Total = total;
      Pump_->SetUnitPart(done, total);
    };
    AtHand_ = {};
    Pump_->OnFlush = [this] { ShowStep(); };
    summary = RunCommands(commands, *Pump_, options);
  } catch (const std::exception& e) {
    S_.ReportFailure(e);
  }
  Pump_->OnFlush = nullptr;
  AtHand_ = {};
  strip.Step->setText(S_.GetText("ResultStep0"));
  strip.Percent->setText("0%");
  Pump_->SetRange(0);
  Page_.ShowTotalSize();
  Page_.EnableResultControls(true);
  ResetPause(S_, *strip.Pause);
  Running_ = false;
  if (RunningChanged) RunningChanged(false);
  // The journal failed: the run ended after a command undo cannot take back.
  if (summary.JournalError != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(summary.JournalError));
    S_.ShowError(FormatArgs(S_.GetText("mesJournalWriteFailed"),
                            {ShownPath(journalName), reason, "\n" + ShownPath(summary.NotJournalled)}));
  }
  // Files an opened result grouped with files of other content: kept.
  QStringList differs;
  for (int row = 0; row < commands.Count(); ++row) {
    const TCommand& command = commands.At(row);
    if (command.Failed && command.LastResult.Status == TFileOpStatus::ContentDiffers)
      differs << ShownPath(command.Source);
  }
  if (!differs.isEmpty()) S_.ShowError(S_.GetText("mesContentDiffers") + "\n\n" + differs.join('\n'));
  if (Finished) Finished();
}

QString UndoLeftLines(TWindowServices& services, const TUndoOutcome& outcome) {
  QString lines;
  for (const auto& [entry, result] : outcome.Left) {
    const char* key = UndoLeftKey(entry, result);
    QString why = services.GetText(key);
    if (std::strcmp(key, "UndoLeftRefused") == 0)
      why = FormatMessage1(why, SystemErrorText(services, result.Errno));
    lines += "\n" + ShownPath(JournalEntryText(entry)) + " (" + why + ")";
  }
  return lines;
}
