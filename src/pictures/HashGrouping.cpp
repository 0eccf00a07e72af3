#include "pictures/HashGrouping.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// One part of the index: the hashes by the value of their bits
// [Shift, Shift + Bits), each bucket's live entries first.
struct TPart {
  int Shift = 0, Bits = 0;
  std::vector<uint32_t> Start, Live;  // per value
  std::vector<uint64_t> Hash;         // entries, by bucket
  std::vector<uint32_t> Id;
  std::vector<uint32_t> Pos;          // per id: its entry
  std::vector<uint32_t> Masks;        // every mask of Bits bits within the radius

  uint32_t ValueOf(uint64_t hash) const { return uint32_t(hash >> Shift) & ((1u << Bits) - 1); }

  void Build(const std::vector<uint64_t>& hashes) {
    const uint32_t values = 1u << Bits;
    Start.assign(values + 1, 0);
    for (uint64_t h : hashes) ++Start[ValueOf(h) + 1];
    for (uint32_t v = 0; v < values; ++v) Start[v + 1] += Start[v];
    Live.assign(values, 0);
    Hash.resize(hashes.size());
    Id.resize(hashes.size());
    Pos.resize(hashes.size());
    for (uint32_t i = 0; i < hashes.size(); ++i) {
      const uint32_t v = ValueOf(hashes[i]);
      const uint32_t at = Start[v] + Live[v]++;
      Hash[at] = hashes[i];
      Id[at] = i;
      Pos[i] = at;
    }
  }

  void Remove(uint32_t id, uint64_t hash) {
    const uint32_t v = ValueOf(hash);
    const uint32_t at = Pos[id], last = Start[v] + --Live[v];
    Hash[at] = Hash[last];
    Id[at] = Id[last];
    Pos[Id[at]] = at;
  }
};

uint64_t MasksWithin(int bits, int radius) {
  uint64_t count = 0, choose = 1;
  for (int k = 0; k <= std::min(bits, radius); ++k) {
    count += choose;
    choose = choose * uint64_t(bits - k) / uint64_t(k + 1);
  }
  return count;
}

// The number of parts that looks at the fewest entries for n hashes: every
// part costs its masks, each a bucket holding n / 2^bits entries.
int PartsFor(int distance, size_t n) {
  int best = 4;
  double bestCost = INFINITY;
  for (int m = 4; m <= 16; ++m) {
    const int radius = distance / m;
    double cost = 0;
    for (int p = 0; p < m; ++p) {
      const int bits = 64 / m + (p < 64 % m ? 1 : 0);
      cost += double(MasksWithin(bits, radius)) * (1.0 + double(n) / std::ldexp(1.0, bits));
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = m;
    }
  }
  return best;
}

}  // namespace

std::vector<THashGroup> GroupNearHashes(const std::vector<uint64_t>& hashes, int maxDistance,
                                        void (*tick)(void*), void* tickContext) {
  std::vector<THashGroup> groups;
  if (hashes.size() < 2) return groups;
  maxDistance = std::clamp(maxDistance, 0, 32);
  const int m = PartsFor(maxDistance, hashes.size());
  const int radius = maxDistance / m;
  std::vector<TPart> parts(static_cast<size_t>(m));
  int shift = 0;
  for (int p = 0; p < m; ++p) {
    TPart& part = parts[size_t(p)];
    part.Shift = shift;
    part.Bits = 64 / m + (p < 64 % m ? 1 : 0);
    shift += part.Bits;
    for (uint32_t mask = 0; mask < (1u << part.Bits); ++mask)
      if (std::popcount(mask) <= radius) part.Masks.push_back(mask);
    part.Build(hashes);
  }
  const auto remove = [&](uint32_t id) {
    for (TPart& part : parts) part.Remove(id, hashes[id]);
  };

  const uint32_t n = uint32_t(hashes.size());
  std::vector<bool> done(n, false);  // led or joined a group: out of the index
  std::vector<uint32_t> found;
  for (uint32_t leader = 0; leader < n; ++leader) {
    if (tick && (leader & 4095) == 0) tick(tickContext);
    if (done[leader]) continue;
    done[leader] = true;
    remove(leader);
    const uint64_t hash = hashes[leader];
    found.clear();
    for (TPart& part : parts) {
      const uint32_t value = part.ValueOf(hash);
      for (uint32_t mask : part.Masks) {
        const uint32_t v = value ^ mask;
        for (uint32_t k = part.Start[v]; k < part.Start[v] + part.Live[v];) {
          if (std::popcount(part.Hash[k] ^ hash) > maxDistance) {
            ++k;
            continue;
          }
          // Taken out of every part at once: no later part finds it again.
          // Its place in this bucket is filled by the bucket's last entry.
          const uint32_t other = part.Id[k];
          found.push_back(other);
          done[other] = true;
          remove(other);
        }
      }
    }
    if (found.empty()) continue;
    std::sort(found.begin(), found.end());
    THashGroup group;
    group.Members.reserve(found.size() + 1);
    group.Members.push_back(leader);
    group.Members.insert(group.Members.end(), found.begin(), found.end());
    groups.push_back(std::move(group));
  }
  return groups;
}
