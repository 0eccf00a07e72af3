/*
 * Turns selected files into queued commands, or takes such commands back, while keeping a copy in
 * place in each group. Adding for a selection first settles which files must be left out, then
 * offers the rest to the command list one by one and counts refusals by reason. Keeping chosen
 * files works the other way round: their own changing commands go first, then their twins get
 * commands. Cancelling goes by row number, and rows shift with each removal, so rows must be
 * looked up afresh after the list changes.
 */
#include "results/SelectionCommands.h"

#include <algorithm>
#include <functional>
#include <string_view>

bool TakesSelection(const std::vector<TResultFile*>& files, const TResultFile* current) {
  return files.size() > 1 || (files.size() == 1 && files[0] != current);
}

std::unordered_set<const TResultFile*> FilesKept(const TCommandList& commands,
                                                 const std::vector<TResultFile*>& files, TCommandKind kind) {
  std::unordered_set<const TResultFile*> kept;
  if (!ChangesFile(kind)) return kept;
  std::unordered_set<const TResultFile*> taking;
  std::unordered_set<const TResultGroup*> groups;
  for (const TResultFile* file : files) {
    // A marked file already has a command, so it gets no new one; stays() judges it by the command
    // it has.
    if (!file || file->Marked || file->Protected || !file->Group) continue;
    taking.insert(file);
    groups.insert(file->Group);
  }
  const auto stays = [&](const TResultFile* file) {
    if (taking.count(file)) return false;
    if (file->Protected) return true;
    const TCommand* command = commands.CommandOf(file);
    if (!command || command->Kind == TCommandKind::Copy) return true;
    // A queued move still leaves the content somewhere, which is enough when the new command is a
    // delete, link or clone. For a new move it does not count, since a copy must remain in place.
    return command->Kind == TCommandKind::Move && kind != TCommandKind::Move;
  };
  for (const TResultGroup* group : groups) {
    const auto& twins = group->Files;
    if (std::any_of(twins.begin(), twins.end(), [&](const auto& f) { return stays(f.get()); })) continue;
    // The group's order decides, not the selection's. With files A, B, C, A queued for deletion
    // and C, B selected for deletion, nothing stays, so B is kept and C gets the command.
    for (const auto& f : twins)
      if (taking.count(f.get())) {
        kept.insert(f.get());
        break;
      }
  }
  return kept;
}

int TSelectionAdded::RefusedCount() const {
  int count = 0;
  for (const auto& reason : Refused) count += reason.second;
  return count;
}

namespace {

void Refuse(TSelectionAdded& added, const char* key) {
  // Keys are compared as text, since equal literals need not share an address.
  auto it = std::find_if(added.Refused.begin(), added.Refused.end(),
                         [key](const auto& r) { return std::string_view(r.first) == key; });
  if (it == added.Refused.end()) added.Refused.emplace_back(key, 1);
  else ++it->second;
}

}  // namespace

TSelectionAdded AddSelectionCommands(TCommandList& commands, const std::vector<TResultFile*>& files,
                                     TCommandKind kind, const std::string& folder) {
  TSelectionAdded added;
  // Settled for the whole selection before the first Add, because the commands added below change
  // what FilesKept would see.
  const std::unordered_set<const TResultFile*> kept = FilesKept(commands, files, kind);
  const auto refuse = [&added](const char* key) { Refuse(added, key); };
  for (TResultFile* file : files) {
    if (kept.count(file)) {
      refuse("mesCopyKept");
      continue;
    }
    TAddRefusal refusal = CanAddCommand(commands, file, kind);
    if (refusal == TAddRefusal::None) {
      const int row = commands.Add(file, kind, folder);
      if (row >= 0) {
        added.LastRow = row;
        continue;
      }
      refusal = TAddRefusal::PathIsUsed;
    }
    refuse(RefusalKey(refusal));
  }
  return added;
}

std::vector<int> CommandRows(const TCommandList& commands, const std::vector<TResultFile*>& files) {
  std::vector<int> rows;
  for (const TResultFile* file : files)
    if (const int row = commands.Find(file); row >= 0) rows.push_back(row);
  return rows;
}

int CancelRows(TCommandList& commands, std::vector<int> rows) {
  // From the bottom up, so the rows still to go keep their numbers.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  // Without this, rows {4, 4} would remove row 4 and then the command that moved up into its
  // place.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  int cancelled = 0;
  for (const int row : rows)
    if (row >= 0 && row < commands.Count()) {
      commands.Remove(row);
      ++cancelled;
    }
  return cancelled;
}

TKeepAdded KeepFiles(TCommandList& commands, const std::vector<TResultFile*>& kept, TCommandKind kind,
                     const std::string& folder, const std::function<bool(const TResultFile*)>& hidden) {
  TKeepAdded added;
  std::unordered_set<const TResultFile*> keeping;
  std::vector<const TResultGroup*> groups;  // in the order first met
  std::unordered_set<const TResultGroup*> met;
  for (const TResultFile* file : kept) {
    // Files without a group and repeats are passed over, so each group is visited once below.
    if (!file || !file->Group || !keeping.insert(file).second) continue;
    if (met.insert(file->Group).second) groups.push_back(file->Group);
  }
  // The kept files first: nothing below may count on a command of theirs.
  for (const TResultFile* file : kept)
    if (const TCommand* command = commands.CommandOf(file); command && ChangesFile(command->Kind)) {
      commands.Remove(commands.Find(file));
      ++added.Cancelled;
    }
  // FilesKept is not needed here: each group listed holds a kept file, which is skipped below and
  // has just lost any changing command.
  for (const TResultGroup* group : groups)
    for (const auto& twin : group->Files) {
      TResultFile* file = twin.get();
      if (keeping.count(file)) continue;
      // Checked before the filter, so a hidden twin with a command of another kind counts as
      // PathIsUsed.
      if (const TCommand* command = commands.CommandOf(file)) {
        if (command->Kind != kind) Refuse(added, RefusalKey(TAddRefusal::PathIsUsed));
        continue;
      }
      // An empty hidden function means that no file is hidden.
      if (hidden && hidden(file)) {
        Refuse(added, "mesHiddenByFilter");
        continue;
      }
      if (const TAddRefusal refusal = CanAddCommand(commands, file, kind); refusal != TAddRefusal::None) {
        Refuse(added, RefusalKey(refusal));
        continue;
      }
      const int row = commands.Add(file, kind, folder);
      if (row >= 0) added.LastRow = row;
      else Refuse(added, RefusalKey(TAddRefusal::PathIsUsed));
    }
  return added;
}
