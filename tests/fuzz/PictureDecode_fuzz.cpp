// The picture decoding seam on any bytes: no crash, no hang, no read
// beyond the bytes given; a picture either decodes within the limits or
// gives an error and nothing else.
#include <cstdint>
#include <cstdlib>

#include "pictures/ExifOrientation.h"
#include "pictures/PerceptualHash.h"
#include "pictures/PictureDecode.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TDecodedPicture picture = DecodePicture(data, size);
  if (picture.Error == TPictureError::None) {
    Check(picture.Format != TPictureFormat::Unknown);
    Check(picture.Width >= 1 && picture.Height >= 1);
    Check(picture.Width <= kMaxPictureSide && picture.Height <= kMaxPictureSide);
    Check(uint64_t(picture.Width) * picture.Height <= kMaxPicturePixels);
    Check(picture.Orientation >= 1 && picture.Orientation <= 8);
    for (float v : picture.Grey) Check(v >= -0.5f && v <= 255.5f);
    (void)DctHash(picture.Grey);
  } else {
    Check(picture.Width == 0 && picture.Height == 0);
  }
  for (TOrientation o : {TiffOrientation(data, size), JpegOrientation(data, size), WebpOrientation(data, size),
                         PngOrientation(data, size)})
    Check(o >= 1 && o <= 8);
  return 0;
}
