#pragma once
// A tree of folders below a root folder (itself the top node), read by
// their bytes (TFolderModel). Paths are bytes.

#include <QTreeView>
#include <string>

class TFolderModel;

class TFolderTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TFolderTreeView(QWidget* parent = nullptr);

  // Shows the folders below root; the root node is expanded and selected.
  // A root that cannot be opened keeps the previous root and returns false.
  bool SetRoot(const std::string& root);
  const std::string& RootFolder() const;
  // The selected folder's bytes ("" when none).
  std::string SelectedFolder() const;
  // Opens the folders down to path and selects it; false when it is not
  // below the root or does not exist.
  bool SelectFolder(const std::string& path);

 private:
  TFolderModel* Model_;
};
