#pragma once
// The result tree: as high as some rows of its font need, its path column
// taking the room the figure columns leave, its figure columns as wide as
// their titles or large figures need, and a context menu asked for by
// mouse, Menu key or Shift+F10.

#include <QByteArray>
#include <QTreeView>
#include <functional>

class TResultTreeModel;

class TResultTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TResultTreeView(QWidget* parent = nullptr);

  // The path column keeps room for this many average characters; in a
  // narrower tree the figure columns scroll instead.
  static constexpr int kLeastPathChars = 32;
  // Rows the tree asks room for, so a window of its natural size shows
  // this many without scrolling.
  static constexpr int kRowsShown = 25;

  // A context menu asked for at a point of the viewport, or by keyboard.
  std::function<void(const QPoint& pos, bool byKeyboard)> ContextMenu;

  // Shows model, sorted by the path column until told otherwise; every
  // group stays open when the model is reset.
  void SetResultModel(TResultTreeModel* model);
  // The path column takes the room the figure columns leave, but no less
  // than kLeastPathChars: then it keeps that and the view scrolls sideways.
  void KeepPathRoom();
  // The figure columns as wide as their title or a large figure needs, so
  // the path column gets the rest.
  void FitColumns();
  // The header's column widths, as saved by saveState(), put back; the
  // path column still takes the room left.
  void RestoreHeader(const QByteArray& state);

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
