#include "results/HideIgnored.h"

#include <algorithm>
#include <string>
#include <vector>

size_t HideIgnored(TResultModel& result, const TIgnoreList& list) {
  if (list.Empty()) return 0;
  std::vector<TResultFile*> leaving;
  std::vector<std::string> paths;
  for (int g = 0; g < result.GroupCount(); ++g) {
    TResultGroup* group = result.GroupAt(g);
    // Most groups hold no listed file: nothing to copy for them.
    if (std::none_of(group->Files.begin(), group->Files.end(),
                     [&](const auto& file) { return list.PartnersOf(file->Path); }))
      continue;
    paths.clear();
    for (const auto& file : group->Files) paths.push_back(file->Path);
    const std::vector<bool> leaves = IgnoredInGroup(paths, list);
    bool marked = false;
    for (size_t i = 0; i < leaves.size(); ++i) marked = marked || (leaves[i] && group->Files[i]->Marked);
    if (marked) continue;
    for (size_t i = 0; i < leaves.size(); ++i)
      if (leaves[i]) leaving.push_back(group->Files[i].get());
  }
  for (TResultFile* file : leaving) result.RemoveFile(file);
  if (!leaving.empty()) result.PruneEmptyGroups();
  return leaving.size();
}
