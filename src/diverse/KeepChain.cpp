/*
 * Converts one keep criterion to its stored text and back. The two functions mirror each other
 * through the same fixed words, so a new kind needs a line in both; only the folder kind carries
 * data, its path percent-encoded after the prefix.
 */
#include "diverse/KeepChain.h"

#include "diverse/PercentEncoding.h"

namespace {
constexpr std::string_view kFolderPrefix = "folder:";
}  // namespace

std::string KeepCriterionText(const TKeepCriterion& criterion) {
  switch (criterion.Kind) {
    case TKeepCriterionKind::InFolder: return std::string(kFolderPrefix) + PercentEncodePath(criterion.Folder);
    case TKeepCriterionKind::Newest: return "newest";
    case TKeepCriterionKind::Oldest: return "oldest";
    case TKeepCriterionKind::ShortestPath: return "shortest";
    case TKeepCriterionKind::LargestDimensions: return "largest-dimensions";
    case TKeepCriterionKind::LargestFile: return "largest-file";
  }
  return {};
}

bool ParseKeepCriterion(std::string_view text, TKeepCriterion& criterion) {
  // Filled aside and moved over at the end, since a folder text can still fail after its kind is
  // set.
  TKeepCriterion read;
  if (text == "newest") read.Kind = TKeepCriterionKind::Newest;
  else if (text == "oldest") read.Kind = TKeepCriterionKind::Oldest;
  else if (text == "shortest") read.Kind = TKeepCriterionKind::ShortestPath;
  else if (text == "largest-dimensions") read.Kind = TKeepCriterionKind::LargestDimensions;
  else if (text == "largest-file") read.Kind = TKeepCriterionKind::LargestFile;
  else if (text.starts_with(kFolderPrefix)) {
    read.Kind = TKeepCriterionKind::InFolder;
    if (!PercentDecode(text.substr(kFolderPrefix.size()), read.Folder)) return false;
    if (read.Folder.empty() || read.Folder.front() != '/') return false;
    // "folder:/a" gives "/a/", so it compares equal to the criterion read from "folder:/a/".
    if (read.Folder.back() != '/') read.Folder += '/';
  } else {
    return false;
  }
  criterion = std::move(read);
  return true;
}
