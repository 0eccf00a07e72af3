#pragma once
// The journal of the last command run, and its undo.
//
// A run writes one line per file it changed, as it goes, each flushed to
// disk before the next command (a run that crashes leaves a journal of
// what it did). Paths are kept as their exact bytes (percent-encoded). The
// journal lives in $XDG_STATE_HOME/quillmere/last-run.journal ($HOME/
// .local/state when XDG_STATE_HOME is unset); each run starts it afresh,
// and removes the last one first, whether or not its own can be started.
// A run whose journal cannot be written stops (see RunCommands).
//
// Undo goes through the journal from its last line back:
//  - a file moved to the trash comes back from the trash, its info file
//    goes;
//  - a moved file goes back to its folder;
//  - a copy the run made goes to the trash while it is unchanged and its
//    original is still there with the same content (compared byte for
//    byte); otherwise it may be the last copy left and stays;
//  - a file replaced by a hard link, or made to share its blocks by a
//    clone, gets its own copy of its content again, with the permissions,
//    owner and times it had (so a later change of one name no longer shows
//    in the other);
//  - a file deleted for good cannot come back.
// Each step first checks that what it acts on is still what the run left
// (UnchangedSince: same inode, size and modification time) and that the
// place it restores to is free; otherwise the action is listed as not
// undone, with why, and left alone.
// Undo never writes over a file nor deletes one for good: a restored file
// takes a free name only, a link or clone is replaced only by a copy of
// its own content, and a copy goes to the trash.
// What could not be undone stays in the journal (a deletion for good
// leaves it), so a later undo can try again once the place is free.

#include <string>
#include <vector>

#include "results/FileOperations.h"

enum class TJournalKind { Trash, Delete, Move, Copy, Link, Clone };

struct TJournalEntry {
  TJournalKind Kind = TJournalKind::Delete;
  std::string Source;  // the file's path before the run
  // Trash: the file in the trash; Move, Copy: the file's or the copy's
  // new path; Link, Clone: the kept file it shares.
  std::string Target;
  std::string Info;  // Trash: the info file
  // What the run left where undo acts: the trashed, moved or copied file,
  // the linked inode, the cloned file.
  TFileIdentity Identity;
  TFileLook Look;  // Link, Clone: what the file looked like before
};

// $XDG_STATE_HOME/quillmere/last-run.journal, or under $HOME/.local/state;
// "" without either.
std::string JournalFileName();

// Writes a run's journal.
class TRunJournal {
 public:
  TRunJournal() = default;
  TRunJournal(const TRunJournal&) = delete;
  TRunJournal& operator=(const TRunJournal&) = delete;
  // Starts a new journal at fileName (its folder made when missing),
  // replacing the last one. Returns 0 or an errno; the last one is gone
  // either way unless it could be neither removed nor emptied (ReadJournal
  // tells).
  int Start(const std::string& fileName);
  bool Started() const { return Fd_.Valid(); }
  // Appends an entry and flushes it. Returns 0 or an errno.
  int Add(const TJournalEntry& entry);

 private:
  TFd Fd_;
};

// The line of an entry, without its line break, and back. Parse gives
// false for a line that is not an entry (a line cut short by a crash).
std::string JournalLine(const TJournalEntry& entry);
bool ParseJournalLine(const std::string& line, TJournalEntry& entry);

// The entries of the journal at fileName, in the order they were done;
// empty when there is none.
std::vector<TJournalEntry> ReadJournal(const std::string& fileName);
// Replaces the journal by entries, or removes it when there are none.
int WriteJournal(const std::string& fileName, const std::vector<TJournalEntry>& entries);

// The line a journal entry is shown as ("Move: /a->/b", "Delete: /a").
std::string JournalEntryText(const TJournalEntry& entry);

struct TUndoOutcome {
  int Undone = 0;
  // What was undone, in the order undo went (last done first).
  std::vector<TJournalEntry> Done;
  // What was not undone, with why, in the order undo met them.
  std::vector<std::pair<TJournalEntry, TFileOpResult>> Left;
};

// The language key of why undo left entry: "UndoLeftForGood" (deleted for
// good), "UndoLeftLastCopy" (a copy whose original is gone or differs),
// "UndoLeftChanged" (changed or gone since the run), "UndoLeftPlaceTaken"
// (its old place is taken or gone), else "UndoLeftRefused", whose text
// takes the system's reason.
const char* UndoLeftKey(const TJournalEntry& entry, const TFileOpResult& result);

// Undoes the journal at fileName as described above and keeps in it what
// could not be undone but may be later.
TUndoOutcome UndoLastRun(const std::string& fileName);
// Undoes one entry.
TFileOpResult UndoEntry(const TJournalEntry& entry);
