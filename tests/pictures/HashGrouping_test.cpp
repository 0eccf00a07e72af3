// Grouping by Hamming distance through the index: the same groups as the
// plain greedy walk over all pairs, no chaining, one group a hash.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <set>

#include "pictures/HashGrouping.h"

namespace {

// The rule itself, over all pairs: each hash not yet taken leads and takes
// every later one not yet taken within distance.
std::vector<THashGroup> GreedyReference(const std::vector<uint64_t>& hashes, int distance) {
  std::vector<THashGroup> groups;
  std::vector<bool> taken(hashes.size());
  for (uint32_t i = 0; i < hashes.size(); ++i) {
    if (taken[i]) continue;
    THashGroup g;
    g.Members.push_back(i);
    for (uint32_t j = i + 1; j < hashes.size(); ++j)
      if (!taken[j] && std::popcount(hashes[i] ^ hashes[j]) <= distance) g.Members.push_back(j);
    if (g.Members.size() < 2) continue;
    for (uint32_t m : g.Members) taken[m] = true;
    groups.push_back(g);
  }
  return groups;
}

// Clusters of hashes: a centre and copies a few bits from it, shuffled,
// so that groups touch and a chaining walk would join them.
std::vector<uint64_t> ClusteredHashes(size_t clusters, size_t perCluster, int spread, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint64_t> hashes;
  for (size_t c = 0; c < clusters; ++c) {
    uint64_t centre = random();
    for (size_t k = 0; k < perCluster; ++k) {
      uint64_t h = centre;
      const int flips = int(random() % (spread + 1));
      for (int f = 0; f < flips; ++f) h ^= uint64_t(1) << (random() % 64);
      hashes.push_back(h);
      if (k % 3 == 2) centre = h;  // a drifting chain of near hashes
    }
  }
  std::shuffle(hashes.begin(), hashes.end(), random);
  return hashes;
}

bool SameGroups(const std::vector<THashGroup>& a, const std::vector<THashGroup>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Members != b[i].Members) return false;
  return true;
}

}  // namespace

TEST(HashGrouping, MatchesTheGreedyRuleOverAllPairs) {
  for (int distance : {0, 3, 4, 8, 11, 12, 16, 20}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "distance " << distance << " seed " << seed);
      const std::vector<uint64_t> hashes = ClusteredHashes(60, 8, distance + 2, seed);
      EXPECT_TRUE(SameGroups(GroupNearHashes(hashes, distance), GreedyReference(hashes, distance)));
    }
  }
}

TEST(HashGrouping, NoChainingOneGroupAPictureAndAStableOrder) {
  const std::vector<uint64_t> hashes = ClusteredHashes(300, 10, 14, 7);
  const int distance = 10;
  const std::vector<THashGroup> groups = GroupNearHashes(hashes, distance);
  ASSERT_FALSE(groups.empty());
  std::set<uint32_t> seen;
  uint32_t lastLeader = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const THashGroup& group = groups[g];
    ASSERT_GE(group.Members.size(), 2u);
    if (g > 0) {
      EXPECT_GT(group.Members.front(), lastLeader);
    }
    lastLeader = group.Members.front();
    for (size_t k = 0; k < group.Members.size(); ++k) {
      const uint32_t m = group.Members[k];
      EXPECT_TRUE(seen.insert(m).second) << "hash " << m << " in two groups";
      EXPECT_LE(std::popcount(hashes[m] ^ hashes[group.Members.front()]), distance);
      if (k > 1) {
        EXPECT_GT(m, group.Members[k - 1]);
      }
    }
  }
  EXPECT_TRUE(SameGroups(groups, GroupNearHashes(hashes, distance)));
}

TEST(HashGrouping, EdgeCases) {
  EXPECT_TRUE(GroupNearHashes({}, 8).empty());
  EXPECT_TRUE(GroupNearHashes({42}, 8).empty());
  // Exactly at the distance is in, one more bit is out.
  const uint64_t a = 0, at = 0xFF, beyond = 0x1FF;
  ASSERT_EQ(GroupNearHashes({a, at}, 8).size(), 1u);
  EXPECT_TRUE(GroupNearHashes({a, beyond}, 8).empty());
  // b is near a and c, a and c are not near each other: c stays alone.
  const uint64_t b = 0xF, c = 0xFF;
  const auto groups = GroupNearHashes({a, b, c}, 4);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Members, (std::vector<uint32_t>{0, 1}));
  // Identical hashes: one group of all.
  EXPECT_EQ(GroupNearHashes({5, 5, 5, 5}, 0).at(0).Members.size(), 4u);
}
