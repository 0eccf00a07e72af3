#include "results/HideIgnored.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

namespace {

// A similar group whose first picture leaves is led by the next that stays;
// the others are measured from it, and those now too far leave too. Adds
// them to leaves (all, when one would be left alone) and gives each staying
// picture's new distance; nothing when the group's hashes or level are not
// known.
std::vector<std::pair<TResultFile*, int>> MeasureFromNewFirst(const TResultGroup& group, std::vector<bool>& leaves) {
  std::vector<std::pair<TResultFile*, int>> distances;
  if (group.Kind != TGroupKind::Similar || group.MaxDistance < 0 || leaves.empty() || !leaves[0]) return distances;
  const auto first = std::find(leaves.begin(), leaves.end(), false);
  if (first == leaves.end()) return distances;
  const size_t lead = size_t(first - leaves.begin());
  for (size_t i = lead; i < leaves.size(); ++i)
    if (!leaves[i] && !group.Files[i]->Picture().Hash) return distances;
  const uint64_t hash = *group.Files[lead]->Picture().Hash;
  for (size_t i = lead; i < leaves.size(); ++i) {
    if (leaves[i]) continue;
    const int distance = std::popcount(hash ^ *group.Files[i]->Picture().Hash);
    if (distance > group.MaxDistance) leaves[i] = true;
    else distances.emplace_back(group.Files[i].get(), distance);
  }
  // A picture left alone is no group.
  if (distances.size() < 2) {
    std::fill(leaves.begin(), leaves.end(), true);
    distances.clear();
  }
  return distances;
}

}  // namespace

size_t HideIgnored(TResultModel& result, const TIgnoreList& list) {
  if (list.Empty()) return 0;
  std::vector<TResultFile*> leaving;
  std::vector<std::pair<TResultFile*, int>> measured;
  std::vector<std::string> paths;
  for (int g = 0; g < result.GroupCount(); ++g) {
    TResultGroup* group = result.GroupAt(g);
    // Most groups hold no listed file: nothing to copy for them.
    if (std::none_of(group->Files.begin(), group->Files.end(),
                     [&](const auto& file) { return list.PartnersOf(file->Path); }))
      continue;
    paths.clear();
    for (const auto& file : group->Files) paths.push_back(file->Path);
    std::vector<bool> leaves = IgnoredInGroup(paths, list);
    const auto distances = MeasureFromNewFirst(*group, leaves);
    bool marked = false;
    for (size_t i = 0; i < leaves.size(); ++i) marked = marked || (leaves[i] && group->Files[i]->Marked);
    if (marked) continue;
    for (size_t i = 0; i < leaves.size(); ++i)
      if (leaves[i]) leaving.push_back(group->Files[i].get());
    measured.insert(measured.end(), distances.begin(), distances.end());
  }
  for (TResultFile* file : leaving) result.RemoveFile(file);
  for (const auto& [file, distance] : measured) result.SetPictureDistance(file, distance);
  if (!leaving.empty()) result.PruneEmptyGroups();
  return leaving.size();
}
