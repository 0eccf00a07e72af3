#pragma once
// The search run: Find, Pause and Stop on the parameters page, from the
// search folders and the size limit to the result tree.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pictures/SimilarPictures.h"
#include "search/FileItem.h"
#include "search/ScanFilter.h"
#include "ui/SearchSummary.h"
#include "ui/WindowPump.h"

class TIgnoreList;
class TParamsPage;
class TResultPage;
class TWindowServices;

class TSearchRun : public QObject {
  Q_OBJECT
 public:
  // quitRequested: set by the window when it closes during the run.
  TSearchRun(TWindowServices& services, TParamsPage& params, TResultPage& result,
             const bool* quitRequested);
  ~TSearchRun() override;

  void btnFindClick();
  void btnPauseClick();
  void btnStopClick();
  // The search controls in their idle state.
  void ResetSearchControls();
  void BuildResultTree(const TFileList& list);
  // The groups of a similar-pictures search, in the engine's order.
  void BuildPictureTree(const std::vector<TSimilarPicture>& list, int maxDistance);
  // After a search, before any other message: the folders and files it
  // could not read (files of them) with their reasons, the first
  // kUnreadableListed named; the search summary lists them all.
  static constexpr size_t kUnreadableListed = 12;
  void ReportUnreadable(const std::vector<std::string>& paths, const std::vector<TUnreadableReason>& reasons,
                        size_t files);
  // The figures of the search just ended, milliseconds after it started.
  TSearchFigures Figures(int64_t milliseconds) const;
  bool Running() const { return Running_; }
  // Shows step (the text of "Step1" to "Step4") in the step label, followed
  // by the figures the pump holds: files found, bytes read of bytes to
  // read and, once meaningful, the time left.
  void ShowStep(const QString& step);

  TWindowPump& Pump() { return *Pump_; }

  // Told as the run starts (true) and ends (false).
  std::function<void(bool running)> RunningChanged;
  // The search has built its result: the window shows the result page.
  std::function<void()> ResultReady;
  // The run has ended and cleaned up.
  std::function<void()> Finished;
  // What the search leaves out; by default what the window's settings page
  // holds.
  std::function<TScanFilter()> ScanFilter;
  // The pairs of files the result hides (nullptr or empty: none).
  std::function<const TIgnoreList*()> IgnoreList;

 private:
  TWindowServices& S_;
  TParamsPage& Params_;
  TResultPage& Result_;
  std::unique_ptr<TWindowPump> Pump_;
  bool Running_ = false;
  QString StepText_;   // of the running step, without its figures
  const char* StepKey_ = "Step";  // the steps' texts: "Step1"..., or "PictureStep1"...
  TTimeLeft TimeLeft_;  // of the running step
};

// Pause and Stop, shared with the command run: the pause button toggles
// between "Pause" and "Return"; Stop asks question and sets its flag on Yes.
void TogglePause(TWindowServices& services, TTagButton& pause);
// The pause button's idle caption "Pause", with a shortcut letter.
void ResetPause(TWindowServices& services, TTagButton& pause);
void ConfirmStop(TWindowServices& services, TTagButton& stop, std::string_view question);
