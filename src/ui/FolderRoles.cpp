/*
 * Turns folder roles into search input: excluded entries are appended normalised, those without
 * effect skipped.
 */
#include "ui/FolderRoles.h"

void AddFolderRoles(const TSearchPathList& paths, TScanFilter& filter, TResultModel& result) {
  for (int i = 0; i < paths.Count(); ++i)
    if (paths.ExcludedTakesEffect(i)) filter.ExcludeFolders.push_back(NormaliseFolder(paths.At(i)));
  result.SetReferenceFolders(paths.WithRole(TFolderRole::Protected));
}
