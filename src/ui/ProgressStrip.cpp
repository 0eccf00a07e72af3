#include "ui/ProgressStrip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "diverse/widgets/Controls.h"

namespace {

// Holds the step text and gives it all its width. A new text asks the
// window for no new layout: a label in a layout would (its size hint
// changes), and the tab widget above repaints the whole page at each one,
// many times a second during a search.
class TStepBox : public QWidget {
 public:
  explicit TStepBox(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  QLabel* Label = nullptr;
  // As high as the label's text, or a line of it when there is none.
  QSize sizeHint() const override {
    Height_ = Label ? std::max(Label->sizeHint().height(), Label->fontMetrics().height()) : 0;
    return {0, Height_};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The label's new text, which may want another height: only a new
  // height is passed on.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::LayoutRequest || !Label) return QWidget::event(e);
    const int before = Height_;
    if (sizeHint().height() != before) updateGeometry();
    return true;
  }
  void resizeEvent(QResizeEvent*) override {
    if (Label) Label->setGeometry(rect());
  }

 private:
  mutable int Height_ = 0;
};

}  // namespace

TProgressStrip::TProgressStrip(QWidget* parent, const TNames& n) : QWidget(parent) {
  setObjectName(QLatin1String(n.Panel));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  Bevel = ::Bevel(this, n.Bevel);
  column->addWidget(Bevel);

  auto* texts = new QHBoxLayout;
  auto* stepBox = new TStepBox(this);
  Step = Make<QLabel>(stepBox, n.Step);
  stepBox->Label = Step;
  Step->setTextFormat(Qt::PlainText);  // it shows file names, which may look like markup
  Percent = Make<QLabel>(this, n.Percent);
  Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Percent->setText("100%");
  // Room for "100%" from the start, so the step text does not move; of a
  // fixed size, so that a new figure asks for no new layout either.
  Percent->setFixedSize(Percent->fontMetrics().horizontalAdvance("100%") + 2, Percent->sizeHint().height());
  Percent->setText("0%");
  texts->addWidget(stepBox, 1);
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
