/*
 * Presents the command list to Qt views as a flat list of rows and adds the reason to failed ones.
 * The model keeps no copy of the lines: it reads them when asked, and as the list's observer
 * passes each change on as a model signal.
 */
#include "results/widgets/CommandListModel.h"

#include "diverse/widgets/ShownPath.h"

TCommandListModel::TCommandListModel(TCommandList& commands, QObject* parent)
    : QAbstractListModel(parent), Commands_(commands) {
  Commands_.SetObserver(this);
}

TCommandListModel::~TCommandListModel() { Commands_.SetObserver(nullptr); }

int TCommandListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Commands_.Count();
}

QVariant TCommandListModel::data(const QModelIndex& index, int role) const {
  // A view may still ask for a row that is gone; it gets an empty value.
  if (!index.isValid() || index.row() >= Commands_.Count()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // The command word and its paths stay in their own order, right to left too.
  const QString line = IsolatedLeftToRight(Commands_.DisplayLine(index.row()));
  const QString why = Reason(index.row());
  // Without a reason the tooltip stays empty, as it would only repeat the line.
  if (why.isEmpty()) return role == Qt::DisplayRole ? QVariant(line) : QVariant();
  return role == Qt::DisplayRole ? line + QString::fromUtf8(" \u2014 ") + why : line + '\n' + why;
}

void TCommandListModel::SetFailureReasons(std::function<QString(const TFileOpResult&)> reason) {
  Reason_ = std::move(reason);
  if (Commands_.Count() > 0)
    emit dataChanged(index(0), index(Commands_.Count() - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

QString TCommandListModel::Reason(int row) const {
  if (row < 0 || row >= Commands_.Count() || !Reason_) return {};
  const TCommand& command = Commands_.At(row);
  return command.Failed ? Reason_(command.LastResult) : QString();
}
