#pragma once
// The perceptual hash pictures are compared by: the 8 x 8 lowest
// frequencies of the 2-D DCT of the 32 x 32 greyscale picture, each bit
// set where its coefficient lies above their median. Pictures alike in
// their broad shapes of light and dark get hashes a few bits apart,
// whatever their size, encoding or format.

#include <bit>
#include <cstdint>

#include "pictures/PictureDecode.h"

// Stored with every cached hash: a hash of another kind or version is
// never compared with this one.
inline constexpr int kPictureHashKind = 1;     // DCT hash, 64 bits
inline constexpr int kPictureHashVersion = 1;  // decoding and reduction as now

uint64_t DctHash(const TGreyImage& grey);

inline int HammingDistance(uint64_t a, uint64_t b) { return std::popcount(a ^ b); }
