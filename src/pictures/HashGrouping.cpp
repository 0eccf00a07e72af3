#include "pictures/HashGrouping.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr int kParts = 4;
constexpr uint32_t kPartValues = 1u << 16;

uint32_t PartOf(uint64_t hash, int part) { return uint32_t(hash >> (16 * part)) & 0xFFFF; }

// Every 16-bit mask of at most radius bits set.
std::vector<uint16_t> MasksUpTo(int radius) {
  std::vector<uint16_t> masks;
  for (uint32_t m = 0; m < kPartValues; ++m)
    if (std::popcount(m) <= radius) masks.push_back(uint16_t(m));
  std::stable_sort(masks.begin(), masks.end(), [](uint16_t a, uint16_t b) { return std::popcount(a) < std::popcount(b); });
  return masks;
}

// For each part: the indices of the hashes, by the value of that part.
struct TPartIndex {
  std::vector<uint32_t> Start;  // kPartValues + 1
  std::vector<uint32_t> Ids;
};

TPartIndex BuildPart(const std::vector<uint64_t>& hashes, int part) {
  TPartIndex index;
  index.Start.assign(kPartValues + 1, 0);
  for (uint64_t h : hashes) ++index.Start[PartOf(h, part) + 1];
  for (uint32_t v = 0; v < kPartValues; ++v) index.Start[v + 1] += index.Start[v];
  index.Ids.resize(hashes.size());
  std::vector<uint32_t> next(index.Start.begin(), index.Start.end() - 1);
  for (uint32_t i = 0; i < hashes.size(); ++i) index.Ids[next[PartOf(hashes[i], part)]++] = i;
  return index;
}

}  // namespace

std::vector<THashGroup> GroupNearHashes(const std::vector<uint64_t>& hashes, int maxDistance,
                                        void (*tick)(void*), void* tickContext) {
  std::vector<THashGroup> groups;
  if (hashes.size() < 2) return groups;
  maxDistance = std::clamp(maxDistance, 0, 32);
  const std::vector<uint16_t> masks = MasksUpTo(maxDistance / kParts);
  std::array<TPartIndex, kParts> parts;
  for (int p = 0; p < kParts; ++p) parts[p] = BuildPart(hashes, p);

  const uint32_t n = uint32_t(hashes.size());
  std::vector<bool> grouped(n, false);
  std::vector<uint32_t> seenBy(n, UINT32_MAX);  // the leader that looked at it last
  std::vector<uint32_t> found;
  for (uint32_t leader = 0; leader < n; ++leader) {
    if (tick && (leader & 4095) == 0) tick(tickContext);
    if (grouped[leader]) continue;
    const uint64_t hash = hashes[leader];
    found.clear();
    for (int p = 0; p < kParts; ++p) {
      const uint32_t value = PartOf(hash, p);
      const TPartIndex& index = parts[p];
      for (uint16_t mask : masks) {
        const uint32_t v = value ^ mask;
        for (uint32_t k = index.Start[v]; k < index.Start[v + 1]; ++k) {
          const uint32_t other = index.Ids[k];
          if (other <= leader || grouped[other] || seenBy[other] == leader) continue;
          seenBy[other] = leader;
          if (std::popcount(hash ^ hashes[other]) <= maxDistance) found.push_back(other);
        }
      }
    }
    if (found.empty()) continue;
    std::sort(found.begin(), found.end());
    THashGroup group;
    group.Members.reserve(found.size() + 1);
    group.Members.push_back(leader);
    grouped[leader] = true;
    for (uint32_t other : found) {
      group.Members.push_back(other);
      grouped[other] = true;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}
