#include "ui/WindowPump.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace {
constexpr int kPausePass = 80;  // ms one pass of the pump waits while paused
}

TWindowPump::TWindowPump(QProgressBar* bar, QLabel* percent, TTagButton* pause,
                         TTagButton* stop, const bool* quitRequested)
    : Bar_(bar), Percent_(percent), Pause_(pause), Stop_(stop), QuitRequested_(quitRequested) {
  SinceEvents_.start();
  PauseWake_.setSingleShot(true);
}

int TWindowPump::Scale() const { return std::min(1000, INT_MAX / std::max(1, Max_)); }

void TWindowPump::SetRange(int maximum) {
  Max_ = maximum;
  Pos_ = 0;
  UnitDone_ = UnitTotal_ = 0;
  // A bar of 0..0 would show Qt's busy animation; an empty bar is meant.
  Bar_->setRange(0, std::max(1, maximum) * Scale());
  Bar_->setValue(0);
}

void TWindowPump::BeginStep(int step) {
  ByteBar_ = false;
  BytesBefore_ += BytesDone_;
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
  Folders_ = -1;
  ByteBar_ = false;
  BytesDone_ = BytesToRead_ = BytesBefore_ = 0;
}

void TWindowPump::Flush() {
  int64_t maximum = 0, value = 0;
  if (ByteBar_) {
    maximum = kByteBarMaximum;
    value = BytesToRead_ <= 0 ? maximum
                              : int64_t(double(std::clamp<int64_t>(BytesDone_, 0, BytesToRead_)) /
                                        double(BytesToRead_) * kByteBarMaximum);
  } else {
    // Commands: the one at hand moves the bar part of its way.
    const int64_t scale = Scale();
    maximum = int64_t(std::max(1, Max_)) * scale;
    value = int64_t(Pos_) * scale;
    if (UnitTotal_ > 0) value += std::clamp<int64_t>(UnitDone_, 0, UnitTotal_) * scale / UnitTotal_;
    value = std::clamp<int64_t>(value, 0, maximum);
  }
  if (Bar_->maximum() != maximum) Bar_->setRange(0, int(maximum));
  if (Bar_->value() != value) Bar_->setValue(int(value));
  const QString percent = QString::number(ByteBar_ || Max_ ? value * 100 / maximum : 0) + '%';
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
