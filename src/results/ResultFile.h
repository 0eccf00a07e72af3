#pragma once
// A result with its command list kept in a result file (ResultJson.h) and
// opened again: every path kept byte for byte, every file with the identity
// its search saw, so that the commands of an opened result still refuse a
// file that changed since.

#include <string>
#include <string_view>
#include <vector>

#include "results/Commands.h"
#include "results/ResultJson.h"
#include "results/ResultModel.h"

// What a result file says of the search that made it: a saved result's
// header, its groups and commands left empty.
using TResultSearch = TSavedResult;

// The result file's text: search's header, then model's groups in their
// order, each group's files in theirs, then the command list in its order.
std::string ResultFileText(const TResultModel& model, const TCommandList& commands,
                           const TResultSearch& search);

// What opening a result file left out or holds back, for the window to
// tell ("mesResultSameFile" and "mesResultOutsideSearch", each with the
// number of files).
struct TOpenedResultNotes {
  // Files left out: each the same file (device and inode, on disk now, or
  // as the file says where it is gone) as a file listed before it.
  std::vector<std::string> SameFileAgain;
  // Files listed, but outside the result's search folders on disk: no
  // command acts on them, and their commands in the file are dropped.
  std::vector<std::string> OutsideSearch;
  // Files whose commands in the file were left out ("mesResultProtectedCommands",
  // "mesResultCloneCommands"): they now lie in a protected folder and the
  // command would change them; a Block clone their file system cannot make.
  std::vector<std::string> ProtectedCommands;
  std::vector<std::string> CloneCommands;
};

// Empties model and commands, then fills them with a saved result: groups
// and files in the file's order, commands in theirs, failed ones keeping
// "can not ". Returns what the file says of its search.
// An opened result is a list of candidates, not proof: its groups are not
// Proven (a similar group stays a similar group, its pictures never taken
// as copies of each other), each file is listed once whatever names it (the first name
// stays), and only files below its search folders (see TFolderSet) may be
// given commands. A group left with no file is not added. notes, when
// given, learns what was left out or held back.
TResultSearch OpenSavedResult(TSavedResult saved, TResultModel& model,
                              TCommandList& commands, TOpenedResultNotes* notes = nullptr);
