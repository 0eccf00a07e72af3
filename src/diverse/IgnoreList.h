#pragma once
// The ignore list: pairs of files the user said are not duplicates for
// him, by path (raw bytes). It only ever hides results: a file it hides is
// never acted on, and the files left in a group are judged as before.
//
// Kept as a hash set of unordered pairs (each path with the set of its
// partners), so looking a pair up and judging a group cost no more than
// the partners of its files. Stored as a list of texts, each pair's two
// paths percent-encoded and separated by one blank.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TIgnoreList {
 public:
  // Adds the pair in either order; false when a equals b or it is listed.
  bool Add(const std::string& a, const std::string& b);
  // Every pair among paths.
  void AddAll(const std::vector<std::string>& paths);
  bool Remove(const std::string& a, const std::string& b);
  bool Contains(const std::string& a, const std::string& b) const;
  void Clear();
  size_t Size() const { return Size_; }
  bool Empty() const { return Size_ == 0; }
  // Every pair once, the smaller path first, sorted.
  std::vector<std::pair<std::string, std::string>> Pairs() const;
  // The paths listed with path, or nullptr.
  const std::unordered_set<std::string>* PartnersOf(const std::string& path) const;

  bool operator==(const TIgnoreList& other) const { return Partners_ == other.Partners_; }

 private:
  std::unordered_map<std::string, std::unordered_set<std::string>> Partners_;
  size_t Size_ = 0;
};

// Which files of a group (its paths, each once) leave it: those ignored
// against every other file of the group; and all of them when fewer than
// two would stay.
std::vector<bool> IgnoredInGroup(const std::vector<std::string>& paths, const TIgnoreList& list);

// A pair's stored text and back (false for a text that is no pair).
std::string IgnorePairText(const std::string& a, const std::string& b);
bool ParseIgnorePair(std::string_view text, std::string& a, std::string& b);
