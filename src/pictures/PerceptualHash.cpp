/*
 * Turns a grey picture into 64 bits by a DCT done in two passes, along the rows and then down the
 * columns, against a shared basis table. The coefficients are then compared with their median,
 * giving one bit each. Two passes take 8*32*32 + 8*8*32 = 10240 multiplications instead of 64*1024
 * = 65536.
 */
#include "pictures/PerceptualHash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kN = kGreySide;
constexpr int kLow = 8;

// The orthonormal DCT-II basis, rows 0..7: kBasis[u][x].
const std::array<std::array<double, kN>, kLow>& Basis() {
  static const auto basis = [] {
    std::array<std::array<double, kN>, kLow> b{};
    for (int u = 0; u < kLow; ++u)
      for (int x = 0; x < kN; ++x)
        b[u][x] = (u == 0 ? std::sqrt(1.0 / kN) : std::sqrt(2.0 / kN)) * std::cos(M_PI * (2 * x + 1) * u / (2.0 * kN));
    return b;
  }();
  return basis;
}

}  // namespace

uint64_t DctHash(const TGreyImage& grey) {
  const auto& basis = Basis();
  // Rows first: the 8 lowest horizontal frequencies of each row.
  std::array<std::array<double, kLow>, kN> rows{};
  for (int y = 0; y < kN; ++y)
    for (int u = 0; u < kLow; ++u) {
      double sum = 0;
      for (int x = 0; x < kN; ++x) sum += basis[u][x] * grey[y * kN + x];
      rows[y][u] = sum;
    }
  std::array<double, kLow * kLow> coefficients{};
  for (int v = 0; v < kLow; ++v)
    for (int u = 0; u < kLow; ++u) {
      double sum = 0;
      for (int y = 0; y < kN; ++y) sum += basis[v][y] * rows[y][u];
      coefficients[v * kLow + u] = sum;
    }
  std::array<double, kLow * kLow> sorted = coefficients;
  // Puts the 32nd smallest at index 31 with nothing smaller after it, so the least of the rest is
  // the 33rd.
  std::nth_element(sorted.begin(), sorted.begin() + 31, sorted.end());
  const double lower = sorted[31];
  const double upper = *std::min_element(sorted.begin() + 32, sorted.end());
  const double median = (lower + upper) / 2;
  uint64_t hash = 0;
  // Bit v * 8 + u; a coefficient equal to the median leaves its bit 0.
  for (int i = 0; i < kLow * kLow; ++i)
    if (coefficients[i] > median) hash |= uint64_t(1) << i;
  return hash;
}
