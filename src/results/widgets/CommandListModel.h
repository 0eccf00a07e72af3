#pragma once
// Shows a TCommandList in a QListView, one line per command; a failed
// line is followed by why (" — " and the reason), in the view only.

#include <QAbstractListModel>
#include <functional>

#include "results/Commands.h"

class TCommandListModel : public QAbstractListModel, private TCommandListObserver {
  Q_OBJECT
 public:
  explicit TCommandListModel(TCommandList& commands, QObject* parent = nullptr);
  ~TCommandListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // How a failed command's reason reads (the language's words); set again
  // when the language changes, which shows every line anew.
  void SetFailureReasons(std::function<QString(const TFileOpResult&)> reason);
  // The reason shown after row's line, "" for none.
  QString Reason(int row) const;

 private:
  void BeginInsertRows(int first, int last) override { beginInsertRows({}, first, last); }
  void EndInsertRows() override { endInsertRows(); }
  void BeginRemoveRows(int first, int last) override { beginRemoveRows({}, first, last); }
  void EndRemoveRows() override { endRemoveRows(); }
  void RowsChanged(int first, int last) override {
    emit dataChanged(index(first), index(last), {Qt::DisplayRole, Qt::ToolTipRole});
  }
  void BeginReset() override { beginResetModel(); }
  void EndReset() override { endResetModel(); }

  TCommandList& Commands_;
  std::function<QString(const TFileOpResult&)> Reason_;
};
