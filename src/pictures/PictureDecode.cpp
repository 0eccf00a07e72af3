#include "pictures/PictureDecode.h"

#include <utility>

#include "pictures/ExifOrientation.h"
#include "pictures/PictureDecoders.h"

const char* PictureErrorText(TPictureError error) {
  switch (error) {
    case TPictureError::None: return "no error";
    case TPictureError::Empty: return "empty file";
    case TPictureError::NotPicture: return "not a picture of a known format";
    case TPictureError::Truncated: return "truncated picture";
    case TPictureError::Broken: return "broken picture";
    case TPictureError::TooLarge: return "picture too large";
    case TPictureError::Unsupported: return "picture of a kind not read";
  }
  return "broken picture";
}

namespace {
// The decode running on this thread: whom to tell of its memory, the most
// it has told, and its format. A decoder declares sizes through
// DeclaredSizeError, which knows nothing else of it.
struct TDecodeAtHand {
  TDecodeMemory* Memory = nullptr;
  TPictureFormat Format = TPictureFormat::Unknown;
  uint64_t Told = 0;
};
thread_local TDecodeAtHand tAtHand;
}  // namespace

uint64_t DecodeWorkingBytes(TPictureFormat format, uint64_t width, uint64_t height) {
  const uint64_t pixels = width * height;
  switch (format) {
    case TPictureFormat::Heif: return pixels * 8;   // RGBA out, the planes and the codec's pictures
    case TPictureFormat::Tiff: return pixels * 4;   // RGBA
    case TPictureFormat::Webp: return pixels / 16;  // scaled rows; a lossless one tells its ARGB
    case TPictureFormat::Gif: return pixels;        // the frame's indices
    case TPictureFormat::Jpeg: return pixels / 16;  // rows of blocks; a progressive one tells its coefficients
    case TPictureFormat::Png: return pixels / 16;   // rows; an interlaced one tells its every row
    case TPictureFormat::Raw: return pixels / 8;    // the sizes are the sensor's; the preview is decoded
    case TPictureFormat::Bmp:
    case TPictureFormat::Unknown: return 0;         // row by row
  }
  return 0;
}

TPictureError DeclaredSizeError(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return TPictureError::Broken;
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
    return TPictureError::TooLarge;
  NeedWorkingBytes(DecodeWorkingBytes(tAtHand.Format, width, height));
  return TPictureError::None;
}

void NeedWorkingBytes(uint64_t bytes) {
  if (tAtHand.Memory && bytes > tAtHand.Told) {
    tAtHand.Memory->Need(bytes - tAtHand.Told);
    tAtHand.Told = bytes;
  }
}

void DecodingAs(TPictureFormat format) { tAtHand.Format = format; }

void ApplyOrientationToSides(TDecodedPicture& picture) {
  if (SwapsSides(picture.Orientation)) std::swap(picture.Width, picture.Height);
}

TDecodedPicture DecodePicture(const uint8_t* data, size_t size, TDecodeMemory* memory) {
  TDecodedPicture picture;
  if (size == 0) {
    picture.Error = TPictureError::Empty;
    return picture;
  }
  picture.Format = DetectPictureFormat(data, size);
  struct TAtHandScope {
    TAtHandScope(TDecodeMemory* memory, TPictureFormat format) { tAtHand = {memory, format, 0}; }
    ~TAtHandScope() { tAtHand = {}; }
  } atHand(memory, picture.Format);
  switch (picture.Format) {
    case TPictureFormat::Jpeg: DecodeJpeg(data, size, picture); break;
    case TPictureFormat::Png: DecodePng(data, size, picture); break;
    case TPictureFormat::Webp: DecodeWebp(data, size, picture); break;
    case TPictureFormat::Heif: DecodeHeif(data, size, picture); break;
    case TPictureFormat::Bmp: DecodeBmp(data, size, picture); break;
    case TPictureFormat::Gif: DecodeGif(data, size, picture); break;
    case TPictureFormat::Tiff: DecodeTiff(data, size, picture); break;
    case TPictureFormat::Raw:
      if (!DecodeRaw(data, size, picture)) picture.Error = TPictureError::Unsupported;
      break;
    case TPictureFormat::Unknown: picture.Error = TPictureError::NotPicture; break;
  }
  if (picture.Error != TPictureError::None) {
    picture.Width = picture.Height = 0;
    picture.Grey = {};
  }
  return picture;
}
