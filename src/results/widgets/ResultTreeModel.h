#pragma once
// Shows a TResultModel in a QTreeView: groups at the top level, their files
// below, a marked file in bold.

#include <QAbstractItemModel>

#include "results/ResultModel.h"

class TResultTreeModel : public QAbstractItemModel, private TResultObserver {
  Q_OBJECT
 public:
  explicit TResultTreeModel(TResultModel& result, QObject* parent = nullptr);
  ~TResultTreeModel() override;

  // The tooltip of a protected file ("ProtectedHint"); such a file shows
  // with a lock icon, in the colour of links.
  QString ProtectedHint;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QModelIndex GroupIndex(const TResultGroup* group) const;
  QModelIndex FileIndex(const TResultFile* file) const;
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

  TResultModel& Result_;
};
