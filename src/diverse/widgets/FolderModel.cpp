/*
 * Serves a folder tree to Qt's views from nodes that are filled as folders are opened. An index
 * carries the address of its node, so paths, parents and rows are worked out from the node without
 * touching the disk. Reading happens in fetchMore, the first time a folder is needed, and in
 * Refresh, which merges a new listing into the old rows. Both rely on ListFolders and ShownBefore
 * sorting alike, and on a node's Row matching its place among its siblings.
 */
#include "diverse/widgets/FolderModel.h"

#include <QFileIconProvider>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "diverse/Diverse.h"
#include "diverse/widgets/ShownPath.h"

struct TFolderModel::TNode {
  std::string Name;  // the root's whole path for the top row
  // Not owning: a parent owns its children through Children, and the top node has null here.
  TNode* Parent = nullptr;
  std::vector<std::unique_ptr<TNode>> Children;
  // Tells a folder not yet read from one read and found empty; both have no Children.
  bool Listed = false;
  // Position in the parent's Children, stored so that an index can be made without a search.
  // Inserting or removing a sibling must renumber those after it.
  int Row = 0;
};

namespace {
std::string Join(const std::string& folder, const std::string& name) {
  // Keeps the root from doubling its slash: "/" and "usr" give "/usr", "/home" and "a" give
  // "/home/a".
  return folder.size() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as one, and a link that leads nowhere fails
  // and does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Shown order: as the names read, letter case aside; bytes break ties
// (ListFolders sorts the same way).
bool ShownBefore(const std::string& a, const std::string& b) {
  const int c = DisplayPath(a).compare(DisplayPath(b), Qt::CaseInsensitive);
  return c != 0 ? c < 0 : a < b;
}
}  // namespace

TFolderModel::TFolderModel(QObject* parent)
    : QAbstractItemModel(parent), FolderIcon_(QFileIconProvider().icon(QFileIconProvider::Folder)) {}
TFolderModel::~TFolderModel() = default;

const std::string& TFolderModel::Root() const {
  static const std::string kNone;
  return Top_ ? Top_->Name : kNone;
}

bool TFolderModel::SetRoot(const std::string& root) {
  std::string path = root;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || !IsFolder(path)) return false;
  // A folder may exist and still refuse to be read, so opening it is tried before the old tree is
  // given up.
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  ::closedir(dir);
  // Replacing Top_ frees the old nodes, and indexes still hold their addresses; the reset tells
  // views to drop them.
  beginResetModel();
  Top_ = std::make_unique<TNode>();
  Top_->Name = path;
  endResetModel();
  return true;
}

std::vector<std::string> TFolderModel::ListFolders(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Also drops "." and "..", which would make the tree endless.
    if (name.empty() || name[0] == '.') continue;
    // The entry's type spares a stat for plain folders. A link has to be followed, and some file
    // systems report no type at all.
    const bool folder = entry->d_type == DT_DIR ||
                        ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                         IsFolder(Join(path, name)));
    if (folder) names.push_back(name);
  }
  ::closedir(dir);
  // Each name's shown form made once, not at every comparison.
  std::vector<std::pair<QString, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move here is a mere cast: the name is emptied inside emplace_back, after DisplayPath has
  // read it.
  for (std::string& name : names) keyed.emplace_back(DisplayPath(name), std::move(name));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  names.clear();
  for (auto& [shown, name] : keyed) names.push_back(std::move(name));
  return names;
}

TFolderModel::TNode* TFolderModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TFolderModel::IndexOfNode(const TNode* node) const {
  return node ? createIndex(node->Row, 0, const_cast<TNode*>(node)) : QModelIndex();
}

std::string TFolderModel::Path(const QModelIndex& index) const {
  const TNode* node = NodeOf(index);
  if (!node) return {};
  std::vector<const TNode*> chain;
  for (; node; node = node->Parent) chain.push_back(node);
  // The chain runs from the folder up to the top, whose Name is already a full path. For b in a
  // below "/home" it holds b, a, "/home", and is joined backwards into "/home/a/b".
  std::string path = chain.back()->Name;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) path = Join(path, (*it)->Name);
  return path;
}

QModelIndex TFolderModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row == 0 && Top_ ? IndexOfNode(Top_.get()) : QModelIndex();
  const TNode* node = NodeOf(parent);
  if (size_t(row) >= node->Children.size()) return {};
  return IndexOfNode(node->Children[size_t(row)].get());
}

QModelIndex TFolderModel::parent(const QModelIndex& child) const {
  const TNode* node = NodeOf(child);
  return node ? IndexOfNode(node->Parent) : QModelIndex();
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return Top_ ? 1 : 0;
  return int(NodeOf(parent)->Children.size());
}

bool TFolderModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return bool(Top_);
  const TNode* node = NodeOf(parent);
  // An unread folder claims to have children, so a view offers to open it without the disk being
  // read for every visible row.
  return !node->Listed || !node->Children.empty();
}

bool TFolderModel::canFetchMore(const QModelIndex& parent) const {
  const TNode* node = NodeOf(parent);
  return node && !node->Listed;
}

void TFolderModel::fetchMore(const QModelIndex& parent) {
  TNode* node = NodeOf(parent);
  if (!node || node->Listed) return;
  // Set before reading, so a view calling back during the insertion does not start a second one. A
  // folder that cannot be read counts as listed and empty.
  node->Listed = true;
  std::vector<std::string> names = ListFolders(Path(parent));
  if (names.empty()) {
    // No rows to add: the row's open sign goes.
    emit dataChanged(parent, parent);
    return;
  }
  beginInsertRows(parent, 0, int(names.size()) - 1);
  for (std::string& name : names) {
    auto child = std::make_unique<TNode>();
    child->Name = std::move(name);
    child->Parent = node;
    child->Row = int(node->Children.size());
    node->Children.push_back(std::move(child));
  }
  endInsertRows();
}

void TFolderModel::Refresh(const QModelIndex& index) {
  TNode* node = NodeOf(index);
  if (!node) return;
  if (!node->Listed) {
    fetchMore(index);
    return;
  }
  const std::vector<std::string> names = ListFolders(Path(index));
  // Both lists are in shown order: walk them side by side.
  size_t row = 0, next = 0;
  while (row < node->Children.size() || next < names.size()) {
    // With rows a, c, d and a new listing b, c: a sorts before b and goes, b is inserted before c,
    // c matches, and d goes because the listing has run out. Once next reaches the end this is
    // true for any row left, so the branches below can read names[next]. Rows that stay keep their
    // nodes, and with them the subtrees already read.
    const bool gone = row < node->Children.size() &&
                      (next == names.size() || ShownBefore(node->Children[row]->Name, names[next]));
    if (gone) {
      beginRemoveRows(index, int(row), int(row));
      node->Children.erase(node->Children.begin() + std::ptrdiff_t(row));
      // Renumbered before endRemoveRows, since views may ask for rows and parents as soon as it
      // signals.
      for (size_t r = row; r < node->Children.size(); ++r) node->Children[r]->Row = int(r);
      endRemoveRows();
    } else if (row < node->Children.size() && node->Children[row]->Name == names[next]) {
      ++row;
      ++next;
    } else {
      beginInsertRows(index, int(row), int(row));
      auto child = std::make_unique<TNode>();
      child->Name = names[next];
      child->Parent = node;
      node->Children.insert(node->Children.begin() + std::ptrdiff_t(row), std::move(child));
      for (size_t r = row; r < node->Children.size(); ++r) node->Children[r]->Row = int(r);
      endInsertRows();
      ++row;
      ++next;
    }
  }
}

QModelIndex TFolderModel::IndexOf(const std::string& path) {
  if (!Top_) return {};
  std::string wanted = path;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  const std::string& root = Top_->Name;
  QModelIndex at = IndexOfNode(Top_.get());
  if (wanted == root) return at;
  // The slash at the end keeps "/home2" from passing as a folder below "/home".
  const std::string prefix = root == "/" ? root : root + "/";
  if (wanted.rfind(prefix, 0) != 0) return {};
  size_t start = prefix.size();
  while (start < wanted.size()) {
    size_t end = wanted.find('/', start);
    if (end == std::string::npos) end = wanted.size();
    const std::string name = wanted.substr(start, end - start);
    start = end + 1;
    // Doubled slashes, as in "/a//b", leave empty pieces to pass over.
    if (name.empty()) continue;
    // Does nothing for a folder already listed, so one created since then is not found until its
    // parent is refreshed.
    fetchMore(at);
    const TNode* node = NodeOf(at);
    const auto found = std::find_if(node->Children.begin(), node->Children.end(),
                                    [&](const auto& c) { return c->Name == name; });
    if (found == node->Children.end()) return {};
    at = IndexOfNode(found->get());
  }
  return at;
}

namespace {
constexpr int kPlainNameRole = Qt::UserRole + 1;  // the name as shown, not isolated
}  // namespace

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
  const TNode* node = NodeOf(index);
  if (!node) return {};
  if (role == kPlainNameRole) return DisplayPath(node->Name);
  // Isolated left to right: in a right-to-left window the root's leading
  // slash would go to the other end.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return ShownPath(role == Qt::ToolTipRole ? Path(index) : node->Name);
  if (role == Qt::DecorationRole) return FolderIcon_;
  return {};
}

QModelIndexList TFolderModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                    Qt::MatchFlags flags) const {
  // Views look up typed letters by the display text, which begins with an isolating mark when
  // isolated; the plain name is compared in its place.
  return QAbstractItemModel::match(start, role == Qt::DisplayRole ? kPlainNameRole : role, value, hits, flags);
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
