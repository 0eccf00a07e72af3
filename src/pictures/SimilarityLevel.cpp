/*
 * One table pairs each level with its name and distance, and the three lookups scan it row by row.
 */
#include "pictures/SimilarityLevel.h"

namespace {
struct TLevel {
  TSimilarity Level;
  const char* Name;
  int Distance;
};
constexpr TLevel kLevels[] = {
    {TSimilarity::NearlyTheSame, "nearly-the-same", 4},
    {TSimilarity::VeryAlike, "very-alike", 8},
    {TSimilarity::Alike, "alike", 12},
    {TSimilarity::LooselyAlike, "loosely-alike", 16},
};
}  // namespace

int SimilarityDistance(TSimilarity level) {
  for (const TLevel& l : kLevels)
    if (l.Level == level) return l.Distance;
  // A value outside the table gets the first row, so that row should stay the strictest: distance
  // 4 groups the fewest pictures.
  return kLevels[0].Distance;
}

const char* SimilarityName(TSimilarity level) {
  for (const TLevel& l : kLevels)
    if (l.Level == level) return l.Name;
  return kLevels[0].Name;
}

std::optional<TSimilarity> SimilarityOfName(std::string_view name) {
  for (const TLevel& l : kLevels)
    if (name == l.Name) return l.Level;
  return std::nullopt;
}
