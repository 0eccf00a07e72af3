#pragma once
// The result tree: as high as some rows of its font need; its name column
// as wide as the longest name, its folder column taking the room the other
// columns leave (eliding in the middle), its figure columns as wide as
// their titles or large figures need; every column border drags, every
// title sorts (a second click turns the order round), and the header's
// context menu hides or shows columns. A context menu for the lines is
// asked for by mouse, Menu key or Shift+F10.

#include <QByteArray>
#include <QTreeView>
#include <functional>

class QMenu;
class TResultTreeModel;

class TResultTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TResultTreeView(QWidget* parent = nullptr);

  // The folder column keeps room for this many average characters; in a
  // narrower tree the other columns scroll instead.
  static constexpr int kLeastFolderChars = 32;
  // Rows the tree asks room for, so a window of its natural size shows
  // this many without scrolling.
  static constexpr int kRowsShown = 25;

  // A context menu asked for at a point of the viewport, or by keyboard.
  std::function<void(const QPoint& pos, bool byKeyboard)> ContextMenu;

  // Shows model in its own order (size, largest first) until told
  // otherwise; every group stays open when the model is reset.
  void SetResultModel(TResultTreeModel* model);
  // The folder column takes the room the other columns leave, but no less
  // than kLeastFolderChars: then it keeps that and the view scrolls sideways.
  void KeepFolderRoom();
  // The figure columns as wide as their title or a large figure needs, so
  // the folder column gets the rest.
  void FitColumns();
  // Widens each column whose title (in a language switched to) is wider
  // than the column; never narrows one.
  void WidenForTitles();
  // The name column made wide enough for the longest names of the result
  // (never narrower than it is).
  void FitNameColumn();
  // The header's column widths and hidden columns, as saved by saveState(),
  // put back; the folder column still takes the room left.
  void RestoreHeader(const QByteArray& state);

  // The flat list of the copies that would go, or the tree. The kept
  // file's column shows in the flat list only, unless the user hid it.
  void SetDuplicatesOnly(bool on);
  bool KeptColumnHidden() const { return KeptHidden_; }
  void SetKeptColumnHidden(bool hidden);
  // The header's context menu, its entries made to match the columns
  // shown: one checkable entry a column ("actColumn" and its number); the
  // name column always shows.
  QMenu* ColumnMenu();
  // The picture columns (dimensions, distance) show while the result has
  // similar pictures, unless the user hid them.
  void ShowPictureColumns();

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int HeaderMargin() const;
  int FitWidth(int column, const QString& sample) const;
  // The kept file's column shows in the flat list, unless the user hid it.
  void ShowKeptColumn();
  TResultTreeModel* Model_ = nullptr;
  QMenu* ColumnMenu_ = nullptr;
  bool KeptHidden_ = false;
  bool PicturesHidden_[2] = {false, false};  // by the user, of the two picture columns
  bool IsPictureColumn(int column) const {
    return column == kDimensions || column == kDistance;
  }
  static const int kDimensions, kDistance;
};
