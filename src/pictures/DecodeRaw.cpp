// Camera RAW files through libraw: the preview the camera embedded (a JPEG
// or a bitmap), never the raw data itself; the dimensions given are the
// photograph's, turned as the camera's flip says.
//
// libraw only finds the preview: its bytes are taken from the buffer here,
// checked against the buffer's end. libraw's own preview reader trusts the
// lengths a file declares and writes past its buffers on hostile files.
#include <libraw/libraw.h>
#include <memory>
#include <utility>
#include <vector>

#include "pictures/GreyReducer.h"
#include "pictures/PictureDecoders.h"

namespace {
// Tells which kind of preview libraw found and where it lies.
class TRawFile : public LibRaw {
 public:
  TRawFile() : LibRaw(LIBRAW_OPTIONS_NONE) {}
  enum class TPreview { None, Jpeg, Bitmap };
  TPreview Preview() const {
    if (thumb_load_raw || libraw_internal_data.internal_data.toffset <= 0) return TPreview::None;
    if (write_thumb == &TRawFile::jpeg_thumb) return TPreview::Jpeg;
    if (write_thumb == &TRawFile::ppm_thumb) return TPreview::Bitmap;
    return TPreview::None;
  }
  uint64_t PreviewOffset() const { return uint64_t(libraw_internal_data.internal_data.toffset); }
  int PreviewColours() const { return libraw_internal_data.unpacker_data.thumb_misc >> 5 & 7; }
  int PreviewBytesPerSample() const { return (libraw_internal_data.unpacker_data.thumb_misc & 31) / 8; }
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

// The embedded JPEG, whose first two bytes some cameras leave damaged.
void DecodeJpegPreview(const uint8_t* at, size_t length, TDecodedPicture& preview) {
  std::vector<uint8_t> jpeg(at, at + length);
  jpeg[0] = 0xff;
  jpeg[1] = 0xd8;
  DecodeJpeg(jpeg.data(), jpeg.size(), preview);
}
}  // namespace

bool DecodeRaw(const uint8_t* data, size_t size, TDecodedPicture& picture) {
  auto raw = std::make_unique<TRawFile>();
  // libraw only reads the buffer it is given.
  if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return false;
  picture = TDecodedPicture{.Format = TPictureFormat::Raw};
  DecodingAs(TPictureFormat::Raw);
  const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
  if ((picture.Error = DeclaredSizeError(sizes.width, sizes.height)) != TPictureError::None) return true;
  const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
  const uint64_t offset = raw->PreviewOffset();
  const uint64_t room = offset < size ? size - offset : 0;
  TDecodedPicture preview;
  switch (raw->Preview()) {
    case TRawFile::TPreview::Jpeg:
      if (thumb.tlength < 64 || thumb.tlength > room) {
        picture.Error = thumb.tlength > room ? TPictureError::Truncated : TPictureError::Unsupported;
        return true;
      }
      DecodeJpegPreview(data + offset, thumb.tlength, preview);
      break;
    case TRawFile::TPreview::Bitmap: {
      const uint64_t length = uint64_t(thumb.twidth) * thumb.theight * 3;
      if (raw->PreviewColours() != 3 || raw->PreviewBytesPerSample() > 1 ||
          DeclaredSizeError(thumb.twidth, thumb.theight) != TPictureError::None || length == 0) {
        picture.Error = TPictureError::Unsupported;
        return true;
      }
      if (length > room) {
        picture.Error = TPictureError::Truncated;
        return true;
      }
      TGreyReducer reducer{thumb.twidth, thumb.theight};
      for (uint32_t y = 0; y < thumb.theight; ++y)
        reducer.AddRow(y, data + offset + size_t(y) * thumb.twidth * 3, TPixelLayout::Rgb);
      preview.Grey = reducer.Finish(1);
      break;
    }
    case TRawFile::TPreview::None:
      picture.Error = TPictureError::Unsupported;  // no preview to read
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
