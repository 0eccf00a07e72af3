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

// What the result file says of the search besides its groups.
struct TResultSearch {
  std::string Program;               // e.g. "Quillmere 1.2"
  std::vector<std::string> Folders;  // the search folders
  int64_t MinSize = 0;
  int64_t MaxSize = -1;              // -1: no limit
  std::vector<std::string> Exclude;  // patterns, raw bytes
  bool OneFileSystem = false;
  bool Hidden = true;
  std::vector<TSavedUnreadable> Unreadable;
};

// The result file's text: model's groups in their order, each group's files
// in theirs, then the command list in its order.
std::string ResultFileText(const TResultModel& model, const TCommandList& commands,
                           const TResultSearch& search);

// Empties model and commands, then fills them with a saved result: groups
// and files in the file's order, commands in theirs, failed ones keeping
// "can not ". Returns what the file says of its search.
TResultSearch OpenSavedResult(const TSavedResult& saved, TResultModel& model,
                              TCommandList& commands);
