/*
 * Turns a result and its command list into result file text, and fills a model and a command list
 * from a parsed one. Saving walks groups, files and commands in order through TResultJsonWriter.
 * Opening goes the other way in two steps: all files enter the model first, because each command
 * is then matched to its file by path. What is left out or held back on the way is collected for
 * the caller. The model's observer is detached meanwhile and sees one reset around the whole
 * change.
 */
#include "results/ResultFile.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "results/FolderSet.h"

std::string ResultFileText(const TResultModel& model, const TCommandList& commands,
                           const TResultSearch& search) {
  std::string out;
  TResultJsonWriter writer(out);
  writer.Begin(search);  // its groups and commands are not written
  for (int g = 0; g < model.GroupCount(); ++g) {
    const TResultGroup& group = *model.GroupAt(g);
    if (group.Files.empty()) continue;  // a group a run emptied, not yet pruned
    const bool similar = group.Kind == TGroupKind::Similar;
    writer.BeginGroup(group.Size, similar);
    for (const auto& file : group.Files) {
      TSavedFile saved = SavedFileOf(file->Path, file->Identity);
      if (similar) {
        // In TSavedFile a distance below 0 marks an identical group's file, so a picture's -1 is
        // saved as 0 to keep its group readable as a similar one.
        saved.Distance = std::max(file->Picture().Distance, 0);
        saved.Width = file->Picture().Width;
        saved.Height = file->Picture().Height;
        saved.Format = file->Picture().Format;
      }
      writer.File(saved);
    }
    writer.EndGroup();
  }
  for (int row = 0; row < commands.Count(); ++row) {
    const TCommand& command = commands.At(row);
    TSavedCommand saved;
    saved.Kind = command.Kind;
    saved.Path = command.Source;
    // The reader refuses a delete command with a folder and any other kind without one. For a link
    // or clone, Target is the file to share.
    if (command.Kind != TCommandKind::Delete) saved.Folder = command.Target;
    saved.Failed = command.Failed;
    writer.Command(saved);
  }
  writer.End();
  return out;
}

TResultSearch OpenSavedResult(TSavedResult saved, TResultModel& model,
                              TCommandList& commands, TOpenedResultNotes* notes) {
  ClearResult(model, commands);
  TOpenedResultNotes noted;
  // The result's view hears of the whole result at once, as a reset,
  // rather than of each group, file and mark.
  struct TQuietModel {
    TResultModel& Model;
    // Members are initialized in the order they are declared, so the observer is read from Model
    // before the constructor's body detaches it. The destructor puts it back on every way out, an
    // exception included.
    TResultObserver* const Observer = Model.Observer();
    TQuietModel(TResultModel& model) : Model(model) {
      if (Observer) Observer->BeginReset();
      Model.SetObserver(nullptr);
    }
    ~TQuietModel() {
      Model.SetObserver(Observer);
      if (Observer) Observer->EndReset();
    }
  } quiet(model);
  size_t files = 0;
  for (const TSavedGroup& savedGroup : saved.Groups) files += savedGroup.Files.size();
  model.ReserveFiles(files);
  model.SetSearchFolders(saved.Folders);
  const TFolderSet searchFolders(saved.Folders);
  struct TSameFileHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      // The odd multiplier spreads neighbouring inode numbers over the hash. Equality still
      // compares the whole pair, so a collision costs time but never drops a file.
      return std::hash<uint64_t>()(k.second * 0x9E3779B97F4A7C15ull ^ k.first);
    }
  };
  std::unordered_set<std::pair<uint64_t, uint64_t>, TSameFileHash> seen;
  seen.reserve(files);
  for (TSavedGroup& savedGroup : saved.Groups) {
    TResultGroup* group = nullptr;
    for (TSavedFile& file : savedGroup.Files) {
      const TFileIdentity identity = SavedIdentity(file);
      TFileIdentity now;
      // The identity on disk now decides whether two names are one file; the saved one stands in
      // when the path cannot be read. The model is still given the saved identity, so a later
      // change to the file can be noticed.
      const TFileIdentity& which = ReadFileIdentity(file.Path, now) ? now : identity;
      if (!seen.emplace(uint64_t(which.Device), uint64_t(which.Inode)).second) {
        noted.SameFileAgain.push_back(std::move(file.Path));
        continue;
      }
      // The group is added with its first file that stays, so one whose files were all listed
      // before never reaches the model.
      if (!group)
        group = model.AddGroup(savedGroup.Size, false, savedGroup.Similar ? TGroupKind::Similar : TGroupKind::Identical);
      TResultFile* added = savedGroup.Similar
                               ? model.AddPicture(group, std::move(file.Path), identity,
                                                  {file.Distance, file.Width, file.Height, file.Format, std::nullopt})  // a file keeps no hashes
                               : model.AddFile(group, std::move(file.Path), identity);
      if (added && !searchFolders.Holds(added->Path, false)) {
        added->OutsideSearch = true;
        noted.OutsideSearch.push_back(added->Path);
      }
    }
  }
  // Runs of deletions go in at once, as marking adds them; the others one
  // by one. The list keeps the file's order either way.
  std::vector<TResultFile*> deletes;
  std::unordered_set<const TResultFile*> failedDeletes;
  const auto addDeletes = [&] {
    const int first = commands.Count();
    commands.AddDeletes(deletes);
    // The new rows start at first. They are matched by file rather than by position, so the failed
    // marks do not depend on AddDeletes having made a row for each file.
    for (int row = first; row < commands.Count() && !failedDeletes.empty(); ++row)
      if (failedDeletes.count(commands.At(row).File)) commands.SetFailed(row, {TFileOpStatus::Failed, 0});
    deletes.clear();
    failedDeletes.clear();
  };
  for (const TSavedCommand& command : saved.Commands) {
    TResultFile* file = model.FindResultNode(command.Path);
    if (!file) continue;  // the reader refuses such files; nothing to act on
    if (file->OutsideSearch) continue;  // told with the file itself
    if (file->Protected && ChangesFile(command.Kind)) {
      noted.ProtectedCommands.push_back(file->Path);
      continue;
    }
    if (command.Kind == TCommandKind::Clone) {
      const TResultFile* kept = model.FindResultNode(command.Folder);
      if (kept && CloneRefusal(*file, *kept) != TAddRefusal::None) {
        noted.CloneCommands.push_back(file->Path);
        continue;
      }
    }
    if (command.Kind == TCommandKind::Delete) {
      deletes.push_back(file);
      if (command.Failed) failedDeletes.insert(file);
      continue;
    }
    // Deletions gathered so far go in before this command, or the order would change: delete a,
    // delete b, move c, delete d becomes a and b together, then c, then d.
    addDeletes();
    const int row = commands.Add(file, command.Kind, command.Folder);
    if (row >= 0 && command.Failed) commands.SetFailed(row, {TFileOpStatus::Failed, 0});
  }
  addDeletes();
  saved.Groups.clear();
  saved.Commands.clear();
  if (notes) *notes = std::move(noted);
  return saved;
}
