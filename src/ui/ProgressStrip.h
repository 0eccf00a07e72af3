#pragma once
// The strip at the bottom of the parameters and the result page: a line,
// the step text and the percentage, the progress bar, and a row of buttons
// ending in Stop, Pause and the button that starts the long operation.

#include <QWidget>

#include "ui/WindowPump.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;

class TProgressStrip : public QWidget {
  Q_OBJECT
 public:
  // The object names of the panel and of each of its controls.
  struct TNames {
    const char *Panel, *Bevel, *Step, *Percent, *Bar, *Stop, *Pause, *Start;
  };
  TProgressStrip(QWidget* parent, const TNames& names);

  // Puts a button at the left end of the button row (after those added
  // before).
  void AddLeftButton(QWidget* button);

  QFrame* Bevel;
  QLabel *Step, *Percent;
  QProgressBar* Bar;
  TTagButton *Stop, *Pause;
  QPushButton* Start;

 private:
  QHBoxLayout* Buttons_;
  int LeftButtons_ = 0;
};
