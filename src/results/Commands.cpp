// The command list and the run that carries it out.
#include "results/Commands.h"

#include "diverse/Diverse.h"

#include <algorithm>
#include <cctype>

#include "results/FolderSet.h"
#include "results/RunJournal.h"
#include "results/SameContent.h"
#include "diverse/Progress.h"

#include <sys/stat.h>

namespace {

constexpr std::string_view kCanNot = "can not ";

// Whether path still holds the file seen, unchanged; now gets what it holds.
bool UnchangedOnDisk(const std::string& path, const TFileIdentity& seen, TFileIdentity* now = nullptr) {
  TFileIdentity found;
  if (!ReadFileIdentity(path, found) || !UnchangedSince(seen, found)) return false;
  if (now) *now = found;
  return true;
}

// Whether the content of the command's file still exists elsewhere: some
// other file of its group that is still in the result is unchanged on disk
// and is not this file under another name. In a proven group a group
// whose other files were all carried out by this run (the user asked for
// every copy to go) needs none. In a group of an opened result the other
// file must hold the same bytes, and there is always one: files without a
// command are tried first, then the others (each of which, when its turn
// comes, needs a copy of its own).
//
// No picture of a similar group is a copy of another, so none is compared:
// the group keeps a picture of its own as a proven group keeps a copy.
TFileOpStatus ContentSurvives(const TCommand& command) {
  if (!command.File || !command.File->Group) return TFileOpStatus::Done;
  const TResultGroup& group = *command.File->Group;
  const bool compares = !group.Proven && group.Kind == TGroupKind::Identical;
  // A file gone or changed: the deletion itself tells.
  if (!group.Proven && !UnchangedOnDisk(command.Source, command.Identity)) return TFileOpStatus::Done;
  bool othersLeft = false, othersSeen = false;
  for (const bool marked : {false, true}) {
    for (const auto& twin : group.Files) {
      if (twin.get() == command.File || twin->Marked != marked) continue;
      othersLeft = true;
      TFileIdentity now;
      if (!UnchangedOnDisk(twin->Path, twin->Identity, &now) || SameFile(now, command.Identity)) continue;
      if (!compares) return TFileOpStatus::Done;
      othersSeen = true;
      if (SameContent(command.Source, command.Identity, twin->Path, twin->Identity)) return TFileOpStatus::Done;
    }
  }
  if (othersSeen) return TFileOpStatus::ContentDiffers;
  return !compares && !othersLeft ? TFileOpStatus::Done : TFileOpStatus::NoTwinLeft;
}

// A link or clone in a group of an opened result: the file's content must
// be the kept file's, byte for byte. A file or kept file gone or changed
// is left to the operation to tell.
TFileOpStatus SameAsKept(const TCommand& command) {
  if (!command.File || !command.File->Group || command.File->Group->Proven) return TFileOpStatus::Done;
  TFileIdentity source, kept;
  if (!UnchangedOnDisk(command.Source, command.Identity, &source) ||
      !UnchangedOnDisk(command.Target, command.TargetIdentity, &kept))
    return TFileOpStatus::Done;
  if (SameFile(source, kept)) return TFileOpStatus::ContentDiffers;  // one file: nothing would stay
  return SameContent(command.Source, command.Identity, command.Target, command.TargetIdentity)
             ? TFileOpStatus::Done
             : TFileOpStatus::ContentDiffers;
}

// A similar group's pictures differ: a link or clone would put another
// picture's content in the file's place.
bool InSimilarGroup(const TCommand& command) {
  return command.File && command.File->Group && command.File->Group->Kind == TGroupKind::Similar;
}

// Judged on disk now, not as when the file was added: a protected folder
// may have been made since, or a folder link on the way changed.
bool MayNotAct(const TCommand& command) {
  const TResultFile* file = command.File;
  if (!file) return false;
  const TResultModel* model = file->Group ? file->Group->Model : nullptr;
  if (ChangesFile(command.Kind) &&
      (file->Protected || (model && TFolderSet(model->ProtectedFolders()).Holds(command.Source, true))))
    return true;
  if (file->OutsideSearch) return true;
  return model && !model->SearchFolders().empty() &&
         !TFolderSet(model->SearchFolders()).Holds(command.Source, false);
}

// Carries out a command; entry learns what to write in the journal.
// copyProgress follows a copy or move slice by slice.
TFileOpResult Execute(const TCommand& command, const TRunOptions& options, const TCopyProgress& copyProgress,
                      TJournalEntry& entry) {
  entry.Source = command.Source;
  // Protected since the command was given, or outside an opened result's
  // search folders: it changes nothing.
  if (MayNotAct(command)) return {TFileOpStatus::Protected, 0};
  switch (command.Kind) {
    case TCommandKind::Delete: {
      if (const TFileOpStatus survives = ContentSurvives(command); survives != TFileOpStatus::Done)
        return {survives, 0};
      std::function<bool()> confirm;
      if (options.ConfirmReadOnly) {
        confirm = [&] {
          return options.ConfirmDeleteReadOnly ? options.ConfirmDeleteReadOnly(command.Source) : false;
        };
      }
      entry.Identity = command.Identity;
      if (options.Trash) {
        entry.Kind = TJournalKind::Trash;
        TTrashedFile trashed;
        TFileOpResult r = TrashResultFile(command.Source, command.Identity, confirm, &trashed);
        entry.Target = trashed.File;
        entry.Info = trashed.Info;
        return r;
      }
      entry.Kind = TJournalKind::Delete;
      return DeleteResultFile(command.Source, command.Identity, confirm);
    }
    case TCommandKind::Move:
      entry.Kind = TJournalKind::Move;
      entry.Target = DestinationPath(command.Source, command.Target);
      return MoveResultFile(command.Source, command.Identity, command.Target, &entry.Identity, copyProgress);
    case TCommandKind::Copy:
      entry.Kind = TJournalKind::Copy;
      entry.Target = DestinationPath(command.Source, command.Target);
      return CopyResultFile(command.Source, command.Identity, command.Target, &entry.Identity, copyProgress);
    case TCommandKind::Link:
      if (InSimilarGroup(command)) return {TFileOpStatus::ContentDiffers, 0};
      if (const TFileOpStatus same = SameAsKept(command); same != TFileOpStatus::Done) return {same, 0};
      entry.Kind = TJournalKind::Link;
      entry.Target = command.Target;
      entry.Identity = command.TargetIdentity;  // the inode the name now holds
      return LinkResultFile(command.Source, command.Identity, command.Target, command.TargetIdentity,
                            &entry.Look);
    case TCommandKind::Clone: {
      if (InSimilarGroup(command)) return {TFileOpStatus::ContentDiffers, 0};
      if (const TFileOpStatus same = SameAsKept(command); same != TFileOpStatus::Done) return {same, 0};
      entry.Kind = TJournalKind::Clone;
      entry.Target = command.Target;
      entry.Identity = command.Identity;
      TFileOpResult r =
          CloneResultFile(command.Source, command.Identity, command.Target, command.TargetIdentity);
      struct stat st {};
      if (r.Ok() && ::lstat(command.Source.c_str(), &st) == 0)
        entry.Look = {uint32_t(st.st_mode & 07777), uint32_t(st.st_uid), uint32_t(st.st_gid),
                      FileTimeOf(st.st_atim), FileTimeOf(st.st_mtim)};
      return r;
    }
  }
  return {TFileOpStatus::Failed, 0};
}

}  // namespace

std::string CommandLine(const TCommand& command) {
  std::string line;
  line.reserve(kCanNot.size() + 8 + command.Source.size() + 2 + command.Target.size());
  if (command.Failed) line += kCanNot;
  line += LineWord(command.Kind);
  line += command.Source;
  if (command.Kind != TCommandKind::Delete) {
    line += "->";
    line += command.Target;
  }
  return line;
}

QString DisplayLine(const TCommand& command) {
  QString line;
  if (command.Failed) line += QLatin1String(kCanNot.data(), qsizetype(kCanNot.size()));
  const std::string_view word = LineWord(command.Kind);
  line += QLatin1String(word.data(), qsizetype(word.size()));
  line += DisplayPath(command.Source);
  if (command.Kind != TCommandKind::Delete) line += QLatin1String("->") + DisplayPath(command.Target);
  return line;
}

const char* RefusalKey(TAddRefusal refusal) {
  switch (refusal) {
    case TAddRefusal::None: return "";
    case TAddRefusal::NotResult: return "mesNotResult";
    case TAddRefusal::NotSelectedPath: return "mesNotSelectedPath";
    case TAddRefusal::PathIsUsed: return "mesPathIsUsed";
    case TAddRefusal::Protected: return "mesFileProtected";
    case TAddRefusal::NoKeptFile: return "mesNoKeptFile";
    case TAddRefusal::OutsideSearch: return "mesFileOutsideSearch";
    case TAddRefusal::NoCloning: return "mesCloneNotPossible";
    case TAddRefusal::CloneOtherFileSystem: return "mesCloneOtherFileSystem";
    case TAddRefusal::PicturesDiffer: return "mesPicturesDiffer";
  }
  return "";
}

TAddRefusal CanAddCommand(const TResultModel& model, const TResultFile* selected) {
  if (model.GroupCount() == 0) return TAddRefusal::NotResult;
  if (!selected) return TAddRefusal::NotSelectedPath;
  if (selected->Marked) return TAddRefusal::PathIsUsed;
  return TAddRefusal::None;
}

bool ChangesFile(TCommandKind kind) { return kind != TCommandKind::Copy; }

TAddRefusal CanAddCommand(const TCommandList& commands, const TResultFile* selected, TCommandKind kind) {
  if (TAddRefusal r = CanAddCommand(commands.Model(), selected); r != TAddRefusal::None) return r;
  if (selected->OutsideSearch) return TAddRefusal::OutsideSearch;
  if (selected->Protected && ChangesFile(kind)) return TAddRefusal::Protected;
  if (kind != TCommandKind::Link && kind != TCommandKind::Clone) return TAddRefusal::None;
  if (selected->Group && selected->Group->Kind == TGroupKind::Similar) return TAddRefusal::PicturesDiffer;
  const TResultFile* kept = commands.KeptFileFor(selected);
  if (!kept) return TAddRefusal::NoKeptFile;
  return kind == TCommandKind::Clone ? CloneRefusal(*selected, *kept) : TAddRefusal::None;
}

TAddRefusal CloneRefusal(const TResultFile& file, const TResultFile& kept) {
  switch (CheckClonePossible(file.Path, kept.Path)) {
    case TCloneCheck::OtherFileSystem: return TAddRefusal::CloneOtherFileSystem;
    case TCloneCheck::NotSupported: return TAddRefusal::NoCloning;
    case TCloneCheck::Possible:
    case TCloneCheck::Unknown: return TAddRefusal::None;
  }
  return TAddRefusal::None;
}

// ---- TCommandList

const TResultFile* TCommandList::KeptFileFor(const TResultFile* file) const {
  if (!file || !file->Group) return nullptr;
  const TResultFile* first = nullptr;
  for (const auto& twin : file->Group->Files) {
    if (twin.get() == file || twin->OutsideSearch) continue;
    if (twin->Protected) return twin.get();
    const TCommand* command = CommandOf(twin.get());
    const bool goes = command && command->Kind != TCommandKind::Move && command->Kind != TCommandKind::Copy;
    if (!goes && !first) first = twin.get();
  }
  return first;
}

int TCommandList::Find(const TResultFile* file) const {
  auto it = Index_.find(file);
  if (it == Index_.end()) return -1;
  for (int row = 0, n = Count(); row < n; ++row)
    if (Items_[Physical(row)].get() == it->second) return row;
  return -1;
}

int TCommandList::Add(TResultFile* file, TCommandKind kind, std::string target) {
  if (!file || Index_.count(file) || file->OutsideSearch) return -1;
  if (file->Protected && ChangesFile(kind)) return -1;
  const TResultFile* kept = nullptr;
  if (kind == TCommandKind::Link || kind == TCommandKind::Clone) {
    kept = target.empty() ? KeptFileFor(file) : Model_.FindResultNode(target);
    if (!file->Group || file->Group->Kind != TGroupKind::Identical) return -1;
    if (!kept || kept == file || kept->Group != file->Group || kept->OutsideSearch) return -1;
    target = kept->Path;
  }
  if (kind != TCommandKind::Delete && target.empty()) return -1;
  auto command = std::make_unique<TCommand>();
  command->Kind = kind;
  command->Source = file->Path;
  if (kind != TCommandKind::Delete) command->Target = std::move(target);
  command->Identity = file->Identity;
  if (kept) command->TargetIdentity = kept->Identity;
  command->File = file;
  int row = Count();
  if (Observer_) Observer_->BeginInsertRows(row, row);
  Index_.emplace(file, command.get());
  Items_.push_back(std::move(command));
  if (Observer_) Observer_->EndInsertRows();
  Model_.SetMark(file, true);
  return row;
}

int TCommandList::AddDeletes(const std::vector<TResultFile*>& files) {
  std::vector<std::unique_ptr<TCommand>> added;
  for (TResultFile* file : files) {
    if (!file || Index_.count(file) || file->Protected || file->OutsideSearch) continue;
    auto command = std::make_unique<TCommand>();
    command->Source = file->Path;
    command->Identity = file->Identity;
    command->File = file;
    Index_.emplace(file, command.get());
    added.push_back(std::move(command));
  }
  if (added.empty()) return 0;
  int first = Count();
  if (Observer_) Observer_->BeginInsertRows(first, first + int(added.size()) - 1);
  Items_.reserve(Items_.size() + added.size());
  for (auto& command : added) Items_.push_back(std::move(command));
  if (Observer_) Observer_->EndInsertRows();
  for (int row = first, n = Count(); row < n; ++row) Model_.SetMark(Items_[Physical(row)]->File, true);
  return int(added.size());
}

void TCommandList::MoveGap(size_t row) {
  if (GapLength_ != 0) {
    if (row < GapStart_) {
      for (size_t i = GapStart_; i-- > row;) Items_[i + GapLength_] = std::move(Items_[i]);
    } else {
      for (size_t i = GapStart_; i < row; ++i) Items_[i] = std::move(Items_[i + GapLength_]);
    }
  }
  GapStart_ = row;
}

void TCommandList::Unmark(TCommand& command) {
  if (command.File && command.File->Marked) Model_.SetMark(command.File, false);
}

void TCommandList::Remove(int row) {
  if (row < 0 || row >= Count()) return;
  if (Observer_) Observer_->BeginRemoveRows(row, row);
  MoveGap(size_t(row));
  std::unique_ptr<TCommand> command = std::move(Items_[GapStart_ + GapLength_]);
  ++GapLength_;
  Index_.erase(command->File);
  if (Count() == 0) {
    Items_.clear();
    GapStart_ = GapLength_ = 0;
  } else if (GapLength_ > 1024 && GapLength_ > size_t(Count())) {
    MoveGap(size_t(Count()));  // the gap to the end, then drop it
    Items_.resize(size_t(Count()));
    GapLength_ = 0;
  }
  if (Observer_) Observer_->EndRemoveRows();
  Unmark(*command);
}

void TCommandList::Clear() {
  if (Count() == 0) return;
  for (auto& command : Items_)
    if (command) Unmark(*command);
  ClearWithoutUnmarking();
}

void TCommandList::ClearWithoutUnmarking() {
  if (Count() == 0) return;
  if (Observer_) Observer_->BeginReset();
  Items_.clear();
  Index_.clear();
  GapStart_ = GapLength_ = 0;
  if (Observer_) Observer_->EndReset();
}

void TCommandList::FollowFiles() {
  int first = -1, last = -1;
  for (int row = 0, n = Count(); row < n; ++row) {
    TCommand& command = *Items_[Physical(row)];
    if (!command.File || !Model_.Owns(command.File)) continue;
    if (command.Source == command.File->Path && UnchangedSince(command.Identity, command.File->Identity)) continue;
    command.Source = command.File->Path;
    command.Identity = command.File->Identity;
    if (first < 0) first = row;
    last = row;
  }
  if (first >= 0 && Observer_) Observer_->RowsChanged(first, last);
}

void TCommandList::ClearFailMarks() {
  int first = -1, last = -1;
  for (int row = 0, n = Count(); row < n; ++row) {
    TCommand& command = *Items_[Physical(row)];
    if (!command.Failed) continue;
    command.Failed = false;
    command.LastResult = {};
    if (first < 0) first = row;
    last = row;
  }
  if (first >= 0 && Observer_) Observer_->RowsChanged(first, last);
}

void TCommandList::SetFailed(int row, const TFileOpResult& result) {
  if (row < 0 || row >= Count()) return;
  TCommand& command = *Items_[Physical(row)];
  command.Failed = true;
  command.LastResult = result;
  if (Observer_) Observer_->RowsChanged(row, row);
}

bool TCommandList::FinishCommand(int row, const TFileIdentity& placed) {
  if (row < 0 || row >= Count() || At(row).Failed) return false;
  const TCommand command = At(row);
  TResultFile* file = command.File;
  Remove(row);  // unmarks the file
  if (!file || !Model_.Owns(file)) return true;
  TFileIdentity now;
  switch (command.Kind) {
    case TCommandKind::Delete: Model_.DepartFile(file); break;
    case TCommandKind::Copy: break;
    case TCommandKind::Move: {
      const std::string moved = DestinationPath(command.Source, command.Target);
      if (placed.Inode == 0 || !Model_.RenameFile(file, moved, placed)) Model_.DepartFile(file);
      break;
    }
    case TCommandKind::Link:
    case TCommandKind::Clone: {
      // A link's name now holds the kept file's inode, a clone keeps its own.
      const TFileIdentity& expected = command.Kind == TCommandKind::Link ? command.TargetIdentity : command.Identity;
      if (ReadFileIdentity(command.Source, now) && SameFile(now, expected) && now.Size == expected.Size)
        Model_.SetIdentity(file, now);
      break;
    }
  }
  return true;
}

void ClearResult(TResultModel& model, TCommandList& commands) {
  commands.ClearWithoutUnmarking();
  model.Clear();
}

// ---- before a run

namespace {

bool OnDiskAsSeen(const TResultFile& file) { return UnchangedOnDisk(file.Path, file.Identity); }

// A group of an opened result: whether a file that a delete, link or
// clone takes away has no file that stays with the same bytes.
bool LosesContent(const TResultGroup& group, const TCommandList& commands) {
  const auto takenAway = [&](const TResultFile* file) {
    const TCommand* command = commands.CommandOf(file);
    return command && ChangesFile(command->Kind) && command->Kind != TCommandKind::Move;
  };
  for (const auto& file : group.Files) {
    if (!takenAway(file.get()) || !OnDiskAsSeen(*file)) continue;
    bool copyStays = false;
    for (const auto& twin : group.Files) {
      if (twin == file || takenAway(twin.get()) || SameFile(twin->Identity, file->Identity) || !OnDiskAsSeen(*twin))
        continue;
      if (SameContent(file->Path, file->Identity, twin->Path, twin->Identity)) {
        copyStays = true;
        break;
      }
    }
    if (!copyStays) return true;
  }
  return false;
}

}  // namespace

int GroupsLosingEveryCopy(const TResultModel& model, const TCommandList& commands) {
  int losing = 0;
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    if (!model.GroupAt(g)->Proven && model.GroupAt(g)->Kind == TGroupKind::Identical) {
      if (LosesContent(*model.GroupAt(g), commands)) ++losing;
      continue;
    }
    const auto& files = model.GroupAt(g)->Files;
    if (std::none_of(files.begin(), files.end(), [&](const auto& f) { return commands.ToBeDeleted(f.get()); }))
      continue;
    bool deletes = false;
    bool kept = false;
    for (const auto& file : files) {
      if (!OnDiskAsSeen(*file)) continue;
      if (commands.ToBeDeleted(file.get())) {
        deletes = true;
      } else {
        kept = true;
        break;
      }
    }
    if (deletes && !kept) ++losing;
  }
  return losing;
}

TRunPlan PlanRun(const TCommandList& commands, bool trash) {
  TRunPlan plan;
  for (int row = 0, n = commands.Count(); row < n; ++row) {
    const TCommand& command = commands.At(row);
    const int64_t size = command.File && command.File->Group ? command.File->Size : 0;
    switch (command.Kind) {
      case TCommandKind::Delete: ++(trash ? plan.Trashed : plan.Deleted); break;
      case TCommandKind::Move: ++plan.Moved; break;
      case TCommandKind::Copy: ++plan.Copied; break;
      case TCommandKind::Link: ++plan.Linked; break;
      case TCommandKind::Clone: ++plan.Cloned; break;
    }
    // Beyond 64 bits the sum stays at the largest.
    if (ChangesFile(command.Kind) && command.Kind != TCommandKind::Move)
      plan.BytesFreed = size > INT64_MAX - plan.BytesFreed ? INT64_MAX : plan.BytesFreed + size;
  }
  return plan;
}

// ---- the run

TRunSummary RunCommands(TCommandList& commands, TProgress& progress, const TRunOptions& options) {
  TRunSummary summary;
  if (commands.Count() == 0) return summary;
  TResultModel& model = commands.Model();
  // In the middle of a large file the pump runs between slices; a stop
  // there takes the copy back and ends the run with this command undone.
  const TCopyProgress copyProgress = [&](int64_t done, int64_t total) {
    if (options.FileProgress) options.FileProgress(done, total);
    try {
      progress.Pump();
    } catch (const EMyStop&) {
      return false;
    }
    return true;
  };
  // Undo takes back this run only, so only its files come back.
  model.ForgetDeparted();
  try {
    commands.ClearFailMarks();
    // The bar counts the commands done; the one at hand moves it by its
    // bytes (FileProgress) towards the next.
    progress.SetRange(commands.Count());
    int processed = 0;
    int row = 0;
    while (row < commands.Count()) {
      if (options.CommandStarting) options.CommandStarting(row);
      TJournalEntry entry;
      TFileOpResult result = Execute(commands.At(row), options, copyProgress, entry);
      // Stopped midway: nothing changed, the line stays as it was.
      if (result.Status == TFileOpStatus::Stopped) throw EMyStop();
      if (result.Ok()) {
        ++summary.Done;
        // Done but not written down: undo could not take it back, nor
        // anything after it, so the run ends here.
        if (options.Journal) {
          if (const int e = options.Journal->Add(entry)) {
            summary.JournalError = e;
            summary.NotJournalled = CommandLine(commands.At(row));
          }
        }
      } else {
        ++summary.Failed;
        commands.SetFailed(row, result);
      }
      bool removed = commands.FinishCommand(row, entry.Kind == TJournalKind::Move ? entry.Identity : TFileIdentity{});
      ++processed;
      progress.SetPosition(processed);
      if (summary.JournalError != 0) break;
      progress.Pump();
      if (!removed) ++row;
    }
  } catch (const EMyStop&) {
    summary.Stopped = true;
  } catch (...) {
    progress.SetPosition(0);
    model.PruneEmptyGroups();
    throw;
  }
  progress.SetPosition(0);
  model.PruneEmptyGroups();
  return summary;
}
