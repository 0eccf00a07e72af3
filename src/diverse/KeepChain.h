#pragma once
// A chain of keep criteria: which file of a group automatic marking keeps,
// criterion by criterion, each one breaking the ties the one before
// leaves. Held here, below the settings that remember a chain and the
// marking that applies it.
//
// As text (one text a criterion, as the settings store a chain):
// "newest", "oldest", "shortest", "largest-dimensions", "largest-file",
// or "folder:" followed by the folder's
// bytes percent-encoded (a folder begins with "/" and ends with one).

#include <string>
#include <string_view>
#include <vector>

enum class TKeepCriterionKind {
  InFolder,      // files in the folder or below it before the others
  Newest,        // the latest modification time first
  Oldest,        // the earliest first
  ShortestPath,  // the fewest bytes of path first
  LargestDimensions,  // the most pixels first (pictures; others are equal)
  LargestFile,   // the most bytes first
};

struct TKeepCriterion {
  TKeepCriterionKind Kind = TKeepCriterionKind::Newest;
  std::string Folder;  // InFolder: its bytes, ending with '/'
  bool operator==(const TKeepCriterion&) const = default;
};
using TKeepChain = std::vector<TKeepCriterion>;

std::string KeepCriterionText(const TKeepCriterion& criterion);
// false (criterion unchanged) for any other text, and for a folder that
// does not begin with "/"; a folder without its trailing "/" gets one.
bool ParseKeepCriterion(std::string_view text, TKeepCriterion& criterion);
