#pragma once
// Reduces a picture to a kGreySide-square greyscale image as its rows
// arrive, each source pixel averaged into the cells it covers (cells of a
// picture smaller than the square take the pixels nearest them).

#include <cstdint>
#include <vector>

#include "pictures/PictureDecode.h"

enum class TPixelLayout { Grey, Rgb, Rgba, Bgr, Bgra, Cmyk };

class TGreyReducer {
 public:
  TGreyReducer(uint32_t width, uint32_t height);

  // Row y (0 at the top, as stored) of width pixels in layout. Colour
  // becomes luma (BT.601, as JPEG's); transparency is laid over white.
  void AddRow(uint32_t y, const uint8_t* row, TPixelLayout layout);
  // A row already in grey, one value a pixel.
  void AddGreyRow(uint32_t y, const float* grey);

  // The reduced image as stored, then turned by orientation (EXIF value).
  TGreyImage Finish(int orientation) const;

 private:
  uint32_t Width_, Height_;
  std::vector<uint8_t> ColLo_, ColHi_;  // the cells each column reaches
  std::vector<float> Grey_;             // one row in grey
  std::array<double, kGreySide * kGreySide> Sum_{};
  std::array<double, kGreySide * kGreySide> Weight_{};
};

// The square turned from stored to shown by an EXIF orientation.
TGreyImage Orient(const TGreyImage& stored, int orientation);
