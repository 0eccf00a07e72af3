/*
 * Turns the command list's change notices into Qt's model signals, so that an attached view
 * follows the list. A Begin notice has to come before the list changes and its End after, as Qt
 * requires.
 */
#pragma once
// Shows a TCommandList in a QListView, one line per command.

#include <QAbstractListModel>

#include "results/Commands.h"

class TCommandListModel : public QAbstractListModel, private TCommandListObserver {
  Q_OBJECT
 public:
  explicit TCommandListModel(TCommandList& commands, QObject* parent = nullptr);
  ~TCommandListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void BeginInsertRows(int first, int last) override { beginInsertRows({}, first, last); }
  void EndInsertRows() override { endInsertRows(); }
  void BeginRemoveRows(int first, int last) override { beginRemoveRows({}, first, last); }
  void EndRemoveRows() override { endRemoveRows(); }
  void RowsChanged(int first, int last) override {
    emit dataChanged(index(first), index(last), {Qt::DisplayRole});
  }
  void BeginReset() override { beginResetModel(); }
  void EndReset() override { endResetModel(); }

  // Not owned; the destructor still calls it.
  TCommandList& Commands_;
};
