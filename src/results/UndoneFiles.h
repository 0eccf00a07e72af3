#pragma once
// The result after an undo: the files it put back are back in their
// groups, as the disk now has them.

#include <vector>

#include "results/ResultModel.h"
#include "results/RunJournal.h"

// For each entry undone (as TUndoOutcome::Done lists them):
//  - a file back from the trash, or moved back, that the run had taken out
//    of the result returns to its group (RestoreFile), the group made again
//    where it was pruned;
//  - a file that stayed in its group under its new path takes its old
//    path again;
//  - a file given its own copy again (a link or clone undone) has the new
//    inode its path holds;
//  - a copy undone changes nothing: its original never left.
// Only what lies on disk as the undo left it is taken. Returns how many
// files came back into the result.
int BringBackUndone(TResultModel& model, const std::vector<TJournalEntry>& undone);
