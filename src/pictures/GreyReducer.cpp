/*
 * Averages pixel rows into a small square of grey cells and turns the result for display. The
 * constructor works out which cells each column reaches; AddRow converts a row to grey in the
 * shared buffer Grey_ and passes it to AddGreyRow, which adds it to Sum_ and Weight_. Finish
 * divides the two and hands the square to Orient. Only running totals are kept, so rows may come
 * in any order, but a row given twice counts twice.
 */
#include "pictures/GreyReducer.h"

namespace {

constexpr uint32_t kSide = kGreySide;

// The cells a source index i of n reaches: [lo, hi].
void CellsOf(uint64_t i, uint64_t n, uint8_t& lo, uint8_t& hi) {
  // If kSide were 4, pixel 1 of 6 would give lo 4 / 6 = 0 and hi 7 / 6 = 1, counting fully in both
  // cells; pixel 0 of 2 would fill cells 0 to 1.
  lo = uint8_t(i * kSide / n);
  hi = uint8_t((i * kSide + kSide - 1) / n);
  if (hi >= kSide) hi = kSide - 1;
}

inline float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
// Alpha 0 gives 255 and alpha 255 gives value unchanged; black at alpha 128 gives 127.
inline float OverWhite(float value, float alpha) { return (value * alpha + 255.f * (255.f - alpha)) / 255.f; }

}  // namespace

TGreyReducer::TGreyReducer(uint32_t width, uint32_t height)
    : Width_(width), Height_(height), ColLo_(width), ColHi_(width), Grey_(width) {
  for (uint32_t x = 0; x < width; ++x) CellsOf(x, width, ColLo_[x], ColHi_[x]);
}

void TGreyReducer::AddRow(uint32_t y, const uint8_t* row, TPixelLayout layout) {
  float* grey = Grey_.data();
  switch (layout) {
    case TPixelLayout::Grey:
      for (uint32_t x = 0; x < Width_; ++x) grey[x] = row[x];
      break;
    case TPixelLayout::Rgb:
      for (uint32_t x = 0; x < Width_; ++x, row += 3) grey[x] = Luma(row[0], row[1], row[2]);
      break;
    case TPixelLayout::Bgr:
      for (uint32_t x = 0; x < Width_; ++x, row += 3) grey[x] = Luma(row[2], row[1], row[0]);
      break;
    case TPixelLayout::Rgba:
      for (uint32_t x = 0; x < Width_; ++x, row += 4) grey[x] = OverWhite(Luma(row[0], row[1], row[2]), row[3]);
      break;
    case TPixelLayout::Bgra:
      for (uint32_t x = 0; x < Width_; ++x, row += 4) grey[x] = OverWhite(Luma(row[2], row[1], row[0]), row[3]);
      break;
    case TPixelLayout::Cmyk:
      // Adobe's inverted CMYK, as libjpeg gives it: each value already 255 - ink.
      for (uint32_t x = 0; x < Width_; ++x, row += 4) {
        // K is inverted too: 255 means no black ink and keeps the colours, 0 makes the pixel
        // black.
        const float k = row[3] / 255.f;
        grey[x] = Luma(row[0] * k, row[1] * k, row[2] * k);
      }
      break;
  }
  AddGreyRow(y, grey);
}

void TGreyReducer::AddGreyRow(uint32_t y, const float* grey) {
  // Also keeps a zero Height_ from reaching the division in CellsOf.
  if (y >= Height_) return;
  uint8_t rowLo, rowHi;
  CellsOf(y, Height_, rowLo, rowHi);
  // The row is folded into one line of cells first, then added to each cell row it reaches, so its
  // pixels are walked once.
  std::array<double, kSide> cells{};
  std::array<double, kSide> counts{};
  for (uint32_t x = 0; x < Width_; ++x)
    for (uint32_t c = ColLo_[x]; c <= ColHi_[x]; ++c) {
      cells[c] += grey[x];
      counts[c] += 1;
    }
  for (uint32_t r = rowLo; r <= rowHi; ++r)
    for (uint32_t c = 0; c < kSide; ++c) {
      Sum_[r * kSide + c] += cells[c];
      Weight_[r * kSide + c] += counts[c];
    }
}

TGreyImage TGreyReducer::Finish(int orientation) const {
  TGreyImage stored{};
  // A cell no pixel reached has no average and becomes white.
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = Weight_[i] > 0 ? float(Sum_[i] / Weight_[i]) : 255.f;
  return Orient(stored, orientation);
}

TGreyImage Orient(const TGreyImage& stored, int orientation) {
  constexpr int m = kSide - 1;
  TGreyImage shown{};
  for (int y = 0; y < int(kSide); ++y)
    for (int x = 0; x < int(kSide); ++x) {
      int sx = x, sy = y;
      // Maps each shown pixel back to its stored source. For 6, the shown top right (x = m, y = 0)
      // takes stored (0, 0), a clockwise quarter turn. Unknown values copy unchanged.
      switch (orientation) {
        case 2: sx = m - x; break;
        case 3: sx = m - x; sy = m - y; break;
        case 4: sy = m - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = m - x; break;
        case 7: sx = m - y; sy = m - x; break;
        case 8: sx = m - y; sy = x; break;
        default: break;
      }
      shown[y * kSide + x] = stored[sy * kSide + sx];
    }
  return shown;
}
