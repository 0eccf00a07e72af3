#pragma once
// The desktop pieces the main window needs, on Qt widgets: the drive box,
// the folder tree, and list boxes that take part in drag and drop.

#include <QComboBox>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <functional>

class QDragMoveEvent;
class QDropEvent;

#include "language/Language.h"
#include "settings/SearchPaths.h"

class QFileSystemModel;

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

// Folders only, below a root folder that is itself shown as the top node.
class TShellTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TShellTreeView(QWidget* parent = nullptr);

  // Shows the folders below root; the root node is expanded and selected.
  // A root that cannot be opened keeps the previous root and returns false.
  bool SetRoot(const QString& root);
  QString Root() const { return Root_; }
  QString SelectedPath() const;
  bool SelectPath(const QString& path);
  void SetDragging(bool on);

  TDropHooks Hooks;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class TRootFilter;
  QFileSystemModel* Model_;
  TRootFilter* Filter_;
  QString Root_;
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
