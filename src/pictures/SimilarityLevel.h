#pragma once
// The similarity levels a picture search offers, each a largest Hamming
// distance between two pictures' hashes (PerceptualHash.h); hashes split
// at their median, so distances are even. The default was chosen on a
// corpus of photographs and their variants (bench/pictures.sh): there it
// groups every resized (to 25 %), re-encoded, converted, EXIF-turned,
// brightened and 5 % cropped copy, and no two different pictures (the
// nearest two lay more than 16 apart).

#include <optional>
#include <string_view>

enum class TSimilarity { NearlyTheSame = 0, VeryAlike = 1, Alike = 2, LooselyAlike = 3 };

inline constexpr TSimilarity kDefaultSimilarity = TSimilarity::Alike;

// The largest distance of a level, 0..64.
int SimilarityDistance(TSimilarity level);

// The level's name on the command line ("nearly-the-same", "very-alike",
// "alike", "loosely-alike").
const char* SimilarityName(TSimilarity level);
std::optional<TSimilarity> SimilarityOfName(std::string_view name);

inline constexpr TSimilarity kSimilarityLevels[] = {TSimilarity::NearlyTheSame, TSimilarity::VeryAlike,
                                                    TSimilarity::Alike, TSimilarity::LooselyAlike};
