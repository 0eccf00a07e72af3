#include "ui/WindowPump.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {
constexpr int kPausePass = 80;  // ms one pass of the pump waits while paused
}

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

void TWindowPump::BeginStep(int step) {
  ByteBar_ = false;
  BytesDone_ = BytesToRead_ = 0;
  if (OnBeginStep) OnBeginStep(step);
}

void TWindowPump::Bytes(int64_t done, int64_t toRead) {
  ByteBar_ = true;
  BytesDone_ = done;
  BytesToRead_ = toRead;
}

void TWindowPump::ClearFigures() {
  Files_ = -1;
  ByteBar_ = false;
  BytesDone_ = BytesToRead_ = 0;
}

void TWindowPump::Flush() {
  int maximum = Max_, value = Pos_;
  if (ByteBar_) {
    maximum = kByteBarMaximum;
    value = BytesToRead_ <= 0 ? maximum
                              : int(double(std::clamp<int64_t>(BytesDone_, 0, BytesToRead_)) /
                                    double(BytesToRead_) * kByteBarMaximum);
  }
  if (Bar_->maximum() != std::max(1, maximum)) Bar_->setRange(0, std::max(1, maximum));
  if (Bar_->value() != value) Bar_->setValue(value);
  const QString percent = QString::number(maximum ? int64_t(value) * 100 / maximum : 0) + '%';
  if (Percent_->text() != percent) Percent_->setText(percent);
  if (OnFlush) OnFlush();
}

void TWindowPump::Pump() {
  for (;;) {
    if (*QuitRequested_ || Stop_->Tag != 0) throw EMyStop();
    const bool paused = Pause_->Tag != 0;
    const bool stepDone = Pos_ >= Max_ || (ByteBar_ && BytesDone_ >= BytesToRead_);
    if (!paused && !stepDone && SinceEvents_.elapsed() < EventInterval_) return;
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
