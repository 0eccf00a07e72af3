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

// Empties model and commands, then fills them with a saved result: groups
// and files in the file's order, commands in theirs, failed ones keeping
// "can not ". Returns what the file says of its search.
TResultSearch OpenSavedResult(TSavedResult saved, TResultModel& model,
                              TCommandList& commands);
