#pragma once
// Places child widgets at fixed pixel positions and keeps them glued to the
// edges of their parent named by their anchors when the parent resizes.

#include <QObject>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TAnchorLayout : public QObject {
 public:
  // designSize: the parent's size the positions were drawn for.
  TAnchorLayout(QWidget* parent, QSize designSize);

  void Place(QWidget* child, QRect designRect, int anchors = akLeft | akTop);
  // Moves a child horizontally, as the window does after a language change.
  void SetLeft(QWidget* child, int left);
  // Re-applies every position (after texts changed the labels' sizes).
  void Update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TEntry {
    QWidget* Widget;
    QRect Rect;
    int Anchors;
  };
  void Apply(const TEntry& entry) const;

  QWidget* Parent_;
  QSize Design_;
  QVector<TEntry> Entries_;
};
