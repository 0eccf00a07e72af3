#include "ui/WindowPump.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <climits>

#include "diverse/Diverse.h"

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
  BytesBefore_ += ReadDone_;
  BytesDone_ = BytesToRead_ = Planned_ = ReadDone_ = 0;
  if (OnBeginStep) OnBeginStep(step);
}

// The engine's figure of bytes to read shrinks as files turn out unique;
// shown as it is, the total went down and the bar leapt. What it need not
// read any more is counted as done instead, against the first total.
void TWindowPump::Bytes(int64_t done, int64_t toRead) {
  if (!ByteBar_) Planned_ = std::max<int64_t>(toRead, 0);
  ByteBar_ = true;
  ReadDone_ = std::max<int64_t>(ReadDone_, done);
  Planned_ = std::max(Planned_, toRead);
  const int64_t ruledOut = Planned_ - std::max<int64_t>(toRead, 0);
  BytesDone_ = std::max(BytesDone_, std::clamp<int64_t>(done + ruledOut, 0, Planned_));
  BytesToRead_ = Planned_;
}

void TWindowPump::ClearFigures() {
  Files_ = -1;
  Folders_ = -1;
  ByteBar_ = false;
  BytesDone_ = BytesToRead_ = Planned_ = ReadDone_ = BytesBefore_ = 0;
}

// "Paused: " and the step's text, cut at its end to the label's width.
void TWindowPump::ShowPaused() {
  if (!StepLabel_ || !PausedFormat_) return;
  // The step's text as the operation last set it.
  const QString step = StepLabel_->text() == PausedShown_ ? PausedBase_ : StepLabel_->text();
  QString text;
  try {
    text = FormatMessage1(PausedFormat_(), step);
  } catch (const EFormatError&) {
    text = PausedFormat_();
  }
  const int width = StepLabel_->contentsRect().width() - 2;
  text = StepLabel_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width));
  PausedBase_ = step;
  PausedShown_ = text;
  if (StepLabel_->text() != text) StepLabel_->setText(text);
}

void TWindowPump::ShowUnpaused() {
  if (StepLabel_ && !PausedShown_.isEmpty() && StepLabel_->text() == PausedShown_)
    StepLabel_->setText(PausedBase_);
  PausedShown_.clear();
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
  // Whole percent of the bytes themselves, not of the bar's rounded steps.
  int64_t whole = Max_ ? value * 100 / maximum : 0;
  if (ByteBar_)
    whole = BytesToRead_ <= 0 ? 100 : std::clamp<int64_t>(BytesDone_, 0, BytesToRead_) * 100 / BytesToRead_;
  const QString percent = QString::number(whole) + '%';
  if (Percent_->text() != percent) Percent_->setText(percent);
  // Nothing moves while paused: the texts stay as they are, so no repaint
  // wakes the wait.
  const bool paused = Pause_->Tag != 0;
  const bool pausedShown = StepLabel_ && !PausedShown_.isEmpty() && StepLabel_->text() == PausedShown_;
  if (OnFlush && !(paused && pausedShown)) OnFlush();
  if (paused) ShowPaused();
  else ShowUnpaused();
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
    if (Pause_->Tag == 0) {
      if (!PausedShown_.isEmpty()) Flush();  // the step's own text again
      return;
    }
  }
}
