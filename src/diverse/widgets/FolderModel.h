#pragma once
// The folders below a root folder, read straight from the file system by
// their bytes, so a folder whose name is not UTF-8 is shown (as
// DisplayPath writes it) and handed back exactly. The root is itself the
// one top row. A folder is listed when first opened and again each time
// it is opened; hidden folders (names starting with ".") are left out.

#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <string>
#include <vector>

class TFolderModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TFolderModel(QObject* parent = nullptr);
  ~TFolderModel() override;

  // Shows root (bytes, "/" or a path without a trailing "/"); false when
  // it is not a folder that can be listed, the model unchanged.
  bool SetRoot(const std::string& root);
  const std::string& Root() const;

  // The folder of a row, as bytes.
  std::string Path(const QModelIndex& index) const;
  // The row of a folder below or at the root (listing the folders on the
  // way), or an invalid index when there is none.
  QModelIndex IndexOf(const std::string& path);
  // Reads the folder of a row again: new folders appear, gone ones leave.
  void Refresh(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return 1; }
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Typing a name's first letters finds it also where its shown text is
  // isolated (a right-to-left window).
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TNode;
  TNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(const TNode* node) const;
  // The names of the folders in path, sorted for showing.
  static std::vector<std::string> ListFolders(const std::string& path);

  std::unique_ptr<TNode> Top_;  // the root folder's row
  QIcon FolderIcon_;
};
