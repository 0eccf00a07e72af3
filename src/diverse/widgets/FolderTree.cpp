/*
 * Puts a tree view over a TFolderModel and translates between folder paths and the current row.
 * Expanding a row, by hand or from the methods here, emits expanded, which makes the model read
 * that folder again. SelectFolder finds folders only under the root that SetRoot has set.
 */
#include "diverse/widgets/FolderTree.h"

#include "diverse/widgets/FolderModel.h"

TFolderTreeView::TFolderTreeView(QWidget* parent) : QTreeView(parent) {
  Model_ = new TFolderModel(this);
  setModel(Model_);
  setHeaderHidden(true);
  setIndentation(19);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setUniformRowHeights(true);
  // A folder opened again is read again, so folders made meanwhile show.
  connect(this, &QTreeView::expanded, Model_, &TFolderModel::Refresh);
}

bool TFolderTreeView::SetRoot(const std::string& root) {
  // Trailing slashes go first, so that "/home/" equals the stored "/home"; "/" itself stays.
  std::string clean = root;
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  // Setting the same root again leaves the open folders and the selection as they are.
  if (!Model_->Root().empty() && clean == Model_->Root()) return true;
  if (!Model_->SetRoot(clean)) {
    // Falls back to the top row of the root kept; with no root yet, nothing is selected.
    SelectFolder(Model_->Root());
    return false;
  }
  const QModelIndex top = Model_->index(0, 0);
  expand(top);
  setCurrentIndex(top);
  return true;
}

const std::string& TFolderTreeView::RootFolder() const { return Model_->Root(); }

std::string TFolderTreeView::SelectedFolder() const { return Model_->Path(currentIndex()); }

bool TFolderTreeView::SelectFolder(const std::string& path) {
  const QModelIndex index = Model_->IndexOf(path);
  if (!index.isValid()) return false;
  // Starts at the parent, so the chosen folder itself is not opened.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}
