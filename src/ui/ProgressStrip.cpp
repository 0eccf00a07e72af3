#include "ui/ProgressStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "diverse/widgets/Controls.h"

TProgressStrip::TProgressStrip(QWidget* parent, const TNames& n) : QWidget(parent) {
  setObjectName(QLatin1String(n.Panel));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  Bevel = ::Bevel(this, n.Bevel);
  column->addWidget(Bevel);

  auto* texts = new QHBoxLayout;
  Step = Make<QLabel>(this, n.Step);
  Step->setTextFormat(Qt::PlainText);  // it shows file names, which may look like markup
  Percent = Make<QLabel>(this, n.Percent);
  Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Percent->setText("0%");
  // Room for "100%" from the start, so the step text does not move.
  Percent->setMinimumWidth(Percent->fontMetrics().horizontalAdvance("100%") + 2);
  texts->addWidget(Step, 1);
  texts->addWidget(Percent);
  column->addLayout(texts);

  Bar = Make<QProgressBar>(this, n.Bar);
  Bar->setTextVisible(false);
  Bar->setRange(0, 1);  // shown empty until an operation sets its range
  column->addWidget(Bar);

  Buttons_ = new QHBoxLayout;
  Buttons_->addStretch(1);
  Stop = Button<TTagButton>(this, n.Stop);
  Pause = Button<TTagButton>(this, n.Pause);
  Start = Button(this, n.Start);
  Buttons_->addWidget(Stop);
  Buttons_->addWidget(Pause);
  Buttons_->addWidget(Start);
  column->addLayout(Buttons_);
}

void TProgressStrip::AddLeftButton(QWidget* button) {
  Buttons_->insertWidget(LeftButtons_++, button);
}
