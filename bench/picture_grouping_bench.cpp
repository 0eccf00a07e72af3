// Grouping time and peak memory for many synthetic picture hashes: a tenth
// of them in small clusters of near copies, the rest at random.
//   picture_grouping_bench [COUNT]   (default 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <vector>

#include "pictures/HashGrouping.h"
#include "pictures/SimilarityLevel.h"

// Makes one shuffled list of 64-bit hashes and times GroupNearHashes on it at the distance of each
// similarity level, so the levels are compared on the same data. The fixed seed repeats the random
// numbers from run to run.
int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  std::mt19937_64 random(1);
  std::vector<uint64_t> hashes;
  hashes.reserve(count);
  while (hashes.size() < count) {
    const uint64_t centre = random();
    hashes.push_back(centre);
    if (random() % 10 == 0)
      for (int k = 0; k < 4 && hashes.size() < count; ++k) {
        uint64_t h = centre;
        // Flips up to seven bits. A bit drawn twice flips back: 5, 9, 5 changes only bit 9, and no
        // flips leave an exact duplicate.
        for (int f = int(random() % 8); f > 0; --f) h ^= uint64_t(1) << (random() % 64);
        hashes.push_back(h);
      }
  }
  // Parts the copies from their centre, beside which they were added.
  std::shuffle(hashes.begin(), hashes.end(), random);
  for (TSimilarity level : kSimilarityLevels) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<THashGroup> groups = GroupNearHashes(hashes, SimilarityDistance(level));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t members = 0;
    for (const THashGroup& g : groups) members += g.Members.size();
    std::printf("%-16s distance %2d: %zu hashes grouped in %.3f s: %zu groups, %zu pictures\n", SimilarityName(level),
                SimilarityDistance(level), hashes.size(), seconds, groups.size(), members);
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, and it covers the whole process, not one level.
  std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
}
