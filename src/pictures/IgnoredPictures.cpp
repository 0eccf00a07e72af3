/*
 * Walks the result one group at a time, relying on the pictures of a group standing next to each
 * other. The ignore list first marks who leaves; if that takes the group's leader, the rest are
 * measured again from the new one. Groups with two or more left are moved into kept, which then
 * replaces the result.
 */
#include "pictures/IgnoredPictures.h"

#include <string>

#include "pictures/PerceptualHash.h"

size_t DropIgnoredPictures(std::vector<TSimilarPicture>& result, const TIgnoreList& list, int maxDistance) {
  if (list.Empty() || result.empty()) return 0;
  std::vector<TSimilarPicture> kept;
  kept.reserve(result.size());
  std::vector<std::string> paths;
  uint32_t number = 0;
  for (size_t begin = 0; begin < result.size();) {
    size_t end = begin + 1;
    while (end < result.size() && result[end].File.Group == result[begin].File.Group) ++end;
    paths.clear();
    for (size_t i = begin; i < end; ++i) paths.push_back(result[i].File.FullName());
    const std::vector<bool> leaves = IgnoredInGroup(paths, list);
    std::vector<size_t> staying;
    for (size_t i = begin; i < end; ++i)
      if (!leaves[i - begin]) staying.push_back(i);
    // The distances belong to the old leader, so they are renewed just when it left; the new
    // leader measures 0 to itself.
    if (!staying.empty() && staying.front() != begin) {
      // A new first picture: the others are measured from it.
      const uint64_t first = result[staying.front()].Facts.Hash;
      std::vector<size_t> near;
      for (size_t i : staying) {
        result[i].Distance = HammingDistance(first, result[i].Facts.Hash);
        if (result[i].Distance <= maxDistance) near.push_back(i);
      }
      staying.swap(near);
    }
    if (staying.size() >= 2) {
      ++number;
      for (size_t i : staying) {
        kept.push_back(std::move(result[i]));
        kept.back().File.Group = number;
      }
    }
    begin = end;
  }
  const size_t left = result.size() - kept.size();
  result.swap(kept);
  return left;
}
