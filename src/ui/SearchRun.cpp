/*
 * Runs a search from the press of Start to the filled result page. btnFindClick locks the
 * parameter controls, empties the result, runs either the file search or the picture search, and
 * has BuildResultTree or BuildPictureTree turn the list found into groups. One TWindowPump serves
 * both searches: it carries the progress, the figures and the unreadable paths, and its callbacks
 * reach ShowStep, which writes the step label. An EMyStop ends a run without a message, and the
 * cleanup after the try follows in that case too. The figures have to be read before
 * ResetSearchControls clears them.
 */
#include "ui/SearchRun.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QSpinBox>
#include <cmath>
#include <cstring>
#include <optional>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/widgets/Mnemonics.h"
#include "diverse/widgets/ShownPath.h"
#include "diverse/widgets/WindowServices.h"
#include "results/HideIgnored.h"
#include "pictures/IgnoredPictures.h"
#include "pictures/PictureCache.h"
#include "search/Search.h"
#include "ui/FolderRoles.h"
#include "ui/ParamsPage.h"
#include "ui/PlatformWidgets.h"
#include "ui/ProgressStrip.h"
#include "ui/ResultPage.h"
#include "ui/SearchSummary.h"

namespace {

// The window's pump as the picture search's progress: the same bar,
// figures, Pause and Stop.
class TPicturesPump : public TPicturesProgress {
 public:
  // Holds the pump by reference, so the pump must outlive this object.
  explicit TPicturesPump(TWindowPump& pump) : P_(pump) {}
  void SetRange(int maximum) override { P_.SetRange(maximum); }
  void SetPosition(int position) override { P_.SetPosition(position); }
  int Position() const override { return P_.Position(); }
  int Maximum() const override { return P_.Maximum(); }
  void Pump() override { P_.Pump(); }
  void BeginStep(int step) override { P_.BeginStep(step); }
  void FolderUnreadable(const std::string& folder, int error) override { P_.FolderUnreadable(folder, error); }
  void FileUnreadable(const std::string& path, int error) override { P_.FileUnreadable(path, error); }
  void PictureUnreadable(const std::string& path, TPictureError error) override { P_.PictureUnreadable(path, error); }
  void FilesFound(int64_t count) override { P_.FilesFound(count); }
  void FoldersWalked(int64_t count) override { P_.FoldersWalked(count); }
  void Bytes(int64_t done, int64_t toRead) override { P_.Bytes(done, toRead); }
  // Told once the search has ended, so it never stops the search.
  void CacheTrouble(TCacheTrouble trouble, const std::string& detail) override {
    // The first trouble wins: once Trouble is set, neither field changes, so the detail belongs to
    // the trouble kept. The comma puts both assignments under the one condition.
    if (!Trouble) Trouble = trouble, TroubleDetail = detail;
  }
  std::optional<TCacheTrouble> Trouble;
  std::string TroubleDetail;

 private:
  TWindowPump& P_;
};

}  // namespace

// A strip's button keeps a shortcut letter unique on its page (the
// strip's parent).
void TogglePause(TWindowServices& s, TTagButton& pause) {
  // Tag is 0 or 1, and 1 - Tag flips it: 0 becomes 1 with the caption "Return", 1 becomes 0 with
  // "Pause".
  pause.Tag = 1 - pause.Tag;
  pause.setText(s.GetText(pause.Tag == 1 ? "Return" : "Pause"));
  // Runs after setText, because the new caption replaces the one that had the letter. The button
  // must already sit in its strip, and the strip on its page.
  AddMissingMnemonics(pause.parentWidget()->parentWidget());
}

// Resets the caption alone. The caller clears Tag first, as ResetSearchControls does; with Tag
// still 1 the next toggle would give 0 and show "Pause" again.
void ResetPause(TWindowServices& s, TTagButton& pause) {
  pause.setText(s.GetText("Pause"));
  AddMissingMnemonics(pause.parentWidget()->parentWidget());
}

void ConfirmStop(TWindowServices& s, TTagButton& stop, std::string_view question) {
  // Yes only sets the flag and interrupts nothing here; any other answer leaves Tag as it was.
  if (s.AskYesNo(s.GetText(question))) stop.Tag = 1;
}

TSearchRun::TSearchRun(TWindowServices& services, TParamsPage& params, TResultPage& result,
                       const bool* quitRequested)
    : S_(services), Params_(params), Result_(result) {
  TProgressStrip& strip = *Params_.pnlStep;
  // quitRequested is handed on as a pointer, so a change made during the run can be seen; the bool
  // must live as long as the pump uses it.
  Pump_ = std::make_unique<TWindowPump>(strip.Bar, strip.Percent, strip.Pause, strip.Stop,
                                        quitRequested);
  Pump_->OnBeginStep = [this](int step) {
    // The picture search's steps have texts of their own, up to the result.
    const std::string prefix = step < 4 ? StepKey_ : "Step";
    // Step 2 of a picture search reads "PictureStep2", but step 4 reads "Step4" in both kinds of
    // search.
    ShowStep(S_.GetText(prefix + std::to_string(step)));
  };
  // Passes the current text back in, so ShowStep sees no new step: the figures are renewed and the
  // estimate of the time left goes on.
  Pump_->OnFlush = [this] { ShowStep(StepText_); };
  connect(strip.Start, &QPushButton::clicked, this, Guarded(S_, [this] { btnFindClick(); }));
  connect(strip.Pause, &QPushButton::clicked, this, Guarded(S_, [this] { btnPauseClick(); }));
  connect(strip.Stop, &QPushButton::clicked, this, Guarded(S_, [this] { btnStopClick(); }));
}

TSearchRun::~TSearchRun() = default;

void TSearchRun::btnPauseClick() { TogglePause(S_, *Params_.pnlStep->Pause); }
void TSearchRun::btnStopClick() { ConfirmStop(S_, *Params_.pnlStep->Stop, "mesFindCanceld"); }

void TSearchRun::btnFindClick() {
  // Comes before any control is touched, so this return has nothing to undo.
  if (Params_.lbxPathFind->count() == 0) {
    S_.ShowInformation(S_.GetText("mesNotSelectedPathsForFind"));
    return;
  }
  TProgressStrip& strip = *Params_.pnlStep;
  // Running_, the locked controls and RunningChanged(true) are undone after the catch blocks. A
  // return added in between would leave the page locked.
  Running_ = true;
  Params_.EnableParamControls(false);
  strip.Start->setEnabled(false);
  if (RunningChanged) RunningChanged(true);  // a command run never starts inside a search
  strip.Pause->setEnabled(true);
  strip.Stop->setEnabled(true);
  QElapsedTimer clock;
  // Read only after the tree is built, so the time shown includes pauses and the building of the
  // result.
  clock.start();
  Result_.ClearResult();
  // Declared outside the try so that FreeFileList can release it after a stop or a failure as
  // well.
  TFileList FileList;
  // The lists must start empty: the result's search description, the summary and ReportUnreadable
  // all read them after the search.
  Pump_->ClearUnreadable();
  Pump_->ClearFigures();
  try {
    const int64_t MinSize = Params_.MinSizeInBytes();
    TScanFilter filter = ScanFilter ? ScanFilter() : TScanFilter();
    const TSearchPathList& paths = Params_.lbxPathFind->Paths();
    // Stands after ClearResult and before the search, since it is given both the emptied result
    // and the filter the search will use.
    AddFolderRoles(paths, filter, Result_.Result());
    const bool pictures = Params_.SimilarPictures();
    std::vector<TSimilarPicture> found;
    // Kept outside the branch because the picture pump ends with it, while the user is told of the
    // trouble only after the result is shown.
    std::optional<TCacheTrouble> cacheTrouble;
    std::string cacheDetail;
    if (pictures) {
      StepKey_ = "PictureStep";
      TPicturesPump pump(*Pump_);
      TPictureSearch how;
      how.Level = Params_.Similarity();
      how.CacheFile = DefaultPictureCacheFile();
      // Ignored pictures are dropped from found before the tree is built, so when none are left
      // the user is told that nothing similar was found. The file search instead hides ignored
      // files in BuildResultTree, once the model is filled.
      RunSimilarPictures(paths.Searched(), MinSize, filter, how, found, pump);
      if (IgnoreList)
        if (const TIgnoreList* ignored = IgnoreList())
          DropIgnoredPictures(found, *ignored, SimilarityDistance(how.Level));
      cacheTrouble = pump.Trouble;
      cacheDetail = pump.TroubleDetail;
    } else {
      RunSearch(paths.Searched(), MinSize, FileList, *Pump_, filter);
    }
    ShowStep(S_.GetText("Step4"));
    TResultSearch search;
    search.Program = std::string("Quillmere ") + QUILLMERE_VERSION;
    search.Folders = paths.Searched();
    search.MinSize = MinSize;
    search.MaxSize = filter.MaxSize;
    search.Exclude = filter.Exclude;
    search.OneFileSystem = filter.OneFileSystem;
    search.Hidden = filter.Hidden;
    // Unreadable and UnreadableReasons run in parallel: entry i of one belongs to entry i of the
    // other. Errno counts only where the reason has no picture error.
    for (size_t i = 0; i < Pump_->Unreadable.size(); ++i) {
      const TUnreadableReason& reason = Pump_->UnreadableReasons[i];
      search.Unreadable.push_back({Pump_->Unreadable[i], reason.Picture != TPictureError::None
                                                             ? PictureErrorText(reason.Picture)
                                                             : std::strerror(reason.Errno)});
    }
    Result_.SetSearch(std::move(search));
    if (pictures) BuildPictureTree(found, SimilarityDistance(Params_.Similarity()));
    else BuildResultTree(FileList);
    // Must follow the building of the tree, because groups and wasted bytes are counted from the
    // result model.
    TSearchFigures figures = Figures(clock.elapsed());
    figures.Pictures = pictures;
    Result_.pnlSearchSummary->ShowFigures(std::move(figures));
    // Called ahead of the messages below, so the window can show the result page before the first
    // of them opens.
    if (ResultReady) ResultReady();
    // What could not be read comes first: it may be why nothing was found.
    ReportUnreadable(Pump_->Unreadable, Pump_->UnreadableReasons, Pump_->UnreadableFiles);
    if (cacheTrouble) {
      // Trouble other than SetAside and Locked is told as the cache being unavailable.
      const char* key = *cacheTrouble == TCacheTrouble::SetAside ? "mesPictureCacheSetAside"
                        : *cacheTrouble == TCacheTrouble::Locked ? "mesPictureCacheLocked"
                                                                 : "mesPictureCacheUnavailable";
      S_.ShowInformation(FormatMessage1(S_.GetText(key), DisplayPath(cacheDetail)));
    }
    // Asks the list of the search, not the model: copies that the ignore list hid afterwards still
    // count as found.
    if (pictures ? found.empty() : FileList.empty())
      S_.ShowInformation(S_.GetText(pictures ? "mesSimilarNotFound" : "mesCopyFileNotFind"));
  } catch (const EMyStop&) {
  } catch (const std::exception& e) {
    // EMyStop has its own empty handler above, so only other exceptions are reported. Groups added
    // before the break stay in the result, as nothing here clears them.
    S_.ReportFailure(e);
  }
  FreeFileList(FileList);
  // Without this a file search after a picture search would show the picture steps' texts.
  StepKey_ = "Step";
  ResetSearchControls();
  Params_.EnableParamControls(true);
  Running_ = false;
  if (RunningChanged) RunningChanged(false);
  // Comes last, when Running() is already false and the controls work again.
  if (Finished) Finished();
}

void TSearchRun::ResetSearchControls() {
  TProgressStrip& strip = *Params_.pnlStep;
  // A Tag left at 1 would carry the stop, or the pause, over into the next run.
  strip.Stop->Tag = 0;
  strip.Pause->Tag = 0;
  Pump_->ClearFigures();
  // The idle text is set past ShowStep. With StepText_ empty, the next run's first step counts as
  // new even if the last run was stopped in that same step, and so its time estimate starts
  // afresh.
  StepText_.clear();
  strip.Step->setText(S_.GetText("Step0"));
  ResetPause(S_, *strip.Pause);
  strip.Percent->setText("0%");
  Pump_->SetRange(0);
  strip.Pause->setEnabled(false);
  strip.Stop->setEnabled(false);
  strip.Start->setEnabled(true);
}

namespace {

// A text of the language with its placeholders filled; "" when the
// language's text does not fit them.
QString Filled(TWindowServices& s, std::string_view key, const std::vector<QString>& args) {
  // A faulty language text costs one figure instead of the whole run: ShowStep removes the empty
  // string.
  try {
    return FormatArgs(s.GetText(key), args);
  } catch (const EFormatError&) {
    return {};
  }
}

// A figure kept in its order in a right-to-left line.
QString Size(int64_t value) { return IsolatedLeftToRight(QString::fromStdString(FormatSize(value))); }

// The time left in the language: seconds below a minute, whole minutes
// below an hour, then hours and minutes.
QString TimeText(TWindowServices& s, int64_t seconds) {
  if (seconds < 60) return Filled(s, "TimeSeconds", {QString::number(seconds)});
  // Rounded before the test for an hour, so "60 minutes" cannot appear: 3570 seconds are 59.5
  // minutes, become 60 and read 1 hour 0 minutes. 5400 seconds read 1 hour 30 minutes.
  const int64_t minutes = std::llround(double(seconds) / 60);
  if (minutes < 60) return Filled(s, "TimeMinutes", {QString::number(minutes)});
  return Filled(s, "TimeHours", {QString::number(minutes / 60), QString::number(minutes % 60)});
}

// step followed by figures (the files found first) in the width of label.
// What does not fit is taken from the end of the step's own text, which
// the user has read before; then the files found give way to the figures
// that follow them, and at last the step's text; the figures left are cut
// at their end only when they do not fit alone.
QString FitStep(const QLabel& label, const QString& step, const QStringList& figures) {
  const QFontMetrics metrics = label.fontMetrics();
  // A pixel of slack each side: a string's measure and the sum of its
  // parts' measures may differ by rounding.
  const int width = label.contentsRect().width() - 2;
  // The shortest cut worth showing: six characters of the step and an ellipsis.
  const int least = metrics.horizontalAdvance(step.left(6) + QChar(0x2026));
  const QString separator = QStringLiteral(", ");
  // Each round drops one figure from the front. With files, bytes and time the tails are all
  // three, then bytes and time, then time alone; each is tried with the whole step first, then
  // with the step cut.
  for (qsizetype from = 0; from < figures.size(); ++from) {
    const QString tail = QStringLiteral(" \u2014 ") + figures.mid(from).join(separator);
    if (metrics.horizontalAdvance(step + tail) <= width) return step + tail;
    // Negative when the tail alone is wider than the label; being below least, it leads on to the
    // next, shorter tail.
    const int room = width - metrics.horizontalAdvance(tail);
    if (room >= least) return metrics.elidedText(step, Qt::ElideRight, room) + tail;
  }
  // No tail left room for the step. Of several figures the first is left out, while a single one
  // is kept. ShowStep calls this only with at least one figure.
  return metrics.elidedText(figures.mid(figures.size() > 1 ? 1 : 0).join(separator), Qt::ElideRight, width);
}

}  // namespace

void TSearchRun::ShowStep(const QString& step) {
  // Compares the bare step text, since the figures change during a step. A new step drops the old
  // estimate, which was measured on other work.
  if (step != StepText_) {
    StepText_ = step;
    TimeLeft_.Reset();
  }
  const TWindowPump& pump = *Pump_;
  QStringList figures;
  // A negative count means there is none to show; 0 is shown.
  if (pump.Files() >= 0) figures << Filled(S_, "StepFilesFound", {Size(pump.Files())});
  if (pump.ByteBar()) {
    const int64_t done = pump.BytesDone(), toRead = pump.BytesToRead();
    figures << Filled(S_, "StepBytesRead", {Size(done), Size(toRead)});
    // Fed on each call with a byte bar, even while it yields nothing to show; a result of 0 or
    // less leaves the figure out.
    const int64_t seconds = TimeLeft_.Update(TPumpTimer::NowMs(), done, toRead);
    if (seconds > 0) figures << Filled(S_, "StepTimeLeft", {TimeText(S_, seconds)});
  }
  // Takes out texts that Filled could not fill, which would otherwise leave a stray comma.
  figures.removeAll(QString());
  QLabel& label = *Params_.pnlStep->Step;
  const QString shown = figures.isEmpty() ? step : FitStep(label, step, figures);
  if (label.text() != shown) label.setText(shown);
}

void TSearchRun::BuildResultTree(const TFileList& list) {
  TWindowPump& pump = *Pump_;
  TResultModel& result = Result_.Result();
  // An empty list gets the range 1, so that the bar can still be filled after the loop.
  pump.SetRange(list.empty() ? 1 : int(list.size()));
  TResultGroup* group = nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    const TFileItem& item = list[i];
    // Relies on the files of a group standing next to each other: group numbers 1, 1, 2 make two
    // groups, but 1, 2, 1 would make three.
    if (i == 0 || item.Group != list[i - 1].Group) group = result.AddGroup(item.Size);
    result.AddFile(group, item.FullName(), item.Identity);
    pump.SetPosition(int(i + 1));
    pump.Pump();
  }
  pump.SetPosition(pump.Maximum());
  // Done once the model is full and before the view and the totals are made from it. Either the
  // callback or the list it returns may be null; then nothing is hidden.
  if (IgnoreList)
    if (const TIgnoreList* ignored = IgnoreList()) HideIgnored(result, *ignored);
  Result_.ShowNewResult();
  Result_.ShowTotalSize();
  pump.Pump();
}

void TSearchRun::BuildPictureTree(const std::vector<TSimilarPicture>& list, int maxDistance) {
  TWindowPump& pump = *Pump_;
  TResultModel& result = Result_.Result();
  // The bar counts in int, so a longer list is capped here and in SetPosition; the bar then stands
  // at its end while the remaining pictures are added.
  pump.SetRange(list.empty() ? 1 : int(std::min<size_t>(list.size(), INT32_MAX)));
  TResultGroup* group = nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    const TSimilarPicture& p = list[i];
    if (i == 0 || p.File.Group != list[i - 1].File.Group) {
      // The group gets the size of its first picture, though the others may have sizes of their
      // own.
      group = result.AddGroup(p.File.Size, true, TGroupKind::Similar);
      group->MaxDistance = maxDistance;
    }
    result.AddPicture(group, p.File.FullName(), p.File.Identity,
                      {p.Distance, p.Facts.Width, p.Facts.Height, PictureFormatName(p.Facts.Format), p.Facts.Hash});
    pump.SetPosition(int(std::min<size_t>(i + 1, INT32_MAX)));
    pump.Pump();
  }
  pump.SetPosition(pump.Maximum());
  Result_.ShowNewResult();
  Result_.ShowTotalSize();
  pump.Pump();
}

TSearchFigures TSearchRun::Figures(int64_t milliseconds) const {
  const TWindowPump& pump = *Pump_;
  const TResultModel& result = Result_.Result();
  TSearchFigures f;
  // Turns the negative "no count" of the pump into 0.
  f.Files = std::max<int64_t>(pump.Files(), 0);
  f.Folders = std::max<int64_t>(pump.Folders(), 0);
  f.BytesRead = pump.BytesReadInAll();
  f.Milliseconds = milliseconds;
  f.Groups = result.GroupCount();
  // Files of 10, 8 and 6 bytes add 14. Starting at 1 also means that a group with one file or none
  // adds nothing.
  for (int g = 0; g < result.GroupCount(); ++g) {
    const TResultGroup* group = result.GroupAt(g);
    // What all but the first file take: a similar group's own sizes.
    for (size_t i = 1; i < group->Files.size(); ++i) f.Wasted += group->Files[i]->Size;
  }
  f.Unreadable = pump.Unreadable;
  f.Reasons = pump.UnreadableReasons;
  f.UnreadableFiles = pump.UnreadableFiles;
  return f;
}

void TSearchRun::ReportUnreadable(const std::vector<std::string>& paths,
                                  const std::vector<TUnreadableReason>& reasons, size_t files) {
  if (paths.empty()) return;
  // Files not read may have copies the result cannot show: said apart.
  const char* key = files == 0 ? "mesUnreadableFolders" : "mesUnreadableFiles";
  QString lines = "\n\n" + UnreadableLines(S_, paths, reasons, kUnreadableListed);
  // With 15 paths, 12 are listed and the added line speaks of 3 more.
  if (paths.size() > kUnreadableListed)
    lines += "\n" + FormatMessage1(S_.GetCountText("UnreadableMore", paths.size() - kUnreadableListed),
                                     QString::number(paths.size() - kUnreadableListed));
  S_.ShowInformation(FormatArgs(S_.GetCountText(key, paths.size()), {QString::number(paths.size()), lines}));
}
