#pragma once
// The ignore list (diverse/IgnoreList.h) applied to a result: files ignored
// against every other file of their group leave it, and a group left with
// fewer than two files goes. Only hides: nothing on disk changes, and a
// group where a file that would leave has a queued command stays as it is,
// so no command loses the file it acts on or the copies it was judged with.
// A group of similar pictures whose first picture leaves is led by the next;
// the others are measured from it, and a picture now farther than the
// group's distance leaves too (where the search gave the hashes).

#include <cstddef>

#include "diverse/IgnoreList.h"
#include "results/ResultModel.h"

// Returns how many files were hidden.
size_t HideIgnored(TResultModel& result, const TIgnoreList& list);
