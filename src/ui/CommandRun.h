#pragma once
// The command run: Run, Pause and Stop on the result page, carrying out the
// command list from the top.

#include <QObject>
#include <functional>
#include <memory>

#include "ui/WindowPump.h"

class TResultPage;
class TWindowServices;

class TCommandRun : public QObject {
  Q_OBJECT
 public:
  // quitRequested: set by the window when it closes during the run.
  TCommandRun(TWindowServices& services, TResultPage& result, const bool* quitRequested);
  ~TCommandRun() override;

  void btnResultRunClick();
  void btnResultPauseClick();
  void btnResultStopClick();
  bool Running() const { return Running_; }

  TWindowPump& Pump() { return *Pump_; }

  // Whether deleting a read-only file is asked first (the settings page).
  std::function<bool()> ConfirmReadOnly;
  // Told as the run starts (true) and ends (false).
  std::function<void(bool running)> RunningChanged;
  // The run has ended and cleaned up.
  std::function<void()> Finished;

 private:
  TWindowServices& S_;
  TResultPage& Page_;
  std::unique_ptr<TWindowPump> Pump_;
  bool Running_ = false;
};
