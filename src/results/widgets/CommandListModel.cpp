#include "results/widgets/CommandListModel.h"

#include "diverse/Diverse.h"

namespace {

// A command as the list shows it: its line with each path shown as the
// result tree shows it, so a name with control characters or bytes that
// are not UTF-8 looks the same in both and never like another name.
QString ShownLine(const TCommand& command) {
  QString line;
  if (command.Failed) line += QLatin1String("can not ");
  switch (command.Kind) {
    case TCommandKind::Delete: line += QLatin1String("Delete: "); break;
    case TCommandKind::Move: line += QLatin1String("Move: "); break;
    case TCommandKind::Copy: line += QLatin1String("Copy: "); break;
  }
  line += DisplayPath(command.Source);
  if (command.Kind != TCommandKind::Delete) line += QLatin1String("->") + DisplayPath(command.Target);
  return line;
}

}  // namespace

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
  return ShownLine(Commands_.At(index.row()));
}
