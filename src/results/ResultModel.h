#pragma once
// The result of a search: groups of identical files, largest first, each
// file with its mark (a queued command exists for it). Widget-free; a view
// adapter follows it through TResultObserver.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "results/FolderSet.h"
#include "search/FileItem.h"

struct TResultGroup;

// What a group holds: files of one content, or pictures that look alike.
// No picture of a similar group is a copy of another: none stays as a
// copy of one that goes, none is linked or cloned to another.
enum class TGroupKind : uint8_t { Identical = 0, Similar = 1 };

// A picture of a similar group as the search saw it; Distance < 0 for a
// file of an identical group.
struct TPictureInfo {
  int Distance = -1;  // hash bits from the group's first picture
  uint32_t Width = 0, Height = 0;  // as shown, turned by the orientation
  std::string Format;  // "jpeg", "png", ... (what the content is)
  std::optional<uint64_t> Hash;  // the perceptual hash, where the search gave it
};

struct TResultFile {
  std::string Path;  // full path, raw bytes
  TFileIdentity Identity;
  bool Marked = false;
  // In a protected folder: never deleted, moved, linked or cloned.
  bool Protected = false;
  // Of an opened result, and not below the search folders its file names:
  // no command acts on it.
  bool OutsideSearch = false;
  TResultGroup* Group = nullptr;
  // The size the totals count the file at: its group's size, or its own
  // for a picture of a similar group.
  int64_t Size = 0;
  // A picture's facts; for a file of an identical group, none (Distance -1).
  const TPictureInfo& Picture() const { return Picture_ ? *Picture_ : kNoPicture; }
  std::unique_ptr<const TPictureInfo> Picture_;  // held apart: most results have no pictures
  static const TPictureInfo kNoPicture;
};

// Whether path lies in one of folders or below it, compared byte for
// byte; a folder is taken as ending with '/' ("/data" never holds
// "/data2/x").
bool InFolders(std::string_view path, const std::vector<std::string>& folders);

class TResultModel;

struct TResultGroup {
  int64_t Size = 0;
  // This session's search compared the files byte for byte. A group read
  // from a result file is a list of candidates: before a command takes a
  // file's content away, the run compares it with a copy that stays.
  bool Proven = true;
  // A similar group's Size is its first picture's; its files have sizes
  // of their own (TResultFile::Size).
  TGroupKind Kind = TGroupKind::Identical;
  // Of a similar group found by this session: the most hash bits a picture
  // may lie from the first; -1 when not known (a result read from a file).
  int MaxDistance = -1;
  std::vector<std::unique_ptr<TResultFile>> Files;
  // Set by the model: groups of equal size keep the order they were added in.
  uint64_t Seq = 0;
  const TResultModel* Model = nullptr;
};

struct TResultTotals {
  int64_t All = 0;     // every listed file, at its group's size
  int64_t Marked = 0;  // every marked file
  int64_t Groups = 0;  // one file per group
};

// "LabelTotalSize": up to three "%s" for All, Marked and Groups, each as
// FormatSize gives it. Throws EFormatError; the caller keeps the old text.
// shown, when given, dresses each figure as the window shows numbers.
QString FormatTotalSize(const QString& format, const TResultTotals& totals,
                        const std::function<QString(const QString&)>& shown = {});

// Change notifications, shaped like a Qt item model's begin/end pairs.
class TResultObserver {
 public:
  virtual ~TResultObserver() = default;
  virtual void BeginInsertGroup(int row) = 0;
  virtual void EndInsertGroup() = 0;
  virtual void BeginInsertFile(const TResultGroup& group, int row) = 0;
  virtual void EndInsertFile() = 0;
  virtual void BeginRemoveFile(const TResultGroup& group, int row) = 0;
  virtual void EndRemoveFile() = 0;
  virtual void BeginRemoveGroup(int row) = 0;
  virtual void EndRemoveGroup() = 0;
  virtual void MarkChanged(const TResultFile& file) = 0;
  virtual void PictureChanged(const TResultFile& /*file*/) {}
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
};

class TResultModel {
 public:
  TResultModel() = default;
  ~TResultModel();
  TResultModel(const TResultModel&) = delete;
  TResultModel& operator=(const TResultModel&) = delete;

  void SetObserver(TResultObserver* observer) { Observer_ = observer; }
  TResultObserver* Observer() const { return Observer_; }

  // A new group goes after every group of larger or equal size, so the
  // top level stays largest first without re-sorting. proven: see
  // TResultGroup.
  TResultGroup* AddGroup(int64_t size, bool proven = true, TGroupKind kind = TGroupKind::Identical);
  // Appends a file to a group; a path already in the result is refused
  // (nullptr), since a path occurs at most once. So is a group that is not
  // in this model.
  TResultFile* AddFile(TResultGroup* group, std::string path, const TFileIdentity& identity);
  // A picture of a similar group, at its own size (identity.Size).
  TResultFile* AddPicture(TResultGroup* group, std::string path, const TFileIdentity& identity,
                          TPictureInfo picture);
  // Room for that many more files without growing the path index.
  void ReserveFiles(size_t more);

  int GroupCount() const { return int(Groups_.size()); }
  TResultGroup* GroupAt(int row) const { return Groups_[size_t(row)].get(); }
  int GroupRow(const TResultGroup* group) const;  // -1 when not in the model
  static int FileRow(const TResultFile* file);    // row inside its group
  int FileCount() const { return int(Index_.size()); }

  // The file whose path equals path byte for byte, or nullptr.
  TResultFile* FindResultNode(std::string_view path) const;

  // Setting the mark a file already has notifies nothing. Files that are
  // not in this model are ignored here and by RemoveFile.
  void SetMark(TResultFile* file, bool marked);
  // Removes a file; its group stays, even when it becomes empty.
  void RemoveFile(TResultFile* file);
  // Gives file another path and what lies there now (it moved, or was
  // moved back), at its row in its group; its protection follows the new
  // path, and so does OutsideSearch for an opened result. Refused (false)
  // when another file of the result has that path.
  bool RenameFile(TResultFile* file, std::string path, const TFileIdentity& identity);
  // What lies at the file's path now (a link or clone replaced its inode).
  void SetIdentity(TResultFile* file, const TFileIdentity& identity);
  // A similar picture measured from another first picture of its group.
  void SetPictureDistance(TResultFile* file, int distance);
  // RemoveFile for a file a run took away (trashed, or moved where the
  // result does not follow it): its place is remembered, so that an undo
  // can bring it back with RestoreFile.
  void DepartFile(TResultFile* file);
  // Forgets the files DepartFile remembered: a new run's undo brings back
  // its own files only.
  void ForgetDeparted() { Departed_.clear(); }
  // Brings back the file that departed from path, when what lies there now
  // (now) has the size and modification time it left with: into its
  // group at its old row, the group made again at its place among the
  // others (largest first) when it was pruned. Returns the file, or
  // nullptr when nothing departed from path or it is not the one.
  TResultFile* RestoreFile(const std::string& path, const TFileIdentity& now);
  // Removes every group without files. Many at once are announced as one
  // reset rather than group by group.
  void PruneEmptyGroups();
  void Clear();
  // Whether file is one of this model's files.
  bool Owns(const TResultFile* file) const;

  // The protected folders: their files are marked Protected, now and as
  // they are added. A file whose protection changes is announced as a
  // change of its mark. A file is protected when its folder, as it is on
  // disk, lies in a protected folder, whatever its path's text (see
  // TFolderSet); the folders are looked up here, once.
  void SetProtectedFolders(std::vector<std::string> folders);
  // The search list's protected (reference) folders of the search that
  // made this result: protected beside those above, until the next search
  // sets its own (Clear keeps them, so no file of theirs becomes
  // changeable by accident).
  void SetReferenceFolders(std::vector<std::string> folders);
  const std::vector<std::string>& ReferenceFolders() const { return Reference_; }
  // Both lists together.
  const std::vector<std::string>& ProtectedFolders() const { return Protected_.Folders(); }
  // Whether a file at path would be protected.
  bool IsProtectedPath(std::string_view path) const { return Protected_.Holds(path, true); }

  // An opened result's search folders: commands act only on files below
  // them. Empty (none set) for a result of this session's search; Clear
  // forgets them.
  void SetSearchFolders(std::vector<std::string> folders) {
    SearchFolders_ = std::move(folders);
    Search_ = TFolderSet(SearchFolders_);
  }
  const std::vector<std::string>& SearchFolders() const { return SearchFolders_; }

  // All and Marked count each file at its size (TResultFile::Size); Groups counts
  // every group, also one left empty until it is pruned.
  // A sum beyond the 64 bits of a total shows as the largest total.
  TResultTotals Totals() const;

 private:
  using TGroupList = std::vector<std::unique_ptr<TResultGroup>>;
  TGroupList Groups_;
  std::unordered_map<std::string_view, TResultFile*> Index_;  // views into TResultFile::Path
  // Sums of sizes of up to 2^62 each, wide enough never to overflow.
  struct TWideTotals {
    __int128 All = 0, Marked = 0, Groups = 0;
  } Totals_;
  TResultObserver* Observer_ = nullptr;
  uint64_t NextSeq_ = 0;
  TFolderSet Protected_;
  std::vector<std::string> SettingsProtected_, Reference_;
  void UpdateProtected();
  std::vector<std::string> SearchFolders_;
  TFolderSet Search_;  // SearchFolders_ known by device and inode
  // A file taken away by a run: where it was.
  struct TDeparted {
    TFileIdentity Identity;
    int64_t GroupSize = 0;
    uint64_t GroupSeq = 0;
    bool GroupProven = true;
    TGroupKind GroupKind = TGroupKind::Identical;
    bool OutsideSearch = false;
    TPictureInfo Picture;
    int Row = 0;
  };
  std::unordered_map<std::string, TDeparted> Departed_;

  // Inserts a file at row of group (clamped), announced.
  TResultFile* InsertFile(TResultGroup* group, int row, std::string path, const TFileIdentity& identity,
                          TPictureInfo picture = {});
  // The group of size made with seq, or a new one with them at its place.
  TResultGroup* GroupWithSeq(int64_t size, uint64_t seq, bool proven, TGroupKind kind);
  // A new group at pos, announced.
  TResultGroup* InsertGroup(TGroupList::iterator pos, int64_t size, uint64_t seq, bool proven, TGroupKind kind);
};
