#pragma once
// The rules that turn a selection of the result's files into commands and
// back: which files of a selection get a command of a kind, which are
// refused and why (no group left without a copy in place), and which
// lines cancelling a selection takes back. The page reads its selection
// and asks the user; everything decided about the selection is here.

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "results/Commands.h"

// Whether a selection is taken as several files: more than one, or the
// one file a group's line stands for rather than the current line's own
// file (current: nullptr when the current line is no file).
bool TakesSelection(const std::vector<TResultFile*>& files, const TResultFile* current);

// Of files about to get a command of kind, those to leave out so that each
// group keeps a copy: where every other file of a group is gone or going
// (a delete, link or clone command; for a move, any command but a copy),
// the first of the group's files about to get the command is the file the
// group keeps. A protected file always stays; a copy changes no file.
std::unordered_set<const TResultFile*> FilesKept(const TCommandList& commands,
                                                 const std::vector<TResultFile*>& files, TCommandKind kind);

// What adding commands for a selection came to.
struct TSelectionAdded {
  int LastRow = -1;  // the line of the last command added, or -1
  // The files left without one: the language key of the reason and how
  // many, each reason once, in the order first met.
  std::vector<std::pair<const char*, int>> Refused;
  int RefusedCount() const;
};

// A command of kind for each of files, in their order (folder: the target
// of a move or copy). Left out: each file FilesKept names (mesCopyKept),
// and every file CanAddCommand refuses or the list does not take.
TSelectionAdded AddSelectionCommands(TCommandList& commands, const std::vector<TResultFile*>& files,
                                     TCommandKind kind, const std::string& folder);

// The lines of the commands of files, in the order of files; a file
// without a command has none.
std::vector<int> CommandRows(const TCommandList& commands, const std::vector<TResultFile*>& files);

// Cancels the commands on rows, given in any order and each at most once
// however often it is named; rows past the list are left alone. Returns
// how many were cancelled.
int CancelRows(TCommandList& commands, std::vector<int> rows);

// "Keep this one": each of kept becomes a file its group keeps. A kept
// file's command that changes it at its place (all but a copy) is
// cancelled; every other file of the kept files' groups gets a command of
// kind (folder: the target of a move), in group order. Left out and
// counted by reason: a file that already has a command of another kind
// (mesPathIsUsed; one of the same kind is simply left), a file
// CanAddCommand refuses (a protected one among them), and a file hidden
// says true of (mesHiddenByFilter). As kept files keep no changing
// command, no group is left without a copy in place.
struct TKeepAdded : TSelectionAdded {
  int Cancelled = 0;  // commands of kept files taken back
};
TKeepAdded KeepFiles(TCommandList& commands, const std::vector<TResultFile*>& kept, TCommandKind kind,
                     const std::string& folder, const std::function<bool(const TResultFile*)>& hidden);
