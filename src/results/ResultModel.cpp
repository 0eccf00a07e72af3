/*
 * Holds search results as groups of files, ordered by size with the largest first, and keeps a
 * path index and running totals in step with them. Files come in through InsertFile and go out
 * through RemoveFile, while RenameFile does both steps on one object. An observer, when set, is
 * told before and after each change of rows, so index, totals and rows must change together
 * between those calls. DepartFile remembers where a file stood so that RestoreFile can put it
 * back, even after PruneEmptyGroups has dropped its group.
 */
#include "results/ResultModel.h"

#include <algorithm>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/PathParts.h"

namespace {

// Empty groups left after a command run are normally few; past this many a
// prune announces itself as one reset instead of one removal per group, so
// it stays linear (each single removal shifts the rows below it).
constexpr size_t kMaxSingleGroupRemovals = 64;

}  // namespace

const TPictureInfo TResultFile::kNoPicture;

TResultModel::~TResultModel() {
  Index_.clear();  // views into paths of files destroyed below
}

TResultGroup* TResultModel::AddGroup(int64_t size, bool proven, TGroupKind kind) {
  // First group smaller than the new one: everything before it is larger or equal.
  auto pos = std::partition_point(Groups_.begin(), Groups_.end(),
                                  [size](const std::unique_ptr<TResultGroup>& g) { return g->Size >= size; });
  // With sizes 9, 5, 5, 2, a new group of size 5 goes to row 3, after its equals. The growing
  // sequence number records that order, and GroupRow relies on it.
  return InsertGroup(pos, size, NextSeq_++, proven, kind);
}

// The caller must pass a position that keeps the order by size and then sequence number; it is not
// checked here, and the binary searches fail without it.
TResultGroup* TResultModel::InsertGroup(TGroupList::iterator pos, int64_t size, uint64_t seq, bool proven,
                                        TGroupKind kind) {
  // Worked out before the insert, which may invalidate pos.
  const int row = int(pos - Groups_.begin());
  auto group = std::make_unique<TResultGroup>();
  group->Size = size;
  group->Proven = proven;
  group->Kind = kind;
  group->Seq = seq;
  group->Model = this;
  TResultGroup* raw = group.get();
  if (Observer_) Observer_->BeginInsertGroup(row);
  Groups_.insert(pos, std::move(group));
  // Counted once per group whether or not it has files; PruneEmptyGroups takes it off again.
  Totals_.Groups += size;
  if (Observer_) Observer_->EndInsertGroup();
  return raw;
}

// Gives nullptr for a missing group, a group of another model, or a path the model already holds.
TResultFile* TResultModel::AddFile(TResultGroup* group, std::string path, const TFileIdentity& identity) {
  if (!group || group->Model != this) return nullptr;
  return InsertFile(group, int(group->Files.size()), std::move(path), identity);
}

TResultFile* TResultModel::AddPicture(TResultGroup* group, std::string path, const TFileIdentity& identity,
                                      TPictureInfo picture) {
  if (!group || group->Model != this || group->Kind != TGroupKind::Similar) return nullptr;
  return InsertFile(group, int(group->Files.size()), std::move(path), identity, std::move(picture));
}

TResultFile* TResultModel::InsertFile(TResultGroup* group, int row, std::string path, const TFileIdentity& identity,
                                      TPictureInfo picture) {
  // The file lives on the heap, so its Path stays put when the vector of files shifts, and the
  // view used as index key stays valid. The index is tried first: a duplicate path ends the call
  // before the observer or the totals see anything.
  auto file = std::make_unique<TResultFile>();
  file->Path = std::move(path);
  // The key views the path where the file keeps it.
  if (!Index_.try_emplace(std::string_view(file->Path), file.get()).second) return nullptr;
  file->Identity = identity;
  file->Group = group;
  file->Protected = IsProtectedPath(file->Path);
  // Files in a similar group differ in size, so each counts its own, with a negative size taken as
  // 0. In other groups all files share the group's size.
  file->Size = group->Kind == TGroupKind::Similar ? std::max<int64_t>(identity.Size, 0) : group->Size;
  if (group->Kind == TGroupKind::Similar) file->Picture_ = std::make_unique<const TPictureInfo>(std::move(picture));
  TResultFile* raw = file.get();
  // A row remembered by DepartFile may lie past the end by now: row 4 in a group with two files
  // left becomes row 2.
  row = std::clamp(row, 0, int(group->Files.size()));
  if (Observer_) Observer_->BeginInsertFile(*group, row);
  group->Files.insert(group->Files.begin() + row, std::move(file));
  // Uses raw because file was moved into the vector and is null here.
  Totals_.All += raw->Size;
  if (Observer_) Observer_->EndInsertFile();
  return raw;
}

int TResultModel::GroupRow(const TResultGroup* group) const {
  if (!group || group->Model != this) return -1;
  // Rows are ordered by size, largest first, then by the order of adding.
  auto before = [group](const std::unique_ptr<TResultGroup>& g) {
    return g->Size > group->Size || (g->Size == group->Size && g->Seq < group->Seq);
  };
  auto it = std::partition_point(Groups_.begin(), Groups_.end(), before);
  // The search only finds where the group ought to be, so the pointer is compared before the row
  // is trusted.
  return it != Groups_.end() && it->get() == group ? int(it - Groups_.begin()) : -1;
}

// A linear scan, since files have no sort key; gives -1 for a null file or one without a group.
int TResultModel::FileRow(const TResultFile* file) {
  if (!file || !file->Group) return -1;
  const auto& files = file->Group->Files;
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].get() == file) return int(i);
  return -1;
}

TResultFile* TResultModel::FindResultNode(std::string_view path) const {
  auto it = Index_.find(path);
  return it == Index_.end() ? nullptr : it->second;
}

bool InFolders(std::string_view path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& folder) { return InFolder(path, folder); });
}

void TResultModel::SetProtectedFolders(std::vector<std::string> folders) {
  SettingsProtected_ = std::move(folders);
  UpdateProtected();
}

void TResultModel::SetReferenceFolders(std::vector<std::string> folders) {
  Reference_ = std::move(folders);
  UpdateProtected();
}

void TResultModel::UpdateProtected() {
  // Built from both lists each time, so setting one kind of folder does not lose the other.
  std::vector<std::string> folders = SettingsProtected_;
  folders.insert(folders.end(), Reference_.begin(), Reference_.end());
  Protected_ = TFolderSet(std::move(folders));
  for (const auto& group : Groups_)
    for (const auto& file : group->Files) {
      const bool now = IsProtectedPath(file->Path);
      // Only files whose state flips are reported to the observer.
      if (now == file->Protected) continue;
      file->Protected = now;
      if (Observer_) Observer_->MarkChanged(*file);
    }
}

// A file leaves its group only by RemoveFile, which destroys it.
bool TResultModel::Owns(const TResultFile* file) const {
  return file && file->Group && file->Group->Model == this;
}

// The argument counts files still to come, on top of those already indexed.
void TResultModel::ReserveFiles(size_t more) { Index_.reserve(Index_.size() + more); }

void TResultModel::SetMark(TResultFile* file, bool marked) {
  // Stopping when the state is already right keeps a repeated call from adding or subtracting the
  // size twice.
  if (!Owns(file) || file->Marked == marked) return;
  file->Marked = marked;
  if (marked) Totals_.Marked += file->Size;
  else Totals_.Marked -= file->Size;
  if (Observer_) Observer_->MarkChanged(*file);
}

// The file is destroyed, so the caller's pointer is dead afterwards. The group stays, even when
// empty, until PruneEmptyGroups runs.
void TResultModel::RemoveFile(TResultFile* file) {
  if (!Owns(file)) return;
  TResultGroup* group = file->Group;
  const int row = FileRow(file);
  if (Observer_) Observer_->BeginRemoveFile(*group, row);
  Totals_.All -= file->Size;
  if (file->Marked) Totals_.Marked -= file->Size;
  Index_.erase(std::string_view(file->Path));  // before the path goes away
  group->Files.erase(group->Files.begin() + row);
  if (Observer_) Observer_->EndRemoveFile();
}

// Keeps the same object, group and row, so pointers to the file stay valid. On false nothing has
// changed: the file is not in this model, or another file holds the path.
bool TResultModel::RenameFile(TResultFile* file, std::string path, const TFileIdentity& identity) {
  if (!Owns(file)) return false;
  // Handled apart because the lookup below would find this very file and refuse the rename.
  if (path == file->Path) {
    SetIdentity(file, identity);
    return true;
  }
  if (FindResultNode(path)) return false;
  // Out and in again at the same row: a view shows the new path, and
  // whatever it has sorted by, it sorts the file again.
  TResultGroup* group = file->Group;
  const int row = FileRow(file);
  const bool marked = file->Marked;
  // Takes the size out of the marked total while the file is out; the SetMark near the end puts it
  // back.
  if (marked) SetMark(file, false);
  if (Observer_) Observer_->BeginRemoveFile(*group, row);
  std::unique_ptr<TResultFile> taken = std::move(group->Files[size_t(row)]);
  // The key views the old path, so it must be erased before Path is replaced below.
  Index_.erase(std::string_view(taken->Path));
  group->Files.erase(group->Files.begin() + row);
  Totals_.All -= taken->Size;
  if (Observer_) Observer_->EndRemoveFile();
  taken->Path = std::move(path);
  taken->Identity = identity;
  taken->Protected = IsProtectedPath(taken->Path);
  // Without search folders there is nothing to compare with, and the flag keeps its value.
  if (!SearchFolders_.empty()) taken->OutsideSearch = !Search_.Holds(taken->Path, false);
  Index_.emplace(std::string_view(taken->Path), taken.get());
  if (Observer_) Observer_->BeginInsertFile(*group, row);
  group->Files.insert(group->Files.begin() + row, std::move(taken));
  // The object now belongs to the vector and taken is null, but file still points to it. Its Size
  // did not change, so the total ends where it began.
  Totals_.All += file->Size;
  if (Observer_) Observer_->EndInsertFile();
  if (marked) SetMark(file, true);
  return true;
}

// Changes neither Size nor the totals, and the observer is not told.
void TResultModel::SetIdentity(TResultFile* file, const TFileIdentity& identity) {
  if (Owns(file)) file->Identity = identity;
}

void TResultModel::SetPictureDistance(TResultFile* file, int distance) {
  if (!Owns(file) || !file->Picture_ || file->Picture_->Distance == distance) return;
  // The stored picture is const, so it is copied, altered and replaced; a pointer to the old one
  // is invalid afterwards.
  TPictureInfo picture = *file->Picture_;
  picture.Distance = distance;
  file->Picture_ = std::make_unique<const TPictureInfo>(std::move(picture));
  if (Observer_) Observer_->PictureChanged(*file);
}

void TResultModel::DepartFile(TResultFile* file) {
  if (!Owns(file)) return;
  const TResultGroup& group = *file->Group;
  // Recorded before RemoveFile, which destroys the file and its row. A later departure under the
  // same path replaces the record. The mark is not part of it.
  Departed_[file->Path] = {file->Identity, group.Size,          group.Seq,     group.Proven,
                          group.Kind,     file->OutsideSearch, file->Picture(), FileRow(file)};
  RemoveFile(file);
}

// Finds the group a departed file belonged to, or creates it again with its old sequence number,
// which puts it back in its former place among groups of equal size.
TResultGroup* TResultModel::GroupWithSeq(int64_t size, uint64_t seq, bool proven, TGroupKind kind) {
  auto before = [size, seq](const std::unique_ptr<TResultGroup>& g) {
    return g->Size > size || (g->Size == size && g->Seq < seq);
  };
  auto pos = std::partition_point(Groups_.begin(), Groups_.end(), before);
  if (pos != Groups_.end() && (*pos)->Seq == seq) return pos->get();
  return InsertGroup(pos, size, seq, proven, kind);
}

TResultFile* TResultModel::RestoreFile(const std::string& path, const TFileIdentity& now) {
  auto it = Departed_.find(path);
  if (it == Departed_.end() || FindResultNode(path)) return nullptr;
  // A copy, because the erase below destroys the record while its values are still needed.
  const TDeparted d = it->second;
  // Another size or modification time suggests other content, so the file is not taken back. The
  // record stays, and a later call may still succeed.
  if (now.Size != d.Identity.Size || !(now.MTime == d.Identity.MTime)) return nullptr;
  Departed_.erase(it);
  TResultFile* file =
      InsertFile(GroupWithSeq(d.GroupSize, d.GroupSeq, d.GroupProven, d.GroupKind), d.Row, path, now, d.Picture);
  // InsertFile does not set this flag, so it is carried over here.
  if (file) file->OutsideSearch = d.OutsideSearch;
  return file;
}

void TResultModel::PruneEmptyGroups() {
  size_t empty = 0;
  for (const auto& g : Groups_)
    if (g->Files.empty()) ++empty;
  if (empty == 0) return;

  auto dropEmpty = [this] {
    // The order of the kept groups must survive, as the binary searches depend on it. Partitioning
    // also leaves the empty groups intact at the end, so their sizes can still be read for the
    // total.
    auto keep = std::stable_partition(Groups_.begin(), Groups_.end(),
                                      [](const std::unique_ptr<TResultGroup>& g) { return !g->Files.empty(); });
    for (auto it = keep; it != Groups_.end(); ++it) Totals_.Groups -= (*it)->Size;
    Groups_.erase(keep, Groups_.end());
  };

  if (!Observer_) {
    dropEmpty();
    return;
  }
  if (empty > kMaxSingleGroupRemovals) {
    Observer_->BeginReset();
    dropEmpty();
    Observer_->EndReset();
    return;
  }
  // Bottom up, so the rows still to be announced keep their numbers.
  for (size_t i = Groups_.size(); i-- > 0;) {
    if (!Groups_[i]->Files.empty()) continue;
    Observer_->BeginRemoveGroup(int(i));
    Totals_.Groups -= Groups_[i]->Size;
    Groups_.erase(Groups_.begin() + long(i));
    Observer_->EndRemoveGroup();
  }
}

void TResultModel::Clear() {
  if (Observer_) Observer_->BeginReset();
  // Goes first because its keys view paths owned by the groups.
  Index_.clear();
  Groups_.clear();
  Totals_ = {};
  SearchFolders_.clear();
  Search_ = TFolderSet();
  // Once cleared, RestoreFile can bring nothing back from the earlier results. NextSeq_ is not
  // reset, so sequence numbers simply go on.
  Departed_.clear();
  if (Observer_) Observer_->EndReset();
}

TResultTotals TResultModel::Totals() const {
  // A sum too large for 64 bits shows as INT64_MAX instead of wrapping to a negative: two sizes of
  // 2^62 add up to 2^63, one more than fits.
  const auto narrow = [](__int128 sum) { return sum > INT64_MAX ? INT64_MAX : int64_t(sum); };
  return {narrow(Totals_.All), narrow(Totals_.Marked), narrow(Totals_.Groups)};
}

// The figures fill the format in the order all, marked, groups. The shown function may be empty;
// otherwise it gets each formatted size and returns the text to insert.
QString FormatTotalSize(const QString& format, const TResultTotals& totals,
                        const std::function<QString(const QString&)>& shown) {
  const auto figure = [&](int64_t value) {
    const QString text = QString::fromStdString(FormatSize(value));
    return shown ? shown(text) : text;
  };
  return FormatArgs(format, {figure(totals.All), figure(totals.Marked), figure(totals.Groups)});
}
