// JPEG through libjpeg-turbo's TurboJPEG, decoded at the smallest scale
// that keeps both sides at kGreySide pixels or more (its scaled decoding
// averages 8 x 8 blocks exactly where the reduction would).
#include <cstring>
#include <memory>
#include <turbojpeg.h>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {

struct TTjCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// Whether a TurboJPEG warning means the data ended early.
bool EndedEarly(tjhandle handle) {
  const char* text = tjGetErrorStr2(handle);
  return text && std::strstr(text, "Premature end") != nullptr;
}

// Whether the frame header met first, walking the markers before the
// scan, is a progressive one (SOF2, SOF6, SOF10, SOF14).
bool IsProgressive(const uint8_t* data, size_t size) {
  size_t at = 2;
  while (at + 4 <= size && data[at] == 0xFF) {
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) return true;
    if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDA)
      return false;
    at += 2 + ((size_t(data[at + 2]) << 8) | data[at + 3]);
  }
  return false;
}

}  // namespace

void DecodeJpeg(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  std::unique_ptr<void, TTjCloser> handle(tjInitDecompress());
  if (!handle) {
    picture.Error = TPictureError::Broken;
    return;
  }
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (size > 0xFFFFFFFFul ||
      tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                          &colourspace) != 0) {
    picture.Error = size < 64 ? TPictureError::Truncated : TPictureError::Broken;
    return;
  }
  if ((picture.Error = DeclaredSizeError(uint64_t(width), uint64_t(height))) != TPictureError::None) return;
  // A progressive picture holds its coefficients whole: two bytes a sample
  // of each component, at most three a pixel.
  if (IsProgressive(data, size)) NeedWorkingBytes(uint64_t(width) * uint64_t(height) * 6);

  int factorCount = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
  tjscalingfactor chosen{1, 1};
  int chosenWidth = width;
  for (int i = 0; factors && i < factorCount; ++i) {
    const int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
    if (w >= kGreySide && h >= kGreySide && w < chosenWidth && factors[i].num <= factors[i].denom) {
      chosen = factors[i];
      chosenWidth = w;
    }
  }
  const int w = TJSCALED(width, chosen), h = TJSCALED(height, chosen);
  const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
  const int pixelFormat = cmyk ? TJPF_CMYK : TJPF_GRAY;
  const size_t pixelBytes = size_t(tjPixelSize[pixelFormat]);
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * pixelBytes);
  int flags = TJFLAG_FASTDCT;
#ifdef TJFLAG_LIMITSCANS
  flags |= TJFLAG_LIMITSCANS;  // a progressive file of thousands of scans takes forever
#endif
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels.data(), w, 0, h, pixelFormat,
                    flags) != 0) {
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING) {
      picture.Error = EndedEarly(handle.get()) ? TPictureError::Truncated : TPictureError::Broken;
      return;
    }
    // A warning leaves a whole picture, but for data that ended early.
    if (EndedEarly(handle.get())) {
      picture.Error = TPictureError::Truncated;
      return;
    }
  }
  TGreyReducer reducer{uint32_t(w), uint32_t(h)};
  for (int y = 0; y < h; ++y)
    reducer.AddRow(uint32_t(y), pixels.data() + size_t(y) * size_t(w) * pixelBytes,
                   cmyk ? TPixelLayout::Cmyk : TPixelLayout::Grey);
  picture.Orientation = JpegOrientation(data, size);
  picture.Width = uint32_t(width);
  picture.Height = uint32_t(height);
  ApplyOrientationToSides(picture);
  picture.Grey = reducer.Finish(picture.Orientation);
}
