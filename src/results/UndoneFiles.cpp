/*
 * Replays undone journal entries on the result model, so that it matches the disk again. Each
 * entry's kind picks the treatment, and a file is touched only if its identity can be read at the
 * old path.
 */
#include "results/UndoneFiles.h"

int BringBackUndone(TResultModel& model, const std::vector<TJournalEntry>& undone) {
  int back = 0;
  for (const TJournalEntry& entry : undone) {
    TFileIdentity now;
    switch (entry.Kind) {
      case TJournalKind::Delete:
      case TJournalKind::Copy: break;
      case TJournalKind::Trash:
        if (ReadFileIdentity(entry.Source, now) && model.RestoreFile(entry.Source, now)) ++back;
        break;
      case TJournalKind::Move: {
        if (!ReadFileIdentity(entry.Source, now)) break;
        // Moved back: the same content, with the size and time it had.
        TResultFile* moved = model.FindResultNode(entry.Target);
        // Still in its group under the new path: renamed back, and not counted, since it never
        // left the result.
        if (moved && SameFile(moved->Identity, entry.Identity) && now.Size == moved->Identity.Size &&
            now.MTime == moved->Identity.MTime) {
          model.RenameFile(moved, entry.Source, now);
        } else if (model.RestoreFile(entry.Source, now)) {
          ++back;
        }
        break;
      }
      case TJournalKind::Link:
      case TJournalKind::Clone: {
        TResultFile* file = model.FindResultNode(entry.Source);
        // A differing size means other content than the group's, so the node keeps its old
        // identity.
        if (file && ReadFileIdentity(entry.Source, now) && now.Size == file->Identity.Size)
          model.SetIdentity(file, now);
        break;
      }
    }
  }
  return back;
}
