/*
 * Maps the two-level result, groups and their files, to Qt indexes and passes the result's change
 * notices on to the views. Two vectors translate between result rows and shown rows of groups;
 * while both are empty the two are the same. ComputeOrder builds them, and the insert and remove
 * handlers keep them as inverses of each other without sorting again. The result is not owned,
 * must outlive the model, and has to send its Begin and End notices in pairs around each change.
 */
#include "results/widgets/ResultTreeModel.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QFont>
#include <algorithm>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/FormatTime.h"

// A top-level index carries no pointer; a file index carries its group.

namespace {
// Beyond 64 bits it shows as the largest size.
int64_t Wasted(const TResultGroup& group) {
  // An empty group would make size() - 1 wrap around, and a size of 0 would divide by zero below.
  if (group.Files.empty() || group.Size <= 0) return 0;
  const int64_t copies = int64_t(group.Files.size() - 1);
  // Dividing first avoids the overflow that multiplying could cause. Three files of 100 bytes give
  // 2 * 100 = 200.
  return copies > INT64_MAX / group.Size ? INT64_MAX : group.Size * copies;
}
}  // namespace

TResultTreeModel::TResultTreeModel(TResultModel& result, QObject* parent)
    : QAbstractItemModel(parent), Result_(result) {
  Result_.SetObserver(this);
}

TResultTreeModel::~TResultTreeModel() { Result_.SetObserver(nullptr); }

int TResultTreeModel::ShownRow(int resultRow) const {
  // A negative row means the group was not found and passes through, so it never indexes the
  // vector.
  return ShownRows_.empty() || resultRow < 0 ? resultRow : ShownRows_[size_t(resultRow)];
}

int TResultTreeModel::ResultRow(int shownRow) const {
  return ResultRows_.empty() ? shownRow : ResultRows_[size_t(shownRow)];
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= ColumnCount || row < 0) return {};
  if (!parent.isValid()) {
    if (row >= Result_.GroupCount()) return {};
    return createIndex(row, column, nullptr);
  }
  TResultGroup* group = GroupAt(parent);
  if (!group || row >= int(group->Files.size())) return {};
  // The group pointer marks this as a file line and lets parent() find its group without a search.
  return createIndex(row, column, group);
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !child.internalPointer()) return {};
  // The parent is always in column 0, the only column for which rowCount reports children.
  return GroupIndex(static_cast<const TResultGroup*>(child.internalPointer()));
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return Result_.GroupCount();
  if (parent.column() != 0) return 0;
  if (TResultGroup* group = GroupAt(parent)) return int(group->Files.size());
  return 0;
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
  // At most one of GroupAt and FileAt finds something for an index; for an invalid one neither
  // does.
  if (TResultGroup* group = GroupAt(index)) {
    if (role == Qt::TextAlignmentRole && index.column() != PathColumn)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case PathColumn: return QString::fromStdString(FormatSize(group->Size));
      case FilesColumn: return QString::number(group->Files.size());
      case WastedColumn: return QString::fromStdString(FormatSize(Wasted(*group)));
      default: return {};
    }
  }
  TResultFile* file = FileAt(index);
  if (!file) return {};
  if (role == Qt::FontRole && file->Marked) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  // Roles not answered here, such as the text itself, fall through to the common code below.
  if (file->Protected) {
    if (role == Qt::ToolTipRole) return ProtectedHint;
    if (role == Qt::ForegroundRole) return QGuiApplication::palette().brush(QPalette::Link);
    if (role == Qt::DecorationRole && index.column() == PathColumn)
      return QIcon::fromTheme("emblem-readonly", QIcon::fromTheme("changes-prevent"));
  }
  if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case PathColumn: return DisplayPath(file->Path);
    case SizeColumn: return QString::fromStdString(FormatSize(file->Identity.Size));
    case ModifiedColumn: return FormatTime(file->Identity.MTime.Sec);
    default: return {};
  }
}

QVariant TResultTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= Headers_.size())
    return {};
  return Headers_[section];
}

void TResultTreeModel::SetHeaders(const QStringList& titles) {
  Headers_ = titles;
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!index.internalPointer()) return f;
  // Lets a view skip asking for children of file lines.
  return f | Qt::ItemNeverHasChildren;
}

// Sorts the group rows by the chosen figure, then inverts the result. With figures 5, 9, 7 for
// result rows 0, 1, 2, ResultRows_ becomes 1, 2, 0 and ShownRows_ becomes 2, 0, 1.
void TResultTreeModel::ComputeOrder() {
  const int count = Result_.GroupCount();
  ResultRows_.clear();
  ShownRows_.clear();
  // Both vectors stay empty here, which means the result's own order.
  if (Order_ == TGroupOrder::Size || count == 0) return;
  ResultRows_.resize(size_t(count));
  for (int r = 0; r < count; ++r) ResultRows_[size_t(r)] = r;
  auto key = [this](int row) {
    const TResultGroup& g = *Result_.GroupAt(row);
    return Order_ == TGroupOrder::Wasted ? Wasted(g) : int64_t(g.Files.size());
  };
  // Stable, so that groups with equal figures stay in the result's order.
  std::stable_sort(ResultRows_.begin(), ResultRows_.end(),
                   [&key](int a, int b) { return key(a) > key(b); });
  ShownRows_.resize(size_t(count));
  for (int s = 0; s < count; ++s) ShownRows_[size_t(ResultRows_[size_t(s)])] = s;
}

void TResultTreeModel::SetGroupOrder(TGroupOrder order) {
  Order_ = order;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Group lines held by views (selection, current line, open groups) are
  // found again by their group.
  const QModelIndexList before = persistentIndexList();
  std::vector<const TResultGroup*> groups;
  // Must run before ComputeOrder, as GroupAt still needs the old row mapping. File lines are noted
  // as nullptr.
  for (const QModelIndex& i : before) groups.push_back(i.internalPointer() ? nullptr : GroupAt(i));

  ComputeOrder();

  QModelIndexList after;
  // A group line gets its new row in the same column. A file line is reused as it is, since its
  // row counts within its group and its pointer does not change.
  for (size_t i = 0; i < size_t(before.size()); ++i)
    after << (groups[i] ? GroupIndex(groups[i], before[int(i)].column()) : before[int(i)]);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex TResultTreeModel::GroupIndex(const TResultGroup* group, int column) const {
  // A null or unknown group gives a negative row and so an invalid index.
  int row = group ? ShownRow(Result_.GroupRow(group)) : -1;
  return row < 0 ? QModelIndex() : createIndex(row, column, nullptr);
}

QModelIndex TResultTreeModel::FileIndex(const TResultFile* file, int column) const {
  if (!file || !file->Group) return {};
  return createIndex(TResultModel::FileRow(file), column, file->Group);
}

TResultGroup* TResultTreeModel::GroupAt(const QModelIndex& index) const {
  // The row is checked before ResultRow, which indexes its vector without a check.
  if (!index.isValid() || index.internalPointer() || index.row() >= Result_.GroupCount())
    return nullptr;
  return Result_.GroupAt(ResultRow(index.row()));
}

TResultFile* TResultTreeModel::FileAt(const QModelIndex& index) const {
  if (!index.isValid() || !index.internalPointer()) return nullptr;
  auto* group = static_cast<TResultGroup*>(index.internalPointer());
  if (index.row() >= int(group->Files.size())) return nullptr;
  return group->Files[size_t(index.row())].get();
}

void TResultTreeModel::GroupFiguresChanged(const TResultGroup* group) {
  const QModelIndex i = GroupIndex(group, FilesColumn);
  // FilesColumn and WastedColumn are neighbours, so one range covers both figures that depend on
  // the number of files.
  if (i.isValid()) emit dataChanged(i, i.siblingAtColumn(WastedColumn), {Qt::DisplayRole});
}

// A group added while another order is shown goes last; the order is
// applied again when asked for.
void TResultTreeModel::BeginInsertGroup(int row) {
  // Kept for EndInsertGroup, which gets no row of its own.
  PendingRow_ = row;
  beginInsertRows({}, ShownRows_.empty() ? row : int(ShownRows_.size()),
                  ShownRows_.empty() ? row : int(ShownRows_.size()));
}
void TResultTreeModel::EndInsertGroup() {
  if (!ShownRows_.empty()) {
    // Result rows from the new one on have moved down by one. With 1, 2, 0 and a group added at
    // row 1, this gives 2, 3, 0, and then 1 is appended.
    for (int& r : ResultRows_)
      if (r >= PendingRow_) ++r;
    ResultRows_.push_back(PendingRow_);
    ShownRows_.assign(ResultRows_.size(), 0);
    for (size_t s = 0; s < ResultRows_.size(); ++s) ShownRows_[size_t(ResultRows_[s])] = int(s);
  }
  endInsertRows();
}
void TResultTreeModel::BeginInsertFile(const TResultGroup& group, int row) {
  beginInsertRows(GroupIndex(&group), row, row);
  PendingGroup_ = &group;
}
void TResultTreeModel::EndInsertFile() {
  endInsertRows();
  // Sent after endInsertRows, so that the views already know the new row when they read the
  // figures again.
  GroupFiguresChanged(PendingGroup_);
}
void TResultTreeModel::BeginRemoveFile(const TResultGroup& group, int row) {
  beginRemoveRows(GroupIndex(&group), row, row);
  PendingGroup_ = &group;
}
void TResultTreeModel::EndRemoveFile() {
  endRemoveRows();
  GroupFiguresChanged(PendingGroup_);
}
void TResultTreeModel::BeginRemoveGroup(int row) {
  PendingRow_ = row;
  // Taken while the vectors still describe the state before the removal.
  const int shown = ShownRow(row);
  beginRemoveRows({}, shown, shown);
}
void TResultTreeModel::EndRemoveGroup() {
  if (!ShownRows_.empty()) {
    // Uses the old ShownRows_, so it must come before the rebuild. Removing result row 1 from 1,
    // 2, 0 leaves 2, 0, and closing the gap makes it 1, 0.
    ResultRows_.erase(ResultRows_.begin() + ShownRows_[size_t(PendingRow_)]);
    for (int& r : ResultRows_)
      if (r > PendingRow_) --r;
    ShownRows_.assign(ResultRows_.size(), 0);
    for (size_t s = 0; s < ResultRows_.size(); ++s) ShownRows_[size_t(ResultRows_[s])] = int(s);
  }
  // Comes last, because views may ask for rows at once and need the finished mapping.
  endRemoveRows();
}
void TResultTreeModel::MarkChanged(const TResultFile& file) {
  QModelIndex i = FileIndex(&file);
  // The text roles are left out, as a mark changes how a line looks and not its path, size or
  // time.
  emit dataChanged(i, i.siblingAtColumn(ColumnCount - 1),
                   {Qt::FontRole, Qt::ForegroundRole, Qt::DecorationRole, Qt::ToolTipRole});
}
void TResultTreeModel::BeginReset() { beginResetModel(); }
void TResultTreeModel::EndReset() {
  // The groups may be quite different now, so the mapping is built anew before the views read the
  // model again.
  ComputeOrder();
  endResetModel();
}
