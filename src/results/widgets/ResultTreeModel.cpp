/*
 * Presents the result's groups to Qt's item views, either as a tree of groups and their files or
 * as one flat list of every file except each group's first. The result's own order stays
 * untouched: sorting computes maps between result rows and shown rows, and lookups in the tree
 * pass through them. The model registers itself as the result's observer, so each change arrives
 * as a Begin call before and an End call after, and the Pending members carry the details between
 * the two. A sort rebuilds the maps and moves the indexes views hold, while a change of mode or a
 * reset makes views start over.
 */
#include "results/widgets/ResultTreeModel.h"

#include "diverse/widgets/ShownPath.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/PathParts.h"
#include "diverse/FormatTime.h"

// In the tree a top-level index carries no pointer and a file index
// carries its group. In the flat list every index carries the model
// itself; its row says which file.

namespace {
// Beyond 64 bits it shows as the largest size.
int64_t Wasted(const TResultGroup& group) {
  // Similar files can differ in size, so their sizes are added one by one; equal copies below need
  // one multiplication. Three similar pictures of 500, 300 and 200 bytes give 300 + 200 = 500.
  if (group.Kind == TGroupKind::Similar) {
    // Every picture but the first, each at its own size.
    int64_t sum = 0;
    // The sum is checked before adding, since signed overflow is undefined; once it has reached
    // INT64_MAX, any further positive size keeps it there.
    for (size_t i = 1; i < group.Files.size(); ++i)
      sum = group.Files[i]->Size > INT64_MAX - sum ? INT64_MAX : sum + group.Files[i]->Size;
    return sum;
  }
  // Without files, size() - 1 would wrap around to a huge unsigned number, and a size of zero
  // would divide by zero in the overflow check below.
  if (group.Files.empty() || group.Size <= 0) return 0;
  const int64_t copies = int64_t(group.Files.size() - 1);
  // Dividing first tells whether the product fits without computing it. Three files of 100 bytes
  // have 2 copies, far below INT64_MAX / 100, and give 200.
  return copies > INT64_MAX / group.Size ? INT64_MAX : group.Size * copies;
}

// A size's digit groups stay in order in a right-to-left window too.
QString SizeText(int64_t size) { return IsolatedLeftToRight(QString::fromStdString(FormatSize(size))); }

// Bytes in order, ASCII letters without regard to case (UTF-8 keeps the
// order of its characters); texts that differ only in case by their bytes.
int CompareText(std::string_view a, std::string_view b) {
  // Returns -1, 0 or 1, and 0 only for identical bytes. "Abc" against "abd" goes on to the third
  // letter and gives -1; "A" against "a" is equal when folded, so the raw bytes 65 and 97 decide,
  // again -1.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned bytes keep the parts of non-ASCII characters above ASCII; where plain char is
    // signed they would be negative and sort first.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // One text is the start of the other, letter case aside: the shorter goes first.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// Asks nothing of a type but operator<, and avoids subtraction, which could overflow for sizes or
// wrap for unsigned counts.
template <typename T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Two files by a column, ascending.
int CompareFiles(const TResultFile& a, const TResultFile& b, int column) {
  using M = TResultTreeModel;
  // Gives the ascending result only; callers turn the test round for descending order. An unknown
  // column makes all files equal, so a stable sort leaves them as they are.
  switch (column) {
    case M::NameColumn: return CompareText(NameOf(a.Path), NameOf(b.Path));
    case M::FolderColumn: return CompareText(FolderOf(a.Path), FolderOf(b.Path));
    case M::SizeColumn: return Compare(a.Size, b.Size);
    case M::DimensionsColumn:
      // The cast comes before the multiplication so that the pixel count is formed in 64 bits:
      // 70000 by 70000 is 4.9 billion, more than 32 bits hold.
      return Compare(uint64_t(a.Picture().Width) * a.Picture().Height, uint64_t(b.Picture().Width) * b.Picture().Height);
    case M::DistanceColumn: return Compare(a.Picture().Distance, b.Picture().Distance);
    case M::ModifiedColumn:
      return Compare(a.Identity.MTime, b.Identity.MTime);
    case M::FilesColumn: return Compare(a.Group->Files.size(), b.Group->Files.size());
    case M::WastedColumn: return Compare(Wasted(*a.Group), Wasted(*b.Group));
    case M::KeptColumn: {
      const TResultFile *x = M::FirstFile(*a.Group), *y = M::FirstFile(*b.Group);
      return CompareText(x ? std::string_view(x->Path) : "", y ? std::string_view(y->Path) : "");
    }
    default: return 0;
  }
}

// Columns named here must be handled by TextKey too, which treats whatever is neither name nor
// folder as the kept file's path.
bool IsTextColumn(int column) {
  using M = TResultTreeModel;
  return column == M::NameColumn || column == M::FolderColumn || column == M::KeptColumn;
}
// What a text column compares, cut out once for a whole sort.
std::string_view TextKey(const TResultFile& file, int column) {
  using M = TResultTreeModel;
  if (column == M::NameColumn) return NameOf(file.Path);
  if (column == M::FolderColumn) return FolderOf(file.Path);
  const TResultFile* kept = M::FirstFile(*file.Group);
  // The view points into the kept file's Path and copies nothing, so keys are good only while the
  // files stay as they are; the sorts drop them when done.
  return kept ? std::string_view(kept->Path) : std::string_view();
}

// A small round marker in the colour of the selection, or nothing.
QIcon MakeFirstFileIcon(bool marker) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  // The painter lives in this block so that it has finished with the pixmap before the icon is
  // made from it. Without the marker the icon is transparent but of the same size, which is what
  // keeps names aligned.
  if (marker) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QGuiApplication::palette().brush(QPalette::Highlight));
    painter.drawEllipse(QRectF(4, 4, 8, 8));
  }
  return QIcon(pixmap);
}
}  // namespace

// Becomes the result's observer here and gives that up in the destructor, so the result must
// outlive the model.
TResultTreeModel::TResultTreeModel(TResultModel& result, QObject* parent)
    : QAbstractItemModel(parent), Result_(result), FirstFileIcon_(MakeFirstFileIcon(true)),
      NoIcon_(MakeFirstFileIcon(false)),
      ProtectedIcon_(QIcon::fromTheme("emblem-readonly", QIcon::fromTheme("changes-prevent"))) {
  Result_.SetObserver(this);
}

TResultTreeModel::~TResultTreeModel() { Result_.SetObserver(nullptr); }

bool TResultTreeModel::HasPictures() const {
  for (int g = 0, n = Result_.GroupCount(); g < n; ++g)
    if (Result_.GroupAt(g)->Kind == TGroupKind::Similar) return true;
  return false;
}

// The first file in the result's order, which counts as the kept one; sorting the view by another
// column doesn't change which file that is.
const TResultFile* TResultTreeModel::FirstFile(const TResultGroup& group) {
  return group.Files.empty() ? nullptr : group.Files.front().get();
}

// ToShown and ToResult are inverse to each other, and empty ones mean that the result's order is
// shown. With ToResult {2, 0, 1}, shown row 0 is result row 2, and ToShown {1, 2, 0} puts result
// row 0 in shown row 1. A negative row passes through, so a failed lookup stays recognisable.
int TResultTreeModel::ShownRow(int resultRow) const {
  return GroupOrder_.ToShown.empty() || resultRow < 0 ? resultRow : GroupOrder_.ToShown[size_t(resultRow)];
}

int TResultTreeModel::ResultRow(int shownRow) const {
  return GroupOrder_.ToResult.empty() ? shownRow : GroupOrder_.ToResult[size_t(shownRow)];
}

// Only groups whose files are shown in another order than the result's have an entry in
// FileOrders_; for the others the row is the same on both sides.
int TResultTreeModel::ShownFileRow(const TResultGroup* group, int resultRow) const {
  const auto it = FileOrders_.find(group);
  return it == FileOrders_.end() || resultRow < 0 ? resultRow : it->second.ToShown[size_t(resultRow)];
}

int TResultTreeModel::ResultFileRow(const TResultGroup* group, int shownRow) const {
  const auto it = FileOrders_.find(group);
  return it == FileOrders_.end() || shownRow < 0 ? shownRow : it->second.ToResult[size_t(shownRow)];
}

// Right after a line comes or goes a few lookups scan the list, as
// cheap as the change itself; the map is built again only for many.
int TResultTreeModel::FlatRow(const TResultFile* file) const {
  // While the map is stale, lookups scan until StaleLookups_ reaches 8; the next one then pays for
  // building the map, and those after it use the map until the list changes again.
  constexpr int kScansBeforeMap = 8;
  if (FlatRowsStale_ && StaleLookups_ < kScansBeforeMap) {
    ++StaleLookups_;
    const auto it = std::find(FlatFiles_.begin(), FlatFiles_.end(), file);
    return it == FlatFiles_.end() ? -1 : int(it - FlatFiles_.begin());
  }
  if (FlatRowsStale_) {
    FlatRows_.clear();
    FlatRows_.reserve(FlatFiles_.size());
    for (size_t r = 0; r < FlatFiles_.size(); ++r) FlatRows_[FlatFiles_[r]] = int(r);
    FlatRowsStale_ = false;
  }
  const auto it = FlatRows_.find(file);
  // A group's first file has no line in the flat list, so -1 is an ordinary answer that callers
  // must expect.
  return it == FlatRows_.end() ? -1 : it->second;
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= ColumnCount || row < 0) return {};
  if (Flat_) {
    if (parent.isValid() || row >= int(FlatFiles_.size())) return {};
    return createIndex(row, column, const_cast<TResultTreeModel*>(this));
  }
  if (!parent.isValid()) {
    if (row >= Result_.GroupCount()) return {};
    // The null pointer is what marks a group's line: parent, flags, GroupAt and FileAt all tell
    // the two kinds of line apart by it.
    return createIndex(row, column, nullptr);
  }
  // GroupAt gives null for a file's index, so files get no children.
  TResultGroup* group = GroupAt(parent);
  if (!group || row >= int(group->Files.size())) return {};
  return createIndex(row, column, group);
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
  // No pointer means a group's line, which is top-level, as is every line of the flat list.
  if (Flat_ || !child.isValid() || !child.internalPointer()) return {};
  return GroupIndex(static_cast<const TResultGroup*>(child.internalPointer()));
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
  if (Flat_) return parent.isValid() ? 0 : int(FlatFiles_.size());
  if (!parent.isValid()) return Result_.GroupCount();
  // By Qt's convention only the first column of a line has children.
  if (parent.column() != 0) return 0;
  if (TResultGroup* group = GroupAt(parent)) return int(group->Files.size());
  return 0;
}

namespace {
constexpr int kPlainTextRole = Qt::UserRole + 1;  // the text as shown, not isolated
}  // namespace

QModelIndexList TResultTreeModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                        Qt::MatchFlags flags) const {
  // Display text can carry invisible direction marks around sizes, times and paths, which would
  // stop a typed text from matching its beginning. The base class passes the replaced role back to
  // data(), which strips them.
  return QAbstractItemModel::match(start, role == Qt::DisplayRole ? kPlainTextRole : role, value, hits, flags);
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
  if (role == kPlainTextRole) {
    // Asks itself again with the display role, so the plain text can't drift from what is shown.
    QString text = data(index, Qt::DisplayRole).toString();
    return text.remove(kLeftToRightIsolate).remove(kPopDirectionalIsolate);
  }
  // GroupAt is null for files and for the whole flat list, so what follows the block deals with
  // files alone.
  if (TResultGroup* group = GroupAt(index)) {
    if (role == Qt::TextAlignmentRole && index.column() != NameColumn)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      // A group has no name of its own; the size its files share stands in the name column.
      case NameColumn: return SizeText(group->Size);
      case FilesColumn: return QString::number(group->Files.size());
      case WastedColumn: return SizeText(Wasted(*group));
      default: return {};
    }
  }
  const TResultFile* file = FileAt(index);
  return file ? FileData(*file, index.column(), role) : QVariant();
}

QVariant TResultTreeModel::FileData(const TResultFile& file, int column, int role) const {
  // In the flat list no line is a group's first file, so neither its marker nor its hint applies
  // there.
  const bool first = !Flat_ && FirstFile(*file.Group) == &file;
  switch (role) {
    case Qt::FontRole:
      if (file.Marked) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::ToolTipRole: {
      // The whole path, readable whatever its bytes; then what the line's
      // look means.
      QString tip = ShownPath(column == KeptColumn && FirstFile(*file.Group) ? FirstFile(*file.Group)->Path
                                                                                : file.Path);
      if (first && !FirstFileHint.isEmpty()) tip += "\n" + FirstFileHint;
      if (file.Protected && !ProtectedHint.isEmpty()) tip += "\n" + ProtectedHint;
      return tip;
    }
    case Qt::ForegroundRole:
      if (file.Protected) return QGuiApplication::palette().brush(QPalette::Link);
      return {};
    case Qt::DecorationRole:
      if (column != NameColumn) return {};
      // The protected icon wins over the first file's marker; the tip above still gives both hints
      // when both apply.
      if (file.Protected) return ProtectedIcon_;
      if (first) return FirstFileIcon_;
      // The names of a group's files stay in line with the marked one's.
      return Flat_ ? QVariant() : QVariant(NoIcon_);
    case Qt::TextAlignmentRole:
      if (column == SizeColumn || column == FilesColumn || column == WastedColumn || column == DistanceColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::DisplayRole: break;
    default: return {};
  }
  switch (column) {
    case NameColumn: return ShownPath(NameOf(file.Path));
    case FolderColumn: return ShownPath(FolderOf(file.Path));
    case SizeColumn: return SizeText(file.Identity.Size);
    case ModifiedColumn: return IsolatedLeftToRight(FormatTime(file.Identity.MTime.Sec));
    // The group's figures and its kept file stand beside each line of the
    // flat list only.
    case FilesColumn: return Flat_ ? QVariant(QString::number(file.Group->Files.size())) : QVariant();
    case WastedColumn:
      return Flat_ ? QVariant(SizeText(Wasted(*file.Group))) : QVariant();
    case KeptColumn:
      if (const TResultFile* kept = FirstFile(*file.Group); Flat_ && kept) return ShownPath(kept->Path);
      return {};
    case DimensionsColumn:
      // A negative Distance leaves both picture columns blank, while 0 is a real value and is
      // shown.
      if (file.Picture().Distance < 0) return {};
      return IsolatedLeftToRight(QStringLiteral("%1 \u00d7 %2 %3")
                                     .arg(file.Picture().Width)
                                     .arg(file.Picture().Height)
                                     .arg(QString::fromStdString(file.Picture().Format)));
    case DistanceColumn: return file.Picture().Distance < 0 ? QVariant() : QVariant(QString::number(file.Picture().Distance));
    default: return {};
  }
}

QVariant TResultTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  // The header view asks for this role when a column is first clicked, and so starts with the
  // direction that suits it.
  if (role == Qt::InitialSortOrderRole) return int(InitialOrder(section));
  // Titles may be fewer than the columns, as before SetHeaders has been called.
  if (role != Qt::DisplayRole || section >= Headers_.size()) return {};
  return Headers_[section];
}

// Texts start at the front of the alphabet; sizes, dates, counts and dimensions start with the
// largest or latest.
Qt::SortOrder TResultTreeModel::InitialOrder(int column) {
  // The nearest pictures first, as the group shows them.
  return column == NameColumn || column == FolderColumn || column == KeptColumn || column == DistanceColumn
             ? Qt::AscendingOrder
             : Qt::DescendingOrder;
}

void TResultTreeModel::SetHeaders(const QStringList& titles) {
  Headers_ = titles;
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only a group's line in the tree may have children; telling views so for the others spares them
  // asking.
  if (!Flat_ && !index.internalPointer()) return f;
  return f | Qt::ItemNeverHasChildren;
}

// ---- order ----

void TResultTreeModel::ComputeOrder() {
  // Tells no view about the new order, so callers must wrap it in a layout change or a model
  // reset. It drops what the other mode used, and later insertions clear Sorted_ again.
  Sorted_ = true;
  if (Flat_) {
    GroupOrder_ = {};
    FileOrders_.clear();
    ComputeFlatList();
  } else {
    FlatFiles_.clear();
    FlatChanged();
    ComputeTreeOrder();
  }
}

void TResultTreeModel::ComputeTreeOrder() {
  const int count = Result_.GroupCount();
  GroupOrder_ = {};
  FileOrders_.clear();
  // Size, largest first, is the result's own order, for groups and files.
  if (count == 0 || (SortColumn_ == SizeColumn && SortOrder_ == Qt::DescendingOrder)) return;
  const bool down = SortOrder_ == Qt::DescendingOrder;
  const int column = SortColumn_;
  // The files inside each group, where the column tells them apart.
  const bool byFile = column == NameColumn || column == FolderColumn || column == ModifiedColumn;
  // Text keys are cut once per file, not at each comparison; the two vectors below are reused from
  // group to group to save allocations.
  const bool text = IsTextColumn(column);
  std::vector<int> rows;
  std::vector<std::string_view> keys;
  for (int g = 0; byFile && g < count; ++g) {
    const TResultGroup* group = Result_.GroupAt(g);
    const auto& files = group->Files;
    rows.resize(files.size());
    keys.resize(text ? files.size() : 0);
    for (size_t f = 0; f < files.size(); ++f) {
      rows[f] = int(f);
      if (text) keys[f] = TextKey(*files[f], column);
    }
    const auto before = [&](int a, int b) {
      const int c = text ? CompareText(keys[size_t(a)], keys[size_t(b)])
                         : CompareFiles(*files[size_t(a)], *files[size_t(b)], column);
      // Descending turns the test round instead of reversing the sorted rows, so equal files keep
      // the result's order in both directions.
      return down ? c > 0 : c < 0;
    };
    if (rows.size() <= 16) {
      // Most groups are small: sorted in place, as stably, without the
      // buffer a stable sort takes.
      for (size_t i = 1; i < rows.size(); ++i)
        for (size_t j = i; j > 0 && before(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
    } else {
      std::stable_sort(rows.begin(), rows.end(), before);
    }
    bool same = true;
    for (size_t f = 0; f < rows.size() && same; ++f) same = rows[f] == int(f);
    // An unchanged order gets no entry, which keeps the map small and lets lookups fall back to
    // the plain row.
    if (same) continue;
    TOrder& order = FileOrders_[group];
    // Files named c, a, b in the result sort to ToResult {1, 2, 0}; the inverse, ToShown {2, 0,
    // 1}, says that c is now in the last row.
    order.ToResult = rows;
    order.Invert();
  }
  // A group goes by its first file as shown; groups without files last.
  std::vector<const TResultFile*> lead(size_t(count), nullptr);
  std::vector<std::string_view> leadKeys(text ? size_t(count) : 0);
  for (int g = 0; g < count; ++g) {
    const TResultGroup* group = Result_.GroupAt(g);
    if (group->Files.empty()) continue;
    // Needs the file orders from the loop above: sorted by name descending, a group goes by its
    // last name, because that one is shown first.
    lead[size_t(g)] = group->Files[size_t(ResultFileRow(group, 0))].get();
    if (text) leadKeys[size_t(g)] = TextKey(*lead[size_t(g)], column);
  }
  std::vector<int>& order = GroupOrder_.ToResult;
  order.resize(size_t(count));
  for (int r = 0; r < count; ++r) order[size_t(r)] = r;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TResultFile *x = lead[size_t(a)], *y = lead[size_t(b)];
    // True only when x has a file and y has none, so empty groups go last in either direction, and
    // two empty ones count as equal, as the sort requires.
    if (!x || !y) return x && !y;
    const int c = text ? CompareText(leadKeys[size_t(a)], leadKeys[size_t(b)]) : CompareFiles(*x, *y, column);
    return down ? c > 0 : c < 0;
  });
  GroupOrder_.Invert();
}

// Every file but each group's first, in the result's order, then sorted
// as a whole.
void TResultTreeModel::ComputeFlatList() {
  FlatFiles_.clear();
  FlatChanged();
  for (int g = 0; g < Result_.GroupCount(); ++g) {
    const auto& files = Result_.GroupAt(g)->Files;
    // Starts at 1 to leave out the kept file; a group with one file or none adds nothing.
    for (size_t f = 1; f < files.size(); ++f) FlatFiles_.push_back(files[f].get());
  }
  if (SortColumn_ == SizeColumn && SortOrder_ == Qt::DescendingOrder) return;
  const bool down = SortOrder_ == Qt::DescendingOrder;
  const int column = SortColumn_;
  if (IsTextColumn(column)) {
    // Each key travels with its file, so the order found for the keys can be written straight back
    // to the list.
    std::vector<std::pair<std::string_view, TResultFile*>> keyed;
    keyed.reserve(FlatFiles_.size());
    for (TResultFile* file : FlatFiles_) keyed.push_back({TextKey(*file, column), file});
    std::stable_sort(keyed.begin(), keyed.end(), [down](const auto& a, const auto& b) {
      const int c = CompareText(a.first, b.first);
      return down ? c > 0 : c < 0;
    });
    for (size_t r = 0; r < keyed.size(); ++r) FlatFiles_[r] = keyed[r].second;
    return;
  }
  std::stable_sort(FlatFiles_.begin(), FlatFiles_.end(), [&](const TResultFile* a, const TResultFile* b) {
    const int c = CompareFiles(*a, *b, column);
    return down ? c > 0 : c < 0;
  });
}

// Lines held by views (selection, current line, open groups, hidden
// lines) are found again by their group or file.
void TResultTreeModel::Relayout() {
  // Qt requires this signal before the order changes; the persistent indexes are read after it, as
  // views may create some in response.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  struct TItem {
    // Places are noted in the result's order, which stays the same while the shown order is
    // replaced. Shown rows would mean nothing after ComputeOrder.
    const TResultGroup* Group;
    int GroupRow;  // in the result's order
    int FileRow;   // in the result's order; -1 for the group's line
    const TResultFile* Flat;
  };
  std::vector<TItem> items;
  items.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) {
    // FileAt, GroupAt and the row lookups still go by the old order here, so this loop must finish
    // before ComputeOrder runs.
    if (Flat_) items.push_back({nullptr, -1, -1, FileAt(i)});
    else if (const TResultGroup* group = GroupAt(i)) items.push_back({group, ResultRow(i.row()), -1, nullptr});
    else if (const TResultFile* file = FileAt(i))
      items.push_back({file->Group, -1, ResultFileRow(file->Group, i.row()), nullptr});
    else items.push_back({nullptr, -1, -1, nullptr});
  }

  ComputeOrder();

  QModelIndexList after;
  after.reserve(before.size());
  for (size_t n = 0; n < items.size(); ++n) {
    const TItem& item = items[n];
    const int column = before[int(n)].column();
    if (item.Flat) {
      const int row = FlatRow(item.Flat);
      // Every old index gets a counterpart at the same position in the new list, if need be an
      // invalid one, since Qt pairs the two lists by position.
      after << (row < 0 ? QModelIndex() : createIndex(row, column, this));
    } else if (item.Group && item.FileRow < 0) {
      after << createIndex(ShownRow(item.GroupRow), column, nullptr);
    } else if (item.Group) {
      after << createIndex(ShownFileRow(item.Group, item.FileRow), column,
                           const_cast<TResultGroup*>(item.Group));
    } else {
      after << QModelIndex();
    }
  }
  // Must come before layoutChanged, when views start to use their moved indexes.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A view may ask twice for the same order; lines added since the last
// sort make it needed again.
void TResultTreeModel::sort(int column, Qt::SortOrder order) {
  // A view passes -1 to say that no column is sorted by; the last order then stays.
  if (column < 0 || column >= ColumnCount) return;
  if (Sorted_ && column == SortColumn_ && order == SortOrder_) return;
  SortColumn_ = column;
  SortOrder_ = order;
  Relayout();
}

void TResultTreeModel::SetDuplicatesOnly(bool on) {
  if (on == Flat_) return;
  // A reset, not a layout change: the lines themselves differ, and old indexes carry pointers of
  // the other mode. Flat_ may change only inside it.
  beginResetModel();
  Flat_ = on;
  ComputeOrder();
  endResetModel();
}

QModelIndex TResultTreeModel::GroupIndex(const TResultGroup* group, int column) const {
  if (Flat_) return {};
  // A null group becomes -1, which ShownRow passes on, and ends as an invalid index.
  int row = group ? ShownRow(Result_.GroupRow(group)) : -1;
  return row < 0 ? QModelIndex() : createIndex(row, column, nullptr);
}

QModelIndex TResultTreeModel::FileIndex(const TResultFile* file, int column) const {
  if (!file || !file->Group) return {};
  if (Flat_) {
    const int row = FlatRow(file);
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TResultTreeModel*>(this));
  }
  const int row = TResultModel::FileRow(file);
  if (row < 0) return {};
  return createIndex(ShownFileRow(file->Group, row), column, file->Group);
}

TResultGroup* TResultTreeModel::GroupAt(const QModelIndex& index) const {
  // The row is checked against the present group count, as a view may still hold an index from
  // before a removal.
  if (Flat_ || !index.isValid() || index.internalPointer() || index.row() >= Result_.GroupCount())
    return nullptr;
  return Result_.GroupAt(ResultRow(index.row()));
}

TResultFile* TResultTreeModel::FileAt(const QModelIndex& index) const {
  if (!index.isValid() || !index.internalPointer()) return nullptr;
  if (Flat_) {
    // A flat index must carry this model; one left from the tree carries a group and is refused.
    if (index.internalPointer() != this || index.row() >= int(FlatFiles_.size())) return nullptr;
    return FlatFiles_[size_t(index.row())];
  }
  // The reverse case: the pointer is the model, and the cast below would treat it as a group.
  if (index.internalPointer() == this) return nullptr;
  auto* group = static_cast<TResultGroup*>(index.internalPointer());
  if (index.row() >= int(group->Files.size())) return nullptr;
  return group->Files[size_t(ResultFileRow(group, index.row()))].get();
}

QStringList TResultTreeModel::LongestNames(size_t count) const {
  std::vector<std::pair<size_t, const TResultFile*>> names;
  for (int g = 0; g < Result_.GroupCount(); ++g)
    for (const auto& file : Result_.GroupAt(g)->Files) names.push_back({NameOf(file->Path).size(), file.get()});
  // partial_sort must not be given a middle beyond the end, so asking for more names than there
  // are gives all of them.
  count = std::min(count, names.size());
  std::partial_sort(names.begin(), names.begin() + ptrdiff_t(count), names.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList shown;
  for (size_t i = 0; i < count; ++i) shown << DisplayPath(NameOf(names[i].second->Path));
  // A group's line shows its size in the same column: the largest the widest.
  int64_t largest = -1;
  for (int g = 0; g < Result_.GroupCount(); ++g) largest = std::max(largest, Result_.GroupAt(g)->Size);
  if (largest >= 0) shown << SizeText(largest);
  return shown;
}

// ---- following the result ----

void TResultTreeModel::GroupFiguresChanged(const TResultGroup* group) {
  if (Flat_) {
    if (!FlatFiles_.empty())
      emit dataChanged(index(0, FilesColumn), index(int(FlatFiles_.size()) - 1, WastedColumn), {Qt::DisplayRole});
    return;
  }
  const QModelIndex i = GroupIndex(group, FilesColumn);
  if (i.isValid()) emit dataChanged(i, i.siblingAtColumn(WastedColumn), {Qt::DisplayRole});
}

// A group's first file changed: in the flat list every kept file may
// have; in the tree the marker moves.
void TResultTreeModel::KeptChanged() {
  if (Flat_) {
    if (!FlatFiles_.empty())
      emit dataChanged(index(0, KeptColumn), index(int(FlatFiles_.size()) - 1, KeptColumn));
    return;
  }
  // The group comes from PendingGroup_, which must still be set from the insertion or removal. All
  // its files are refreshed, because one gains the marker and another may lose it.
  const QModelIndex group = GroupIndex(PendingGroup_);
  if (const int files = rowCount(group); files > 0)
    emit dataChanged(index(0, 0, group), index(files - 1, ColumnCount - 1, group),
                     {Qt::DecorationRole, Qt::ToolTipRole});
}

// A group added while another order is shown goes last; the order is
// applied again when asked for. The flat list gets no line for a group.
void TResultTreeModel::BeginInsertGroup(int row) {
  PendingRow_ = row;
  // Makes the next sort by the same column and direction do its work instead of returning early.
  Sorted_ = false;
  if (Flat_) return;
  // With five groups in a changed order the new one is announced at shown row 5, whatever its row
  // in the result. In the result's own order both rows are the same.
  const int shown = GroupOrder_.ToResult.empty() ? row : int(GroupOrder_.ToResult.size());
  beginInsertRows({}, shown, shown);
}
void TResultTreeModel::EndInsertGroup() {
  if (Flat_) return;
  // The order must take in the new group before endInsertRows, since views ask for the new line at
  // once.
  if (!GroupOrder_.ToResult.empty()) GroupOrder_.Insert(PendingRow_);
  endInsertRows();
}

// A file added to a group whose files are reordered goes last; in the
// flat list at the end, and when it becomes the group's first the file
// that was first takes its place there.
void TResultTreeModel::BeginInsertFile(const TResultGroup& group, int row) {
  PendingGroup_ = &group;
  Sorted_ = false;
  PendingRow_ = row;
  // The flat list announces its line in EndInsertFile, where the group already holds the new file
  // and the one to be listed can be picked.
  if (Flat_) return;
  const auto it = FileOrders_.find(&group);
  const int shown = it == FileOrders_.end() ? row : int(it->second.ToResult.size());
  beginInsertRows(GroupIndex(&group), shown, shown);
}
void TResultTreeModel::EndInsertFile() {
  const TResultGroup* group = PendingGroup_;
  if (Flat_) {
    if (group->Files.size() >= 2) {
      // Adding B at row 0 of a group with A gives B, A: B is now the kept file and has no line, so
      // A gets one. At any other row the new file itself is listed.
      TResultFile* listed = group->Files[PendingRow_ == 0 ? 1 : size_t(PendingRow_)].get();
      const int at = int(FlatFiles_.size());
      beginInsertRows({}, at, at);
      FlatFiles_.push_back(listed);
      FlatChanged();
      endInsertRows();
    }
    GroupFiguresChanged(group);
    if (PendingRow_ == 0) KeptChanged();
    return;
  }
  if (const auto it = FileOrders_.find(group); it != FileOrders_.end()) it->second.Insert(PendingRow_);
  endInsertRows();
  GroupFiguresChanged(group);
  if (PendingRow_ == 0) {
    // KeptChanged takes its group from this member, so it is set right before the call.
    PendingGroup_ = group;
    KeptChanged();
  }
}
void TResultTreeModel::BeginRemoveFile(const TResultGroup& group, int row) {
  PendingGroup_ = &group;
  PendingRow_ = row;
  // Noted now because the first file is gone by the time EndRemoveFile has to announce its
  // successor.
  PendingKeptChange_ = row == 0;
  if (Flat_) {
    // The first file has no line; the second, about to become first,
    // leaves the list instead.
    const TResultFile* leaving = nullptr;
    if (row > 0) leaving = group.Files[size_t(row)].get();
    else if (group.Files.size() >= 2) leaving = group.Files[1].get();
    // The row is kept for EndRemoveFile, which then needs no lookup by a file that has gone.
    PendingFlatRow_ = leaving ? FlatRow(leaving) : -1;
    if (PendingFlatRow_ >= 0) beginRemoveRows({}, PendingFlatRow_, PendingFlatRow_);
    return;
  }
  beginRemoveRows(GroupIndex(&group), ShownFileRow(&group, row), ShownFileRow(&group, row));
}
void TResultTreeModel::EndRemoveFile() {
  const TResultGroup* group = PendingGroup_;
  if (Flat_) {
    if (PendingFlatRow_ >= 0) {
      FlatFiles_.erase(FlatFiles_.begin() + PendingFlatRow_);
      // Must come between the erase and endRemoveRows: all later lines have moved up by one, and
      // views may look up rows as soon as the removal is announced.
      FlatChanged();
      endRemoveRows();
    }
    GroupFiguresChanged(group);
    if (PendingKeptChange_) KeptChanged();
    return;
  }
  // Here too the order is brought up to date before views hear that the row is gone; a group
  // without an entry needs nothing.
  if (const auto it = FileOrders_.find(group); it != FileOrders_.end()) it->second.Remove(PendingRow_);
  endRemoveRows();
  GroupFiguresChanged(group);
  if (PendingKeptChange_) KeptChanged();
}
void TResultTreeModel::BeginRemoveGroup(int row) {
  PendingRow_ = row;
  // The entry is keyed by the group's address, so it goes while the group can still be reached by
  // its row; a later group at the same address would otherwise inherit it.
  FileOrders_.erase(Result_.GroupAt(row));
  if (Flat_) return;
  const int shown = ShownRow(row);
  beginRemoveRows({}, shown, shown);
}
void TResultTreeModel::EndRemoveGroup() {
  if (Flat_) return;
  if (!GroupOrder_.ToResult.empty()) GroupOrder_.Remove(PendingRow_);
  endRemoveRows();
}
void TResultTreeModel::MarkChanged(const TResultFile& file) {
  QModelIndex i = FileIndex(&file);
  // In the flat list a group's first file has no line, so there is nothing to refresh.
  if (!i.isValid()) return;
  emit dataChanged(i, i.siblingAtColumn(ColumnCount - 1),
                   {Qt::FontRole, Qt::ForegroundRole, Qt::DecorationRole, Qt::ToolTipRole});
}
void TResultTreeModel::PictureChanged(const TResultFile& file) {
  const QModelIndex i = FileIndex(&file);
  if (i.isValid()) emit dataChanged(i.siblingAtColumn(DistanceColumn), i.siblingAtColumn(DistanceColumn));
}
void TResultTreeModel::BeginReset() { beginResetModel(); }
void TResultTreeModel::EndReset() {
  // The file orders and the flat list hold pointers from before the reset, so they are rebuilt
  // before endResetModel lets views read again. The chosen column and direction stay in force.
  ComputeOrder();
  endResetModel();
}
