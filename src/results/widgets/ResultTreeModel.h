#pragma once
// Shows a TResultModel in a QTreeView: groups at the top level, their files
// below, a marked file in bold. Columns: the path (a group's line shows
// its size), the number of files and the space the extra copies take (on
// group lines), and each file's size and modification time as its search
// saw them.
//
// Groups can be shown in another order than the result's own (largest
// first): by wasted space or by number of files. Only the view is
// reordered; the result, its report and its file keep their order, and the
// files inside a group always keep theirs.

#include <QAbstractItemModel>
#include <QStringList>
#include <vector>

#include "results/ResultModel.h"

class TResultTreeModel : public QAbstractItemModel, private TResultObserver {
  Q_OBJECT
 public:
  enum TColumn { PathColumn, FilesColumn, WastedColumn, SizeColumn, ModifiedColumn, ColumnCount };
  enum class TGroupOrder { Size, Wasted, Files };

  explicit TResultTreeModel(TResultModel& result, QObject* parent = nullptr);
  ~TResultTreeModel() override;

  // The tooltip of a protected file ("ProtectedHint"); such a file shows
  // with a lock icon, in the colour of links.
  QString ProtectedHint;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return ColumnCount; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Column titles in the current language, PathColumn first.
  void SetHeaders(const QStringList& titles);

  // Reorders the groups shown, largest value first; ties keep the
  // result's order. Groups added later go last until this is called again.
  void SetGroupOrder(TGroupOrder order);
  TGroupOrder GroupOrder() const { return Order_; }

  QModelIndex GroupIndex(const TResultGroup* group, int column = 0) const;
  QModelIndex FileIndex(const TResultFile* file, int column = 0) const;
  // The group or file behind an index (nullptr for the other kind).
  TResultGroup* GroupAt(const QModelIndex& index) const;
  TResultFile* FileAt(const QModelIndex& index) const;

 private:
  void BeginInsertGroup(int row) override;
  void EndInsertGroup() override;
  void BeginInsertFile(const TResultGroup& group, int row) override;
  void EndInsertFile() override;
  void BeginRemoveFile(const TResultGroup& group, int row) override;
  void EndRemoveFile() override;
  void BeginRemoveGroup(int row) override;
  void EndRemoveGroup() override;
  void MarkChanged(const TResultFile& file) override;
  void BeginReset() override;
  void EndReset() override;

  void ComputeOrder();
  int ShownRow(int resultRow) const;
  int ResultRow(int shownRow) const;
  void GroupFiguresChanged(const TResultGroup* group);

  TResultModel& Result_;
  QStringList Headers_;
  TGroupOrder Order_ = TGroupOrder::Size;
  // Shown row -> result row and back; both empty while the groups are
  // shown in the result's order.
  std::vector<int> ResultRows_, ShownRows_;
  int PendingRow_ = -1;                    // the result row of a group being added or removed
  const TResultGroup* PendingGroup_ = nullptr;  // the group of a file being removed
};
