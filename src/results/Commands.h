#pragma once
// The command list: what the user wants done to the files of a result,
// kept as records in the order they were given, each shown as one line
// ("Delete: /a/b", "Move: /a/b->/c", "can not " in front after a failed
// run). A file has at most one command, and a file is marked in the result
// exactly while it has one. Nothing touches the disk until RunCommands.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "results/CommandKind.h"
#include "results/FileOperations.h"
#include "results/ResultModel.h"

class TProgress;


struct TCommand {
  TCommandKind Kind = TCommandKind::Delete;
  std::string Source;  // the file's full path, raw bytes
  std::string Target;  // destination folder for Move and Copy, kept file for Link and Clone
  TFileIdentity Identity;  // the file as the search saw it
  TFileIdentity TargetIdentity;  // Link, Clone: the kept file as the search saw it
  bool Failed = false;     // the last run could not carry it out
  TFileOpResult LastResult;  // why, when Failed
  TResultFile* File = nullptr;  // its file in the result, while that exists
};

// The line of a command, as bytes: "Delete: " + path, "Move: " or "Copy: "
// + path + "->" + folder, "Link: " or "Clone: " + path + "->" + the kept
// file, with "can not " in front when it failed.
std::string CommandLine(const TCommand& command);
// The line as the list shows it: each path shown as the result tree shows
// it, so an odd name looks the same in both and never like another name.
QString DisplayLine(const TCommand& command);

// Why a command cannot be added for the selected file; RefusalKey gives
// the language key of the message the window shows.
// Protected: the file lies in a protected folder and the command would
// change it; NoKeptFile: a link or clone has no other file to share;
// OutsideSearch: the file of an opened result lies outside its search
// folders; PicturesDiffer: a link or clone in a group of similar pictures,
// whose contents differ. NoCloning, CloneOtherFileSystem: a clone the file system of the
// file and its kept file cannot make (CheckClonePossible).
enum class TAddRefusal {
  None, NotResult, NotSelectedPath, PathIsUsed, Protected, NoKeptFile, OutsideSearch,
  NoCloning, CloneOtherFileSystem, PicturesDiffer,
};
const char* RefusalKey(TAddRefusal refusal);
// selected is the selected file, nullptr when nothing or a group is selected.
TAddRefusal CanAddCommand(const TResultModel& model, const TResultFile* selected);
class TCommandList;
// The same for a command of kind: a protected file gets only a copy, a
// file outside an opened result's search folders nothing, and a clone
// only where CloneRefusal finds none.
TAddRefusal CanAddCommand(const TCommandList& commands, const TResultFile* selected, TCommandKind kind);
// Why a clone of file from kept cannot be made, judged on disk now
// (CheckClonePossible); None when it may.
TAddRefusal CloneRefusal(const TResultFile& file, const TResultFile& kept);
// Whether a command of kind changes the file at its place.
bool ChangesFile(TCommandKind kind);

// Change notifications, shaped like a Qt list model's begin/end pairs.
class TCommandListObserver {
 public:
  virtual ~TCommandListObserver() = default;
  virtual void BeginInsertRows(int first, int last) {}
  virtual void EndInsertRows() {}
  virtual void BeginRemoveRows(int first, int last) {}
  virtual void EndRemoveRows() {}
  virtual void RowsChanged(int first, int last) {}
  virtual void BeginReset() {}
  virtual void EndReset() {}
};

class TCommandList {
 public:
  explicit TCommandList(TResultModel& model) : Model_(model) {}
  TCommandList(const TCommandList&) = delete;
  TCommandList& operator=(const TCommandList&) = delete;

  void SetObserver(TCommandListObserver* observer) { Observer_ = observer; }
  TResultModel& Model() const { return Model_; }

  int Count() const { return int(Items_.size() - GapLength_); }
  const TCommand& At(int row) const { return *Items_[Physical(row)]; }
  std::string Line(int row) const { return CommandLine(At(row)); }
  QString DisplayLine(int row) const { return ::DisplayLine(At(row)); }

  // Row of the command of file, or -1.
  int Find(const TResultFile* file) const;
  // The command of file, or nullptr; constant time.
  const TCommand* CommandOf(const TResultFile* file) const {
    auto it = Index_.find(file);
    return it == Index_.end() ? nullptr : it->second;
  }
  // Whether file has a delete command.
  bool ToBeDeleted(const TResultFile* file) const {
    const TCommand* command = CommandOf(file);
    return command && command->Kind == TCommandKind::Delete;
  }

  // The file a link or clone of file shares: a protected file of its
  // group, else the first file of the group without a Delete, Link or
  // Clone command; never one outside an opened result's search folders;
  // nullptr when there is none.
  const TResultFile* KeptFileFor(const TResultFile* file) const;

  // Appends a command for file and marks it. Returns its row, or -1 when
  // the file already has a command, is null, a move or copy has no
  // folder, a link or clone has no kept file, or the command would change
  // a protected file. A link or clone takes KeptFileFor as its target.
  int Add(TResultFile* file, TCommandKind kind, std::string target = {});
  // Appends delete commands for files (one notification); files that
  // already have a command, protected files and files outside an opened
  // result's search folders are skipped. Returns how many were added.
  int AddDeletes(const std::vector<TResultFile*>& files);
  // Cancels one command: removes its line and unmarks its file.
  void Remove(int row);
  // Cancels every command (one notification), linear in the count.
  void Clear();
  // Clear for a result about to be emptied: its files keep their marks.
  void ClearWithoutUnmarking();

  // After the result's files were renamed or given another inode (an
  // undo): each command names its file's path and identity again.
  void FollowFiles();

  // Removes the "can not " of every line.
  void ClearFailMarks();
  void SetFailed(int row, const TFileOpResult& result);
  // After row was carried out: a failed line stays (false); otherwise the
  // line leaves the list (true), and its file goes as the disk now has it:
  //  - a deleted or trashed file leaves the result (remembered, so that
  //    an undo can bring it back);
  //  - a copied file stays as it was: it is still on disk;
  //  - a moved file stays in its group under its new path, as placed (what
  //    the move left there), since it still holds the content; it leaves
  //    when placed is unknown or another file of the result has the path;
  //  - a linked or cloned file stays, still holding the content, with
  //    what its path holds now when that is the file expected.
  // An emptied group stays until PruneEmptyGroups.
  bool FinishCommand(int row, const TFileIdentity& placed = {});

 private:
  size_t Physical(int row) const { return size_t(row) < GapStart_ ? size_t(row) : size_t(row) + GapLength_; }
  void MoveGap(size_t row);
  void Unmark(TCommand& command);

  TResultModel& Model_;
  TCommandListObserver* Observer_ = nullptr;
  // Rows with a gap of empty slots at GapStart_, so that a run removing
  // lines one after another from the same place stays linear.
  std::vector<std::unique_ptr<TCommand>> Items_;
  size_t GapStart_ = 0;
  size_t GapLength_ = 0;
  std::unordered_map<const TResultFile*, TCommand*> Index_;
};

// How many groups of model would lose every copy of their content if the
// list ran: no file of the group would be left on disk as the search saw
// it, though the run would delete at least one that still is. A file with
// a delete command is lost (failed lines count: a run retries them); a
// file with a move or copy command, or none, keeps a copy while it is
// still on disk as the search saw it; a file gone or changed since keeps
// none. Reads the disk, once per file of a group that has a delete
// command. A group of an opened result (not Proven) counts as well when a
// file that a delete, link or clone would take away has no copy left
// that is the same content byte for byte (and not the same file under
// another name): the run refuses such a command (ContentDiffers); this
// reads the files' contents. A group of similar pictures counts as a proven
// group does, its pictures never compared: when the run would delete every
// picture of it. The window asks before a run when this is not 0.
int GroupsLosingEveryCopy(const TResultModel& model, const TCommandList& commands);

// Drops all commands, then empties the result (in that order, since the
// commands point into the result).
void ClearResult(TResultModel& model, TCommandList& commands);

class TRunJournal;

// What a run of the list would do: files per kind (Trashed or Deleted as
// the run's setting goes) and the bytes it frees (each file deleted,
// trashed, linked or cloned, at its size: TResultFile::Size).
struct TRunPlan {
  int Trashed = 0, Deleted = 0, Moved = 0, Copied = 0, Linked = 0, Cloned = 0;
  int64_t BytesFreed = 0;
  // Whether anything would be deleted for good.
  bool DeletesForGood() const { return Deleted > 0; }
};
TRunPlan PlanRun(const TCommandList& commands, bool trash);

struct TRunOptions {
  // Delete commands move files to the desktop's trash; false deletes them
  // for good (the setting "DeletePermanently").
  bool Trash = true;
  // The setting "DeleteReadOnlyWhat": ask before deleting a read-only file.
  bool ConfirmReadOnly = true;
  // The question "mesFileReadOnly" with the path; without it the answer is No.
  std::function<bool(const std::string& path)> ConfirmDeleteReadOnly;
  // Called before each command with its row (the window selects it).
  std::function<void(int row)> CommandStarting;
  // How far the copy or move at hand has got (bytes done, the file's size),
  // told right before the run pumps in the middle of a large file.
  std::function<void(int64_t done, int64_t total)> FileProgress;
  // Where what the run does is written as it goes; none when null.
  TRunJournal* Journal = nullptr;
};

struct TRunSummary {
  int Done = 0;
  int Failed = 0;
  bool Stopped = false;  // EMyStop from the pump ended the run
  // The journal could not be written (its errno): the run ended after the
  // command it could not write down, whose line NotJournalled holds.
  int JournalError = 0;
  std::string NotJournalled;
};

// Before a delete, link or clone of a file of a group that is not Proven,
// the file is compared byte for byte with a file of its group that stays:
// another file unchanged since seen, not the same file under another
// name (for a link or clone, the file it shares). A file whose content no
// such file holds is refused (ContentDiffers), and a delete there never
// goes ahead for want of any other file. In a group of similar pictures
// no file is a copy of another: a link or clone is refused
// (ContentDiffers) and nothing is compared; a delete goes ahead while
// another picture of the group stays on disk as seen, or when every other
// was taken by this run (the window asked first). Whether a file lies in a
// protected folder, or (for an opened result) below its search folders, is
// judged again on disk right before it is changed.
//
// Carries out the list from the top: a command that succeeds leaves the
// list with its file, one that fails stays with "can not " in front. The
// progress range is the number of commands; after each command the
// position is the number carried out and progress.Pump() is called, and a
// copy or move of a large file calls it between its slices as well.
// EMyStop ends the run after the current command, or in the middle of a
// copy or move, which is then taken back: its line stays as it was (not
// failed), so the next run carries it out. Emptied groups are pruned
// however the run ends; any other exception is passed on after that.
// With a journal, a command whose entry cannot be written to it ends the
// run right after it (JournalError): what follows stays in the list.
TRunSummary RunCommands(TCommandList& commands, TProgress& progress, const TRunOptions& options);
