#pragma once
// Synthetic photographs and their variants, encoded by the image libraries
// themselves: the picture tests need no sample file from anywhere.

#include <cstdint>
#include <string>
#include <vector>

struct TRgbImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // row by row, 3 bytes a pixel

  uint8_t* At(int x, int y) { return &Rgb[(size_t(y) * Width + x) * 3]; }
  const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * Width + x) * 3]; }
};

// Kinds of photograph with different statistics: a landscape of soft
// gradients and shapes, a busy texture, a portrait-like figure on a plain
// ground, a dark night scene with a few lights.
enum class TPhotoKind { Landscape, Texture, Figure, Night };
inline constexpr TPhotoKind kPhotoKinds[] = {TPhotoKind::Landscape, TPhotoKind::Texture, TPhotoKind::Figure,
                                             TPhotoKind::Night};
const char* PhotoKindName(TPhotoKind kind);

// A photograph of the kind; seed makes different scenes of one kind.
TRgbImage SyntheticPhoto(TPhotoKind kind, uint32_t seed, int width = 640, int height = 480);

TRgbImage Resized(const TRgbImage& image, int width, int height);  // box filter
TRgbImage Cropped(const TRgbImage& image, double share);           // share of each side cut away, centred
TRgbImage Brightened(const TRgbImage& image, double factor);       // clipped at 255
// The pixels turned as an EXIF orientation would turn them for display,
// undone: stored pixels that orientation shows as image.
TRgbImage StoredForOrientation(const TRgbImage& image, int orientation);

std::string EncodeJpeg(const TRgbImage& image, int quality, int orientation = 0);  // 0: no EXIF
std::string EncodePng(const TRgbImage& image);
std::string EncodeWebp(const TRgbImage& image, float quality);
std::string EncodeHeic(const TRgbImage& image, int quality);
// AVIF through libheif's AV1 encoder; throws std::runtime_error without one.
std::string EncodeAvif(const TRgbImage& image, int quality);
// Animations of frames of one size, a tenth of a second each.
std::string EncodeAnimatedWebp(const std::vector<TRgbImage>& frames, float quality);
std::string EncodeAnimatedGif(const std::vector<TRgbImage>& frames);
std::string EncodeBmp(const TRgbImage& image);
// Through a temporary file of libtiff's and giflib's own writers; the TIFF
// with its orientation tag (1: as stored), the GIF in a fixed 3-3-2 palette.
std::string EncodeTiff(const TRgbImage& image, int orientation = 1);
std::string EncodeGif(const TRgbImage& image);
// A DNG camera RAW file, written here through libtiff: preview as its
// embedded preview (8-bit RGB, its orientation tag) and a Bayer mosaic of
// rawWidth x rawHeight as its sensor's data.
std::string EncodeDng(const TRgbImage& preview, int rawWidth, int rawHeight, int orientation = 1);
// The same with a JPEG preview (quality 90), as most cameras embed one,
// found through its offset and length tags.
std::string EncodeDngWithJpegPreview(const TRgbImage& preview, int rawWidth, int rawHeight);
