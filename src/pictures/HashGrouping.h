#pragma once
// Groups of hashes that lie near each other, found through a multi-index
// hash, never by comparing all pairs: the 64 bits split into m parts, two
// hashes within distance d have at least one part within d / m bits of
// each other, so only the buckets that near of each part are looked in.
// m is chosen for d and the number of hashes; a hash leaves the index once
// it leads or joins a group.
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
