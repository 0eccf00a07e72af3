#pragma once
// A picture's bytes turned into what the search compares: its size as
// shown and a 32 x 32 greyscale image of it, turned by its orientation.
//
// The format comes from the content (PictureFormat.h), never the name.
// Formats that can decode at a reduced size do (JPEG at 1/2 to 1/8, WebP
// scaled); the others are reduced row by row as they decode, so no more
// than a few rows of the full picture are held where the format allows.
// A picture that declares more than kMaxPicturePixels, or a side above
// kMaxPictureSide, is refused from its header, before any pixel memory is
// taken. Broken, truncated and empty files give an error, never a crash.

#include <array>
#include <cstddef>
#include <cstdint>

#include "pictures/PictureFormat.h"

// 200 megapixels (a 16000 x 12500 panorama), and 65535 a side.
inline constexpr uint64_t kMaxPicturePixels = 200'000'000;
inline constexpr uint32_t kMaxPictureSide = 65535;
// Files read whole to be decoded; a larger one is refused.
inline constexpr uint64_t kMaxPictureFileBytes = 512ull << 20;

enum class TPictureError : uint8_t {
  None = 0,
  Empty = 1,        // zero bytes
  NotPicture = 2,   // content of no format read here
  Truncated = 3,    // ends before its picture does
  Broken = 4,       // the decoder refused the content
  TooLarge = 5,     // declared dimensions (or file size) above the limits
  Unsupported = 6,  // a known format in a form not read here (a coding or codec missing)
};

// The reason in a few words, for messages ("truncated picture", ...).
const char* PictureErrorText(TPictureError error);

inline constexpr int kGreySide = 32;
using TGreyImage = std::array<float, kGreySide * kGreySide>;  // row by row, 0..255

struct TDecodedPicture {
  TPictureError Error = TPictureError::None;
  TPictureFormat Format = TPictureFormat::Unknown;
  uint32_t Width = 0, Height = 0;  // as shown, after the orientation
  int Orientation = 1;             // the EXIF value applied
  TGreyImage Grey{};               // as shown
};

// Told by a decoder, before it takes the memory, of the bytes it is about
// to take for the size its picture declares (DecodeBudget.h holds one).
class TDecodeMemory {
 public:
  virtual ~TDecodeMemory() = default;
  // bytes more than told before.
  virtual void Need(uint64_t bytes) = 0;
};

// What the decoder of format takes, about, for a picture that declares
// width x height: the whole picture for the formats decoded whole (HEIF,
// TIFF, GIF's frame), a few rows otherwise. A decoder that finds it will
// hold more (a progressive JPEG's coefficients, every row of an
// interlaced PNG, a lossless WebP) says so before it decodes.
uint64_t DecodeWorkingBytes(TPictureFormat format, uint64_t width, uint64_t height);

// memory, when given, is told of the memory the decoder takes.
TDecodedPicture DecodePicture(const uint8_t* data, size_t size, TDecodeMemory* memory = nullptr);
