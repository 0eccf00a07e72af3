/*
 * Keeps pairs of paths as a symmetric map: each path of a pair has the other in its partner set,
 * so both directions change together while Size_ counts the pair once. IgnoredInGroup reads the
 * sets through PartnersOf to judge which files leave a group, and the last two functions turn a
 * pair into stored text and back.
 */
#include "diverse/IgnoreList.h"

#include <algorithm>

#include "diverse/PercentEncoding.h"

bool TIgnoreList::Add(const std::string& a, const std::string& b) {
  if (a == b) return false;
  // Both directions exist together, so finding b already under a is enough to know the pair is
  // listed.
  if (!Partners_[a].insert(b).second) return false;
  Partners_[b].insert(a);
  ++Size_;
  return true;
}

void TIgnoreList::AddAll(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i)
    for (size_t j = i + 1; j < paths.size(); ++j) Add(paths[i], paths[j]);
}

bool TIgnoreList::Remove(const std::string& a, const std::string& b) {
  auto it = Partners_.find(a);
  if (it == Partners_.end() || it->second.erase(b) == 0) return false;
  // No path keeps an empty set: operator== compares the maps, and a leftover would make equal
  // lists differ.
  if (it->second.empty()) Partners_.erase(it);
  auto other = Partners_.find(b);
  other->second.erase(a);
  if (other->second.empty()) Partners_.erase(other);
  --Size_;
  return true;
}

bool TIgnoreList::Contains(const std::string& a, const std::string& b) const {
  const auto* partners = PartnersOf(a);
  return partners && partners->count(b);
}

void TIgnoreList::Clear() {
  Partners_.clear();
  Size_ = 0;
}

const std::unordered_set<std::string>* TIgnoreList::PartnersOf(const std::string& path) const {
  auto it = Partners_.find(path);
  return it == Partners_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> TIgnoreList::Pairs() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(Size_);
  for (const auto& [path, partners] : Partners_)
    for (const std::string& partner : partners)
      if (path < partner) pairs.emplace_back(path, partner);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<bool> IgnoredInGroup(const std::vector<std::string>& paths, const TIgnoreList& list) {
  std::vector<bool> leaves(paths.size(), false);
  if (list.Empty() || paths.size() < 2) return leaves;
  // The group's paths are looked up only when one of them is listed.
  std::unordered_set<std::string_view> group;
  size_t staying = paths.size();
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto* partners = list.PartnersOf(paths[i]);
    // Leaving takes a partner for each other file, so in a group of 4 a path with fewer than 3
    // partners is out at once.
    if (!partners || partners->size() < paths.size() - 1) continue;
    if (group.empty()) group.insert(paths.begin(), paths.end());
    size_t inGroup = 0;
    // Either loop counts the same overlap; the shorter side is walked.
    if (partners->size() <= paths.size()) {
      for (const std::string& partner : *partners) inGroup += group.count(partner);
    } else {
      for (const std::string& other : paths) inGroup += partners->count(other);
    }
    // With pairs A-B and A-C in the group A, B, C, A counts 2 and leaves, while B and C stay.
    if (inGroup == paths.size() - 1) {
      leaves[i] = true;
      --staying;
    }
  }
  if (staying < 2) leaves.assign(paths.size(), true);
  return leaves;
}

std::string IgnorePairText(const std::string& a, const std::string& b) {
  return PercentEncodePath(a) + ' ' + PercentEncodePath(b);
}

bool ParseIgnorePair(std::string_view text, std::string& a, std::string& b) {
  const size_t blank = text.find(' ');
  // A blank inside a path is encoded, so the separator is the only one a pair's text may hold.
  if (blank == std::string_view::npos || text.find(' ', blank + 1) != std::string_view::npos) return false;
  if (!PercentDecode(text.substr(0, blank), a) || !PercentDecode(text.substr(blank + 1), b)) return false;
  return !a.empty() && !b.empty() && a[0] == '/' && b[0] == '/' && a != b;
}
