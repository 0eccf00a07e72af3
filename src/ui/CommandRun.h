#pragma once
// The command run: Run, Pause and Stop on the result page, carrying out the
// command list from the top.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/WindowPump.h"

class TResultPage;
class TSettings;
class TWindowServices;

class TCommandRun : public QObject {
  Q_OBJECT
 public:
  // settings: the window's, for how a run deletes and whether it asks
  // first. quitRequested: set by the window when it closes during the run.
  TCommandRun(TWindowServices& services, TResultPage& result, const TSettings& settings,
              const bool* quitRequested);
  ~TCommandRun() override;

  void btnResultRunClick();
  void btnResultPauseClick();
  void btnResultStopClick();
  bool Running() const { return Running_; }

  TWindowPump& Pump() { return *Pump_; }

  // Whether deleting a read-only file is asked first (the settings page).
  std::function<bool()> ConfirmReadOnly;
  // Whether a run may delete, move, link or clone files; when it may not,
  // this has said why.
  std::function<bool()> MayChangeFiles;
  // Told as the run starts (true) and ends (false).
  std::function<void(bool running)> RunningChanged;
  // The run has ended and cleaned up.
  std::function<void()> Finished;

 private:
  // The step label while the run goes: the file at hand, and the bytes a
  // copy or move has done while it is under way.
  void ShowStep();

  TWindowServices& S_;
  TResultPage& Page_;
  const TSettings& Settings_;
  std::unique_ptr<TWindowPump> Pump_;
  bool Running_ = false;

  // The command at hand: its file as shown, whether it copies bytes, how
  // far it has got, and how many commands have started.
  struct TAtHand {
    QString Path;
    bool Copies = false;
    int64_t Done = 0, Total = 0;
    int Started = 0;
  } AtHand_;
};

class QFontMetrics;
// format filled with args, args[0] (a path) shortened in the middle so that
// the text fits width; when even the rest does not fit, the text is cut at
// its end.
QString FitPathText(const QFontMetrics& metrics, int width, const QString& format,
                    std::vector<QString> args);

struct TUndoOutcome;
// The actions undo left, one per line, each with why (as "mesUndoLeft"
// lists them).
QString UndoLeftLines(TWindowServices& services, const TUndoOutcome& outcome);
