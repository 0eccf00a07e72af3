#pragma once
// The desktop pieces the main window needs, on Qt widgets: the drive box,
// the folder tree, and list boxes that take part in drag and drop.

#include <QComboBox>
#include <QListWidget>
#include <QTreeView>
#include <functional>

class QDragMoveEvent;
class QDropEvent;

#include "diverse/Diverse.h"
#include "diverse/widgets/FolderTree.h"
#include "language/Language.h"
#include "settings/SearchPaths.h"


// Mounted file systems a user would pick: local disks, optical and network
// drives, each by its mount point. "/" is always listed.
class TDriveCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveCombo(QWidget* parent = nullptr);
  void Refresh();
  QString Drive() const;  // mount point of the chosen drive
  // Chooses the drive mounted at mountPoint; false when it is not listed.
  bool SetDrive(const QString& mountPoint);
};

// Drag-and-drop hooks shared by the folder list and the folder tree.
struct TDropHooks {
  std::function<bool(QObject* source)> DragOver;  // accept the drag?
  std::function<void()> DragDrop;

  // The view's drag events, answered through the two hooks.
  void Over(QDragMoveEvent* event) const;
  void Drop(QDropEvent* event) const;
  // Lets view start drags and take drops, or neither.
  static void SetDragging(QAbstractItemView* view, bool on);
};

// The folder tree of the parameters page, taking part in drag and drop.
// The QString forms of its paths are UTF-8.
class TShellTreeView : public TFolderTreeView {
  Q_OBJECT
 public:
  explicit TShellTreeView(QWidget* parent = nullptr);

  using TFolderTreeView::SetRoot;
  bool SetRoot(const QString& root) { return SetRoot(root.toStdString()); }
  QString Root() const { return DisplayPath(RootFolder()); }
  QString SelectedPath() const { return DisplayPath(SelectedFolder()); }
  bool SelectPath(const QString& path) { return SelectFolder(path.toStdString()); }
  void SetDragging(bool on);

  TDropHooks Hooks;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The search folder list: shows a TSearchPathList (raw path bytes, sorted).
class TPathListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TPathListBox(QWidget* parent = nullptr);

  TSearchPathList& Paths() { return Paths_; }
  const TSearchPathList& Paths() const { return Paths_; }
  // Shows the list anew after Paths() changed; selects row (-1: none).
  void Refresh(int selectRow = -1);
  void SetDragging(bool on);

  TDropHooks Hooks;
  std::function<void(int key)> KeyDown;
  // The mark shown after an entry's path (its role), "" for none.
  std::function<QString(int row)> RowMark;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSearchPathList Paths_;
};

// The language box as the language list fills it: selecting from code
// does not count as the user's choice.
class TLanguageComboAdapter : public TLanguageCombo {
 public:
  explicit TLanguageComboAdapter(QComboBox* box) : Box_(box) {}
  void Clear() override;
  void AddItem(const QString& text) override;
  int Count() const override;
  QString ItemText(int index) const override;
  void SelectIndex(int index) override;

 private:
  QComboBox* Box_;
};
