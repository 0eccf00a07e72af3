/*
 * Computes each child's geometry from its stored design rectangle and the parent's growth since
 * the design size. An event filter on the parent calls Update on a resize, and Update runs Apply
 * for every entry. Starting from the stored rectangle rather than the current geometry keeps
 * repeated resizes from adding up.
 */
#include "ui/Anchors.h"

#include <QEvent>
#include <QWidget>

TAnchorLayout::TAnchorLayout(QWidget* parent, QSize designSize)
    : QObject(parent), Parent_(parent), Design_(designSize) {
  Parent_->installEventFilter(this);
}

void TAnchorLayout::Place(QWidget* child, QRect designRect, int anchors) {
  if (child->parentWidget() != Parent_) child->setParent(Parent_);
  Entries_.push_back({child, designRect, anchors});
  Apply(Entries_.back());
}

void TAnchorLayout::SetLeft(QWidget* child, int left) {
  for (TEntry& e : Entries_)
    if (e.Widget == child) {
      e.Rect.moveLeft(left);
      Apply(e);
    }
}

void TAnchorLayout::Update() {
  for (const TEntry& e : Entries_) Apply(e);
}

bool TAnchorLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Parent_ && event->type() == QEvent::Resize) Update();
  // False lets the parent still handle its own resize.
  return false;
}

void TAnchorLayout::Apply(const TEntry& e) const {
  const int dw = Parent_->width() - Design_.width();
  const int dh = Parent_->height() - Design_.height();
  QRect r = e.Rect;
  // Designed for 400 and now 500 wide, dw is 100: a child 80 wide with both anchors becomes 180,
  // with akRight alone it moves right by 100.
  if ((e.Anchors & akLeft) && (e.Anchors & akRight)) r.setWidth(std::max(0, r.width() + dw));
  else if (e.Anchors & akRight) r.moveLeft(r.left() + dw);
  if ((e.Anchors & akTop) && (e.Anchors & akBottom)) r.setHeight(std::max(0, r.height() + dh));
  else if (e.Anchors & akBottom) r.moveTop(r.top() + dh);
  // Labels that size themselves keep their own width and height.
  if (e.Rect.width() <= 0) r.setSize(e.Widget->sizeHint());
  e.Widget->setGeometry(r);
}
