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

TPictureError DeclaredSizeError(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return TPictureError::Broken;
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
    return TPictureError::TooLarge;
  return TPictureError::None;
}

void ApplyOrientationToSides(TDecodedPicture& picture) {
  if (SwapsSides(picture.Orientation)) std::swap(picture.Width, picture.Height);
}

TDecodedPicture DecodePicture(const uint8_t* data, size_t size) {
  TDecodedPicture picture;
  if (size == 0) {
    picture.Error = TPictureError::Empty;
    return picture;
  }
  picture.Format = DetectPictureFormat(data, size);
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
