/*
 * Fills the drive box, shows folder paths as list rows, answers drags over the folder tree and the
 * folder list, and lets code change the language box without its signals going out. Both folder
 * views pass their drag events to the same two hooks and skip Qt's own item handling, so the
 * hooks' owner decides what a drop does. The path list keeps its data apart from its rows, so
 * whoever changes that data must call Refresh afterwards.
 */
#include "ui/PlatformWidgets.h"

#include "diverse/widgets/ShownPath.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStorageInfo>

#include "diverse/Diverse.h"

// ---- drive box ----

namespace {
bool IsNetworkFileSystem(const QByteArray& type) {
  static const QByteArray kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
                                      "sshfs", "9p", "afs", "ncpfs", "davfs", "fuse.davfs2"};
  for (const QByteArray& t : kTypes)
    if (type == t) return true;
  return false;
}
}  // namespace

TDriveCombo::TDriveCombo(QWidget* parent) : QComboBox(parent) { Refresh(); }

void TDriveCombo::Refresh() {
  // Without the blocker, clearing and refilling would report changes of drive that nobody made. If
  // the volume chosen before has gone, "/" stays chosen as the first item added, again without a
  // signal.
  QSignalBlocker block(this);
  const QString current = Drive();
  clear();
  addItem(QStringLiteral("/"), QStringLiteral("/"));
  QStringList seen{QStringLiteral("/")};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    const QString mount = v.rootPath();
    if (!v.isValid() || seen.contains(mount)) continue;
    // /dev/sda1 counts as local. /dev/loop0 does not, so it is listed only if its file system type
    // is a network one.
    const bool local = v.device().startsWith("/dev/") && !v.device().startsWith("/dev/loop");
    if (!local && !IsNetworkFileSystem(v.fileSystemType())) continue;
    seen << mount;
    QString text = mount;
    if (!v.displayName().isEmpty() && v.displayName() != mount)
      text += QStringLiteral(" (%1)").arg(v.displayName());
    // The mount point goes in as item data, so Drive and SetDrive work whatever label is shown.
    addItem(text, mount);
  }
  if (!current.isEmpty()) SetDrive(current);
}

QString TDriveCombo::Drive() const { return currentData().toString(); }

bool TDriveCombo::SetDrive(const QString& mountPoint) {
  int i = findData(mountPoint);
  if (i < 0) return false;
  setCurrentIndex(i);
  return true;
}

// ---- drag and drop ----

void TDropHooks::Over(QDragMoveEvent* e) const {
  // With no hook set, a drag is refused.
  if (DragOver && DragOver(e->source())) e->acceptProposedAction();
  else e->ignore();
}

void TDropHooks::Drop(QDropEvent* e) const {
  e->setDropAction(Qt::CopyAction);  // nothing is moved on disk
  e->accept();
  if (DragDrop) DragDrop();
}

void TDropHooks::SetDragging(QAbstractItemView* view, bool on) {
  view->setDragEnabled(on);
  view->setAcceptDrops(on);
}

// ---- folder tree ----

TShellTreeView::TShellTreeView(QWidget* parent) : TFolderTreeView(parent) {
  setDragDropMode(DragDrop);
  setDefaultDropAction(Qt::CopyAction);
}

void TShellTreeView::SetDragging(bool on) { TDropHooks::SetDragging(this, on); }

void TShellTreeView::dragEnterEvent(QDragEnterEvent* e) { Hooks.Over(e); }
void TShellTreeView::dragMoveEvent(QDragMoveEvent* e) { Hooks.Over(e); }
void TShellTreeView::dropEvent(QDropEvent* e) { Hooks.Drop(e); }

// ---- folder list ----

TPathListBox::TPathListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(SingleSelection);
  setDragDropMode(DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  setUniformItemSizes(true);  // long lists lay out without measuring each row
}

void TPathListBox::Refresh(int selectRow) {
  clear();
  QStringList rows;
  rows.reserve(qsizetype(Paths_.Items().size()));
  for (const std::string& path : Paths_.Items()) rows << ShownPath(path);
  // RowMark gets positions in Paths(), since the rows are built in that order.
  if (RowMark)
    for (qsizetype i = 0; i < rows.size(); ++i)
      if (const QString mark = RowMark(int(i)); !mark.isEmpty()) rows[i] += QStringLiteral("  ") + mark;
  addItems(rows);
  setCurrentRow(selectRow);
}

void TPathListBox::SetDragging(bool on) { TDropHooks::SetDragging(this, on); }

void TPathListBox::dragEnterEvent(QDragEnterEvent* e) { Hooks.Over(e); }
void TPathListBox::dragMoveEvent(QDragMoveEvent* e) { Hooks.Over(e); }
void TPathListBox::dropEvent(QDropEvent* e) { Hooks.Drop(e); }
void TPathListBox::keyPressEvent(QKeyEvent* e) {
  // The hook sees the key first; the list still handles it afterwards.
  if (KeyDown) KeyDown(e->key());
  QListWidget::keyPressEvent(e);
}

// ---- language box ----

void TLanguageComboAdapter::Clear() {
  QSignalBlocker block(Box_);
  Box_->clear();
}
// Qt selects the first item added to an empty box; the list selects an
// item itself when one names the current language, and none otherwise.
void TLanguageComboAdapter::AddItem(const QString& text) {
  QSignalBlocker block(Box_);
  // In an empty box this is -1, and restoring it undoes Qt's choice of item 0.
  const int selected = Box_->currentIndex();
  Box_->addItem(text);
  Box_->setCurrentIndex(selected);
}
int TLanguageComboAdapter::Count() const { return Box_->count(); }
QString TLanguageComboAdapter::ItemText(int index) const { return Box_->itemText(index); }
void TLanguageComboAdapter::SelectIndex(int index) {
  QSignalBlocker block(Box_);
  Box_->setCurrentIndex(index);
}
