#pragma once
// Groups of hashes that lie near each other, found through a multi-index
// hash (the 64 bits in four 16-bit parts: two hashes within distance d
// share at least one part within d / 4), never by comparing all pairs.
//
// The hashes come in the order of preference: the first hash not yet in a
// group leads the next one, and takes every hash not yet in a group within
// maxDistance of itself. So every member lies within maxDistance of its
// group's first (groups never chain), a hash is in one group at most, and
// the result depends on the input order alone.

#include <cstdint>
#include <vector>

struct THashGroup {
  std::vector<uint32_t> Members;  // indices into the hashes, the leader first, then ascending
};

// Groups of two hashes or more; maxDistance 0..32 (larger is taken as 32).
// tick, when given, is called every few thousand hashes (a pump).
std::vector<THashGroup> GroupNearHashes(const std::vector<uint64_t>& hashes, int maxDistance,
                                        void (*tick)(void*) = nullptr, void* tickContext = nullptr);
