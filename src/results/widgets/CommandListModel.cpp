/*
 * Serves row counts and text straight from the command list, which must outlive the model: the
 * constructor registers as its observer and the destructor takes that back. Rows have no children.
 */
#include "results/widgets/CommandListModel.h"

TCommandListModel::TCommandListModel(TCommandList& commands, QObject* parent)
    : QAbstractListModel(parent), Commands_(commands) {
  Commands_.SetObserver(this);
}

TCommandListModel::~TCommandListModel() { Commands_.SetObserver(nullptr); }

int TCommandListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Commands_.Count();
}

QVariant TCommandListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Commands_.Count()) return {};
  return Commands_.DisplayLine(index.row());
}
