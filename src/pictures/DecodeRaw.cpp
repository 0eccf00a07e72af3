// Camera RAW files through libraw: the preview the camera embedded (a JPEG
// or a bitmap), never the raw data itself; the dimensions given are the
// photograph's, turned as the camera's flip says.
#include <libraw/libraw.h>
#include <memory>
#include <utility>

#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
struct TRawCloser {
  void operator()(libraw_data_t* raw) const { libraw_close(raw); }
};

// libraw's flip as an EXIF orientation.
int OrientationOfFlip(int flip) {
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}
}  // namespace

bool DecodeRaw(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  std::unique_ptr<libraw_data_t, TRawCloser> raw(libraw_init(0));
  if (!raw) return false;
  // libraw only reads the buffer it is given.
  if (libraw_open_buffer(raw.get(), const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return false;
  picture = TDecodedPicture{.Format = TPictureFormat::Raw};
  DecodingAs(TPictureFormat::Raw);
  const libraw_image_sizes_t& sizes = raw->sizes;
  if ((picture.Error = DeclaredSizeError(sizes.width, sizes.height)) != TPictureError::None) return true;
  if (libraw_unpack_thumb(raw.get()) != LIBRAW_SUCCESS) {
    picture.Error = TPictureError::Unsupported;  // no preview to read
    return true;
  }
  const libraw_thumbnail_t& thumb = raw->thumbnail;
  TDecodedPicture preview;
  if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG && thumb.thumb && thumb.tlength > 0) {
    DecodeJpeg(reinterpret_cast<const uint8_t*>(thumb.thumb), thumb.tlength, preview);
  } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.thumb && thumb.tcolors == 3 &&
             DeclaredSizeError(thumb.twidth, thumb.theight) == TPictureError::None &&
             uint64_t(thumb.twidth) * thumb.theight * 3 <= thumb.tlength) {
    TGreyReducer reducer{thumb.twidth, thumb.theight};
    for (uint32_t y = 0; y < thumb.theight; ++y)
      reducer.AddRow(y, reinterpret_cast<const uint8_t*>(thumb.thumb) + size_t(y) * thumb.twidth * 3, TPixelLayout::Rgb);
    preview.Grey = reducer.Finish(1);
  } else {
    picture.Error = TPictureError::Unsupported;
    return true;
  }
  if (preview.Error != TPictureError::None) {
    picture.Error = preview.Error;
    return true;
  }
  // A preview turned by its own tag already shows the photograph upright.
  picture.Orientation = preview.Orientation != 1 ? preview.Orientation : OrientationOfFlip(sizes.flip);
  picture.Grey = preview.Orientation != 1 ? preview.Grey : Orient(preview.Grey, picture.Orientation);
  picture.Width = sizes.width;
  picture.Height = sizes.height;
  ApplyOrientationToSides(picture);
  return true;
}
