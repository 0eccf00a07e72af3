#pragma once
// What the roles of the search folders mean to a search: excluded entries
// that lie in a searched folder are not walked, and the files of protected
// entries are protected in the result it makes.

#include "results/ResultModel.h"
#include "search/ScanFilter.h"
#include "settings/SearchPaths.h"

// Adds the excluded folders that take effect to filter, and makes the
// protected entries result's reference folders.
void AddFolderRoles(const TSearchPathList& paths, TScanFilter& filter, TResultModel& result);
