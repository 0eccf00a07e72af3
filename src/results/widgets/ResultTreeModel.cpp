#include "results/widgets/ResultTreeModel.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>

#include <QFont>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"

// A top-level index carries no pointer; a file index carries its group.

TResultTreeModel::TResultTreeModel(TResultModel& result, QObject* parent)
    : QAbstractItemModel(parent), Result_(result) {
  Result_.SetObserver(this);
}

TResultTreeModel::~TResultTreeModel() { Result_.SetObserver(nullptr); }

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    if (row >= Result_.GroupCount()) return {};
    return createIndex(row, 0, nullptr);
  }
  TResultGroup* group = GroupAt(parent);
  if (!group || row >= int(group->Files.size())) return {};
  return createIndex(row, 0, group);
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !child.internalPointer()) return {};
  return GroupIndex(static_cast<const TResultGroup*>(child.internalPointer()));
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return Result_.GroupCount();
  if (TResultGroup* group = GroupAt(parent)) return int(group->Files.size());
  return 0;
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
  if (TResultGroup* group = GroupAt(index)) {
    if (role == Qt::DisplayRole) return QString::fromStdString(FormatSize(group->Size));
    return {};
  }
  TResultFile* file = FileAt(index);
  if (!file) return {};
  if (role == Qt::DisplayRole) return DisplayPath(file->Path);
  if (role == Qt::FontRole && file->Marked) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (file->Protected) {
    if (role == Qt::ToolTipRole) return ProtectedHint;
    if (role == Qt::ForegroundRole) return QGuiApplication::palette().brush(QPalette::Link);
    if (role == Qt::DecorationRole) return QIcon::fromTheme("emblem-readonly", QIcon::fromTheme("changes-prevent"));
  }
  return {};
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!index.internalPointer()) return f;
  return f | Qt::ItemNeverHasChildren;
}

QModelIndex TResultTreeModel::GroupIndex(const TResultGroup* group) const {
  int row = group ? Result_.GroupRow(group) : -1;
  return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

QModelIndex TResultTreeModel::FileIndex(const TResultFile* file) const {
  if (!file || !file->Group) return {};
  return createIndex(TResultModel::FileRow(file), 0, file->Group);
}

TResultGroup* TResultTreeModel::GroupAt(const QModelIndex& index) const {
  if (!index.isValid() || index.internalPointer() || index.row() >= Result_.GroupCount())
    return nullptr;
  return Result_.GroupAt(index.row());
}

TResultFile* TResultTreeModel::FileAt(const QModelIndex& index) const {
  if (!index.isValid() || !index.internalPointer()) return nullptr;
  auto* group = static_cast<TResultGroup*>(index.internalPointer());
  if (index.row() >= int(group->Files.size())) return nullptr;
  return group->Files[size_t(index.row())].get();
}

void TResultTreeModel::BeginInsertGroup(int row) { beginInsertRows({}, row, row); }
void TResultTreeModel::EndInsertGroup() { endInsertRows(); }
void TResultTreeModel::BeginInsertFile(const TResultGroup& group, int row) {
  beginInsertRows(GroupIndex(&group), row, row);
}
void TResultTreeModel::EndInsertFile() { endInsertRows(); }
void TResultTreeModel::BeginRemoveFile(const TResultGroup& group, int row) {
  beginRemoveRows(GroupIndex(&group), row, row);
}
void TResultTreeModel::EndRemoveFile() { endRemoveRows(); }
void TResultTreeModel::BeginRemoveGroup(int row) { beginRemoveRows({}, row, row); }
void TResultTreeModel::EndRemoveGroup() { endRemoveRows(); }
void TResultTreeModel::MarkChanged(const TResultFile& file) {
  QModelIndex i = FileIndex(&file);
  emit dataChanged(i, i, {Qt::FontRole, Qt::ForegroundRole, Qt::DecorationRole, Qt::ToolTipRole});
}
void TResultTreeModel::BeginReset() { beginResetModel(); }
void TResultTreeModel::EndReset() { endResetModel(); }
